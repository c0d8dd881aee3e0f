#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace zeltest
{
/** What a synthetic mouse event says besides its component. */
struct MouseEventSpec
{
    juce::Point<float> position;
    int modifierFlags = juce::ModifierKeys::leftButtonModifier; ///< keys and buttons held
    bool wasDragged = false;
    juce::Point<float> mouseDownPosition;
    juce::Time eventTime;
    juce::Time mouseDownTime;
    int numberOfClicks = 1;
};

/** A mouse event on the component from JUCE's main mouse source, to hand straight to the
    component's mouse callbacks. */
juce::MouseEvent makeMouseEvent(juce::Component&, const MouseEventSpec& = {});
} // namespace zeltest
