#include "framework/presets/XmlTextGuard.h"

#include <cstring>
#include <string_view>

namespace kp
{
namespace
{
/** The position just past the first terminator at or after p, or nullptr. */
const char* skipPast(const char* p, const char* end, std::string_view terminator)
{
    const auto found = std::string_view(p, (size_t)(end - p)).find(terminator);
    return found == std::string_view::npos ? nullptr : p + found + terminator.size();
}

/** The position just past the '>' closing the tag whose text starts at p (quoted attribute
    values may hold '>'), or nullptr when the tag is not closed. */
const char* skipTag(const char* p, const char* end, bool& selfClosing)
{
    char quote = 0;
    char previous = 0;

    for (; p < end; ++p)
    {
        const auto c = *p;

        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '>')
        {
            selfClosing = previous == '/';
            return p + 1;
        }

        previous = c;
    }

    return nullptr;
}

bool startsWith(const char* p, const char* end, std::string_view prefix)
{
    return (size_t)(end - p) >= prefix.size() && std::string_view(p, prefix.size()) == prefix;
}
} // namespace

juce::Result XmlTextGuard::check(const juce::String& text)
{
    // Works on the UTF-8 bytes: every markup character is ASCII.
    const auto* p = text.toRawUTF8();
    const auto* const end = p + std::strlen(p);
    int depth = 0;

    while (p != nullptr &&
           (p = static_cast<const char*>(std::memchr(p, '<', (size_t)(end - p)))) != nullptr)
    {
        if (startsWith(p, end, "<!--"))
            p = skipPast(p + 4, end, "-->");
        else if (startsWith(p, end, "<![CDATA["))
            p = skipPast(p + 9, end, "]]>");
        else if (startsWith(p, end, "<?"))
            p = skipPast(p + 2, end, "?>");
        else if (startsWith(p, end, "<!"))
            return juce::Result::fail("Document type declarations are not accepted");
        else
        {
            bool selfClosing = false;
            const auto closing = startsWith(p, end, "</");
            p = skipTag(p + 1, end, selfClosing);

            if (p == nullptr)
                return juce::Result::fail("The text ends inside a tag");

            if (closing)
                depth = juce::jmax(0, depth - 1);
            else if (!selfClosing && ++depth > maxNestingDepth)
                return juce::Result::fail("Elements are nested more than " +
                                          juce::String(maxNestingDepth) + " levels deep");
        }
    }

    return juce::Result::ok();
}

std::unique_ptr<juce::XmlElement> XmlTextGuard::parse(const juce::String& text,
                                                      juce::Result& result)
{
    result = check(text);

    if (result.failed())
        return {};

    juce::XmlDocument document(text);
    auto element = document.getDocumentElement();
    const auto error = document.getLastParseError();

    // JUCE's parser hands back what it read so far of a broken document together with an error.
    if (element == nullptr || error.isNotEmpty())
    {
        element.reset();
        result =
            juce::Result::fail(error.isNotEmpty() ? "Not valid XML: " + error : "Not valid XML");
    }

    return element;
}
} // namespace kp
