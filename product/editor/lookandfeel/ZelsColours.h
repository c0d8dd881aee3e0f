#pragma once

#include <juce_graphics/juce_graphics.h>

/** The family's palette (ARGB). */
namespace ZelsColours
{
/** Window, alert and menu background. */
inline const juce::Colour background{0xff000000};
/** Text, icons and outlines. */
inline const juce::Colour text{0xffbcbbb5};
/** Face of a pressed or active button, highlighted menu item. */
inline const juce::Colour buttonOn{0xffeb6046};
/** Text and icons on buttonOn. */
inline const juce::Colour textOn{0xff282828};
} // namespace ZelsColours
