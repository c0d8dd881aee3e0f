#pragma once

#include <juce_graphics/juce_graphics.h>

struct _XDisplay; // Xlib's Display, kept out of this header

namespace zeltest
{
/** The whole screen of an open X display as an RGB image; invalid when it cannot be read. */
juce::Image captureScreen(::_XDisplay* display);

/** Writes the image as a PNG file, replacing what is there; false when that fails. */
bool writePng(const juce::Image& image, const juce::File& pngFile);

/** The build's folder for pictures that tests leave for people to look at; it exists. */
juce::File getTestOutputFolder();
} // namespace zeltest
