#pragma once

#include <juce_graphics/juce_graphics.h>

// The palette colours the product's look-and-feel reads (ARGB).

/** Text and outlines. */
inline const juce::Colour paletteLightGrey{0xffdddddd};
/** Accent: highlights, active titles, focused outlines. */
inline const juce::Colour paletteOrange{0xffff8800};
