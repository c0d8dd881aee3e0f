#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** A juce::DrawableButton whose image area is its local bounds inset by the edge indent on
    every side, whatever its style. Message thread. */
class DrawableButton : public juce::DrawableButton
{
public:
    using juce::DrawableButton::DrawableButton;

    juce::Rectangle<float> getImageBounds() const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DrawableButton)
};
} // namespace kp
