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
    path's relative moves add up). Where the text may hold colours, a colour such as "#1e9999"
    is no number; elsewhere JUCE's readers step over the "#" and read what follows. Non-finite
    numbers come out as infinity. */
struct NumbersInText
{
    double largest = 0.0;
    double sum = 0.0;

    NumbersInText(const juce::String& text, bool mayHoldColours)
    {
        const auto utf8 = text.toStdString();
        const char* position = utf8.c_str();

        while (*position != 0)
        {
            if (*position == '#' && mayHoldColours)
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

/** The attributes whose values JUCE reads as colours; "style" holds colours among the rest. */
bool holdsColours(const juce::String& attributeName)
{
    static const juce::StringArray colourAttributes{"fill",        "stroke",         "stop-color",
                                                    "color",       "flood-color",    "lighting-color",
                                                    "style"};
    return colourAttributes.contains(attributeName);
}

bool isTransform(const juce::String& attributeName)
{
    return attributeName.endsWithIgnoreCase("transform");
}

/** How much the transforms and view boxes of a document can enlarge what they hold, bounded
    from above: every one of them is counted as if all applied to the largest path. A view box
    enlarges by at most the largest number over its smaller side, known once the whole document
    is read. */
struct Enlargement
{
    double ofTransforms = 1.0;
    juce::Array<double> viewBoxSides;

    void add(const juce::XmlElement& element)
    {
        for (int i = 0; i < element.getNumAttributes(); ++i)
            if (isTransform(element.getAttributeName(i)))
                ofTransforms *= 1.0 + NumbersInText(element.getAttributeValue(i), false).sum;

        const auto viewBox =
            juce::StringArray::fromTokens(element.getStringAttribute("viewBox"), " ,", "");

        if (viewBox.size() >= 4)
        {
            const auto smallestSide = std::min(std::fabs(viewBox[2].getDoubleValue()),
                                               std::fabs(viewBox[3].getDoubleValue()));

            if (smallestSide > 0.0)
                viewBoxSides.add(smallestSide);
        }
    }

    double factor(double largestNumber) const
    {
        auto result = ofTransforms;

        for (const auto side : viewBoxSides)
            result *= std::max(1.0, largestNumber / side);

        return result;
    }
};

struct DocumentMeasure
{
    double largestSum = 0.0;
    double largestNumber = 0.0;
    Enlargement enlargement;
    juce::String refusal;

    void visit(const juce::XmlElement& element)
    {
        if (element.isTextElement())
        {
            addText(element.getText(), true);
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
            addText(element.getAttributeValue(i), holdsColours(element.getAttributeName(i)));

        enlargement.add(element);

        for (const auto* child : element.getChildIterator())
            if (refusal.isEmpty())
                visit(*child);
    }

    void addText(const juce::String& text, bool mayHoldColours)
    {
        const NumbersInText numbers(text, mayHoldColours);
        largestSum = std::max(largestSum, numbers.sum);
        largestNumber = std::max(largestNumber, numbers.largest);
    }
};
} // namespace

juce::Result VectorDrawingCheck::check(const juce::XmlElement& document)
{
    DocumentMeasure measure;
    measure.visit(document);

    if (measure.refusal.isNotEmpty())
        return juce::Result::fail(measure.refusal);

    if (!(measure.largestSum * measure.enlargement.factor(measure.largestNumber) <= maxExtent))
        return juce::Result::fail("The drawing's coordinates are out of range");

    return juce::Result::ok();
}
} // namespace kp
