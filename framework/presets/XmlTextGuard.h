#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Checks XML text from outside before JUCE's recursive parser sees it: elements nested deeper
    than a bound would exhaust the stack, and document type declarations could define entities.
    Thread-safe (no state). */
class XmlTextGuard
{
public:
    /** Deepest element nesting accepted; the exchange documents need fewer than ten levels. */
    static constexpr int maxNestingDepth = 64;

    /** Ok when the text has no document type declaration, no element nested deeper than
        maxNestingDepth and no unterminated tag; otherwise a failure saying why. The rest of
        well-formedness is the parser's job. */
    static juce::Result check(const juce::String& text);

    /** check(), then JUCE's parser; null with the reason in result when either refuses. */
    static std::unique_ptr<juce::XmlElement> parse(const juce::String& text, juce::Result& result);

private:
    XmlTextGuard() = delete;
};
} // namespace kp
