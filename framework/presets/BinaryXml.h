#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** JUCE's binary XML form of a state ("VC2!", the text length as 32-bit little-endian, the
    element as single-line UTF-8 text, a terminating zero), as the processor's state helpers
    write it. Decoding checks the text with XmlTextGuard first. Thread-safe (no state). */
class BinaryXml
{
public:
    static juce::MemoryBlock encode(const juce::XmlElement& element);
    /** Null when the bytes are not binary XML or the text is refused. */
    static std::unique_ptr<juce::XmlElement> decode(const juce::MemoryBlock& bytes);

private:
    BinaryXml() = delete;
};
} // namespace kp
