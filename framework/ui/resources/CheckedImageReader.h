#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kp
{
/** Reads pictures from outside bytes. PNG goes through the system's libpng, whose errors end
    the read cleanly (JUCE's own PNG reader jumps into a stack frame that has returned when
    libpng reports one). JPEG and GIF are refused: JUCE's JPEG reader goes on decoding after a
    fatal error and its GIF reader reads before its buffer on every picture, and neither can be
    guarded from outside. Thread-safe (no state). */
class CheckedImageReader
{
public:
    /** Widest and tallest picture accepted. */
    static constexpr int maxSidePixels = 16384;

    /** The picture, or a null image with the reason in result. */
    static juce::Image read(const void* data, size_t numBytes, juce::Result& result);

private:
    CheckedImageReader() = delete;
};
} // namespace kp
