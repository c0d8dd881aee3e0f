#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Standard Base64 (A-Z, a-z, 0-9, "+", "/") with "=" padding; the text's length is a
    multiple of 4 and an empty block gives an empty text. */
juce::String base64Encode(const juce::MemoryBlock& data);

/** Decodes up to the first "=" or the end of the text; a final group of n < 4 characters gives
    n - 1 bytes. Any other character before the first "=" (white space included) makes the text
    invalid: the result is then false and out is left empty. out is cleared first. */
bool base64DecodeInto(juce::MemoryBlock& out, const juce::String& text);

/** The returning form of base64DecodeInto(); an invalid text gives an empty block. */
juce::MemoryBlock base64Decode(const juce::String& text);
} // namespace kp
