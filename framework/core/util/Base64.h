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

/** Decodes the text form of juce::MemoryBlock::toBase64Encoding(): the size in decimal digits,
    ".", then exactly the characters that size needs from the alphabet ".A-Za-z0-9+", least
    significant bits first. A size above maxBytes, a character count that does not match the
    size, or any other character makes the text invalid: the result is then false and out is
    left empty. Nothing is allocated before the size is checked. out is cleared first. */
bool sizedBase64DecodeInto(juce::MemoryBlock& out, const juce::String& text, size_t maxBytes);
} // namespace kp
