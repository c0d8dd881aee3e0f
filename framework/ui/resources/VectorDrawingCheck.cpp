#include "framework/ui/resources/VectorDrawingCheck.h"

#include <cmath>
#include <cstdlib>

namespace kp
{
namespace
{
bool isDrawingElement(const juce::String& tag)
{
    static const juce::StringArray accepted{"svg",      "g",       "defs",           "path",
                                            "rect",     "circle",  "ellipse",        "line",
                                            "polyline", "polygon", "linearGradient", "radialGradient",
                                            "stop",     "title",   "desc",           "metadata"};
    return accepted.contains(tag);
}

/** The numbers written in a text: their largest magnitude and the sum of their magnitudes (a
    path's relative moves add up). A colour such as "#1e9999" is no number. Non-finite numbers
    come out as infinity. */
struct NumbersInText
{
    double largest = 0.0;
    double sum = 0.0;

    explicit NumbersInText(const juce::String& text)
    {
        const auto utf8 = text.toStdString();
        const char* position = utf8.c_str();

        while (*position != 0)
        {
            if (*position == '#')
            {
                for (++position; std::isalnum((unsigned char)*position) != 0; ++position)
                {
                }
                continue;
            }

            if (std::isdigit((unsigned char)*position) != 0 ||
                (*position == '.' && std::isdigit((unsigned char)position[1]) != 0))
            {
                char* end = nullptr;
                add(std::fabs(std::strtod(position, &end)));
                position = end > position ? end : position + 1;
                continue;
            }

            ++position;
        }
    }

    void add(double magnitude)
    {
        if (!std::isfinite(magnitude))
            magnitude = HUGE_VAL;

        largest = std::max(largest, magnitude);
        sum += magnitude;
    }
};

/** JUCE's path reader steps past the end of the text when a horizontal or vertical line finds
    no number before the end: either its command letter ends the text, or only spaces and
    commas follow what it last skipped. So a path whose text ends in such a letter is refused,
    and so is one with horizontal or vertical lines that ends in spaces or commas. */
bool endsSafelyForThePathReader(const juce::String& pathData)
{
    const juce::String lineCommands("HhVv");
    const auto last = pathData.getLastCharacter();

    // The same spaces as the reader's.
    if (juce::CharacterFunctions::isWhitespace(last) || last == ',')
        return !pathData.containsAnyOf(lineCommands);

    return !lineCommands.containsChar(last);
}

bool isTransform(const juce::String& attributeName)
{
    return attributeName.endsWithIgnoreCase("transform");
}

/** How much a transform or a view box can enlarge what it holds, bounded from above. */
double enlargementOf(const juce::XmlElement& element, double largestNumber)
{
    double factor = 1.0;

    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (isTransform(element.getAttributeName(i)))
            factor *= 1.0 + NumbersInText(element.getAttributeValue(i)).sum;

    const auto viewBox =
        juce::StringArray::fromTokens(element.getStringAttribute("viewBox"), " ,", "");

    if (viewBox.size() >= 4)
    {
        const auto smallestSide = std::min(std::fabs(viewBox[2].getDoubleValue()),
                                           std::fabs(viewBox[3].getDoubleValue()));

        if (smallestSide > 0.0)
            factor *= std::max(1.0, largestNumber / smallestSide);
    }

    return factor;
}

struct DocumentMeasure
{
    double largestSum = 0.0;
    double largestNumber = 0.0;
    juce::String refusal;

    void visit(const juce::XmlElement& element)
    {
        if (element.isTextElement())
        {
            addText(element.getText());
            return;
        }

        const auto tag = element.getTagNameWithoutNamespace();

        if (!isDrawingElement(tag))
        {
            refusal = "The drawing holds a <" + tag + "> element, which is not drawn";
            return;
        }

        if (!endsSafelyForThePathReader(element.getStringAttribute("d")))
        {
            refusal = "The drawing's path data ends in an unfinished line";
            return;
        }

        for (int i = 0; i < element.getNumAttributes(); ++i)
            addText(element.getAttributeValue(i));

        for (const auto* child : element.getChildIterator())
            if (refusal.isEmpty())
                visit(*child);
    }

    void addText(const juce::String& text)
    {
        const NumbersInText numbers(text);
        largestSum = std::max(largestSum, numbers.sum);
        largestNumber = std::max(largestNumber, numbers.largest);
    }

    double enlargement(const juce::XmlElement& element) const
    {
        auto factor = element.isTextElement() ? 1.0 : enlargementOf(element, largestNumber);

        for (const auto* child : element.getChildIterator())
            factor *= enlargement(*child);

        return factor;
    }
};
} // namespace

juce::Result VectorDrawingCheck::check(const juce::XmlElement& document)
{
    DocumentMeasure measure;
    measure.visit(document);

    if (measure.refusal.isNotEmpty())
        return juce::Result::fail(measure.refusal);

    // Every enlargement is counted as if all of them applied to the largest path.
    if (!(measure.largestSum * measure.enlargement(document) <= maxExtent))
        return juce::Result::fail("The drawing's coordinates are out of range");

    return juce::Result::ok();
}
} // namespace kp
