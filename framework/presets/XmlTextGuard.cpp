#include "framework/presets/XmlTextGuard.h"

#include "framework/core/util/NumberText.h"
#include "framework/core/util/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <limits>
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

bool startsWith(const char* p, const char* end, std::string_view prefix)
{
    return (size_t)(end - p) >= prefix.size() && std::string_view(p, prefix.size()) == prefix;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/** A character below U+0020 other than tab, line feed and carriage return: not XML, and what
    JUCE writes for one ("&#1;") would not read back. */
bool isControlCharacter(char c)
{
    return (unsigned char)c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

bool isXmlCharacter(juce::int64 c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) ||
           (c >= 0xe000 && c <= 0xfffd) || (c >= 0x10000 && c <= 0x10ffff);
}

/** The position just past the reference whose "&" is at p, or nullptr when it is not a
    complete character reference or one of the predefined entities (which JUCE reads in any
    case). */
const char* skipReference(const char* p, const char* end)
{
    ++p;

    for (const auto* name : {"amp;", "quot;", "apos;", "lt;", "gt;"})
    {
        const auto length = std::strlen(name);

        if ((size_t)(end - p) >= length && juce::String(p, length).equalsIgnoreCase(name))
            return p + length;
    }

    if (p == end || *p != '#')
        return nullptr;

    ++p;
    const auto hex = p != end && (*p == 'x' || *p == 'X');
    p += hex ? 1 : 0;
    juce::int64 code = 0;
    int numDigits = 0;

    for (; p != end && *p != ';'; ++p, ++numDigits)
    {
        if (numDigits == 8 || !(hex ? isHexDigit(*p) : (*p >= '0' && *p <= '9')))
            return nullptr;

        code = code * (hex ? 16 : 10) +
               juce::CharacterFunctions::getHexDigitValue((juce::juce_wchar)*p);
    }

    return p != end && numDigits > 0 && isXmlCharacter(code) ? p + 1 : nullptr;
}

/** The position just past the '>' closing the start tag whose name starts at p (quoted
    attribute values may hold '>'), or nullptr with the reason in error. A '<' inside a tag is
    refused, quoted or not: JUCE's parser gives up on a malformed tag and reads the rest as
    content, where such a '<' would open elements this count never saw. */
const char* skipStartTag(const char* p, const char* end, bool& selfClosing, const char*& error)
{
    char quote = 0;
    char previous = 0;

    while (p < end)
    {
        const auto c = *p;

        if (c == '&')
        {
            if ((p = skipReference(p, end)) == nullptr)
            {
                error = "A tag holds an incomplete reference";
                return nullptr;
            }

            continue;
        }

        if (c == '<')
        {
            error = "A tag holds a '<'";
            return nullptr;
        }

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
        ++p;
    }

    error = "The text ends inside a tag";
    return nullptr;
}

/** The position just past a closing tag whose name starts at p: the name, white space and
    '>', nothing else (a quote here must not hide the tag's end from the depth count). */
const char* skipClosingTag(const char* p, const char* end)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };

    while (p < end && *p != '>' && !isSpace(*p) && *p != '"' && *p != '\'' && *p != '<')
        ++p;

    while (p < end && isSpace(*p))
        ++p;

    return p < end && *p == '>' ? p + 1 : nullptr;
}

juce::Result checkMarkup(const char* p, const char* const end)
{
    int depth = 0;

    while (p < end)
    {
        if (*p == '&')
        {
            if ((p = skipReference(p, end)) == nullptr)
                return juce::Result::fail("The text holds an incomplete reference");

            continue;
        }

        if (*p != '<')
        {
            ++p;
            continue;
        }

        if (startsWith(p, end, "<!--"))
            p = skipPast(p + 4, end, "-->");
        else if (startsWith(p, end, "<![CDATA["))
            p = skipPast(p + 9, end, "]]>");
        else if (startsWith(p, end, "<?"))
        {
            if (depth > 0)
                return juce::Result::fail(
                    "Processing instructions inside elements are not accepted");

            p = skipPast(p + 2, end, "?>");
        }
        else if (startsWith(p, end, "<!"))
            return juce::Result::fail("Document type declarations are not accepted");
        else if (startsWith(p, end, "</"))
        {
            if ((p = skipClosingTag(p + 2, end)) == nullptr)
                return juce::Result::fail("A closing tag is malformed");

            depth = juce::jmax(0, depth - 1);
            continue;
        }
        else
        {
            bool selfClosing = false;
            const char* error = nullptr;
            p = skipStartTag(p + 1, end, selfClosing, error);

            if (p == nullptr)
                return juce::Result::fail(error);

            if (!selfClosing && ++depth > XmlTextGuard::maxNestingDepth)
                return juce::Result::fail("Elements are nested more than " +
                                          juce::String(XmlTextGuard::maxNestingDepth) +
                                          " levels deep");
            continue;
        }

        if (p == nullptr)
            return juce::Result::fail("The text ends inside a comment, CDATA section or "
                                      "processing instruction");
    }

    return juce::Result::ok();
}

/** Refuses what the parser accepted but the program cannot keep, and gives each element's
    text the form it reads back in after a write: one text, line ends "\n", none when it is
    white space alone. The element's depth is bounded by the markup check. */
juce::Result checkParsed(juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        if (!NumberText::isLeadingNumberInRange(element.getAttributeValue(i)))
            return juce::Result::fail("The attribute " + element.getAttributeName(i) +
                                      " holds a number out of range");

    juce::XmlElement* text = nullptr;

    for (auto* child = element.getFirstChildElement(); child != nullptr;)
    {
        auto* const next = child->getNextElement();

        if (!child->isTextElement())
        {
            if (text != nullptr)
                return juce::Result::fail("Text followed by an element is not accepted");

            if (const auto result = checkParsed(*child); result.failed())
                return result;
        }
        else if (text == nullptr)
        {
            text = child;
        }
        else
        {
            // A CDATA section and the text beside it read back as one text.
            text->setText(text->getText() + child->getText());
            element.removeChildElement(child, true);
        }

        child = next;
    }

    if (text != nullptr)
    {
        const auto content = text->getText();

        // Text of white space alone does not read back at all.
        if (!content.containsNonWhitespaceChars())
            element.removeChildElement(text, true);
        else if (content.containsChar('\r'))
            text->setText(content.replace("\r\n", "\n").replaceCharacter('\r', '\n'));
    }

    return juce::Result::ok();
}

/** JUCE's parser over text that passed the markup check, then checkParsed(). */
std::unique_ptr<juce::XmlElement> parseChecked(const juce::String& text, juce::Result& result)
{
    juce::XmlDocument document(text);
    auto element = document.getDocumentElement();
    const auto error = document.getLastParseError();

    // JUCE's parser hands back what it read so far of a broken document together with an error.
    if (element == nullptr || error.isNotEmpty())
    {
        result =
            juce::Result::fail(error.isNotEmpty() ? "Not valid XML: " + error : "Not valid XML");
        return {};
    }

    result = checkParsed(*element);

    if (result.failed())
        element.reset();

    return element;
}
} // namespace

juce::Result XmlTextGuard::check(const char* utf8, size_t numBytes)
{
    if (numBytes > (size_t)std::numeric_limits<int>::max())
        return juce::Result::fail("The text is too large");

    if (!isValidUtf8Text(utf8, numBytes))
        return juce::Result::fail("The text is not valid UTF-8");

    if (std::any_of(utf8, utf8 + numBytes, isControlCharacter))
        return juce::Result::fail("The text holds a control character");

    // Every markup character is ASCII, so the bytes can be read one by one.
    return checkMarkup(utf8, utf8 + numBytes);
}

juce::Result XmlTextGuard::check(const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    return check(utf8, std::strlen(utf8));
}

std::unique_ptr<juce::XmlElement> XmlTextGuard::parse(const juce::String& text,
                                                      juce::Result& result)
{
    result = check(text);
    return result.wasOk() ? parseChecked(text, result) : nullptr;
}

std::unique_ptr<juce::XmlElement> XmlTextGuard::parse(const void* utf8, size_t numBytes,
                                                      juce::Result& result)
{
    const auto* text = static_cast<const char*>(utf8);
    result = check(text, numBytes);
    return result.wasOk() ? parseChecked(juce::String::fromUTF8(text, (int)numBytes), result)
                          : nullptr;
}
} // namespace kp
