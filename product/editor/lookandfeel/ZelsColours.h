#pragma once

#include <juce_graphics/juce_graphics.h>

/** The family's palette (ARGB). */
namespace ZelsColours
{
/** Window, alert and menu background. */
inline const juce::Colour background{0xff000000};
/** Button face, text-field background, window frame, title plate of the active window. */
inline const juce::Colour button{0xff282828};
/** Text, icons, outlines and ticks. */
inline const juce::Colour text{0xffbcbbb5};
/** Face of a button that is on or pressed, highlighted menu item, text selection. */
inline const juce::Colour buttonOn{0xffeb6046};
/** Text and icons on buttonOn. */
inline const juce::Colour textOn{0xff282828};
/** Face of a disabled button or combo box, title plate of an inactive window. */
inline const juce::Colour disabledButton{0xff161616};
/** Text and icons of a disabled button or combo box. */
inline const juce::Colour disabledText{0xff40403e};
} // namespace ZelsColours
