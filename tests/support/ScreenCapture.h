#pragma once

#include <juce_graphics/juce_graphics.h>

struct _XDisplay; // Xlib's Display, kept out of this header

namespace zeltest
{
/** The area of the screen of an open X display (the whole screen when the area is empty) as
    an RGB image; invalid when it cannot be read. */
juce::Image captureScreen(::_XDisplay* display, juce::Rectangle<int> area = {});

/** Writes the image as a PNG file, replacing what is there; false when that fails. */
bool writePng(const juce::Image& image, const juce::File& pngFile);

/** The build's folder for pictures that tests leave for people to look at; it exists. */
juce::File getTestOutputFolder();
} // namespace zeltest
