#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Checks typeface bytes from outside before JUCE makes a typeface of them: JUCE dereferences
    the face of a font file FreeType cannot open and the first character map of one that has
    none, and reads a serialised typeface for as many
    glyphs as it claims, however few bytes follow. Thread-safe (no state). */
class TypefaceDataCheck
{
public:
    /** Largest serialised typeface accepted once unpacked. */
    static constexpr size_t maxSerialisedBytes = 16 * 1024 * 1024;
    /** Largest glyph coordinate accepted; glyphs are drawn at a height of 1. */
    static constexpr float maxCoordinate = 1000.0f;

    /** Ok when FreeType opens the bytes as a font with at least one character map. */
    static juce::Result checkFontFile(const void* data, size_t numBytes);

    /** Ok when the bytes are juce::CustomTypeface's serialised form (GZIP-packed) with a UTF-8
        name, glyph and kerning counts that the data holds, and finite glyph coordinates within
        maxCoordinate. */
    static juce::Result checkSerialisedTypeface(const void* data, size_t numBytes);

private:
    TypefaceDataCheck() = delete;
};
} // namespace kp
