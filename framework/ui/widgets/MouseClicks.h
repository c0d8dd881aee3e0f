#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** The left button is held and ctrl is not. On Linux ctrl is also JUCE's command key. */
bool isPlainLeftClick(const juce::MouseEvent&);

/** The right button is held, or the left one with ctrl. */
bool isPopupMenuClick(const juce::MouseEvent&);
} // namespace kp
