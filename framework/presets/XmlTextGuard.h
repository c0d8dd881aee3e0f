#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Checks XML text from outside before JUCE's parser sees it, and what the parser made of it
    before anyone uses it. JUCE's parser recurses once per nesting level, loops on a processing
    instruction inside an element, reads past the end of a text cut inside a reference, and its
    single-line writer fails on text followed by an element; this class keeps all of that away.
    Thread-safe (no state). */
class XmlTextGuard
{
public:
    /** Deepest element nesting accepted; the exchange documents need fewer than ten levels. */
    static constexpr int maxNestingDepth = 64;

    /** Ok when the text is well-formed UTF-8 without control characters other than tab and
        line ends, has no '<' inside a tag, no document type declaration, no processing instruction inside an element, no element nested deeper than
        maxNestingDepth, no unterminated tag, comment or CDATA section, and no "&" that does not
        start a complete reference to a character or to one of the five predefined entities;
        otherwise a failure saying why. The rest of well-formedness is the parser's job. */
    static juce::Result check(const juce::String& text);
    static juce::Result check(const char* utf8, size_t numBytes);

    /** check(), then JUCE's parser; null with the reason in result when either refuses, or when
        the element holds text followed by an element (which JUCE's single-line writer cannot
        write back) or a number that JUCE's readers would overflow. Line ends in text read as
        "\n", CDATA sections included, so a written element reads back the same. */
    static std::unique_ptr<juce::XmlElement> parse(const juce::String& text, juce::Result& result);

    /** parse() of UTF-8 bytes, checked before any JUCE text class sees them. */
    static std::unique_ptr<juce::XmlElement> parse(const void* utf8, size_t numBytes,
                                                   juce::Result& result);

private:
    XmlTextGuard() = delete;
};
} // namespace kp
