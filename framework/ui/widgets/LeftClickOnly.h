#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** A button that only the left mouse button presses, drags or clicks: events of the other
    buttons never reach it. It takes the focus from a click only when that click is a left
    one. Message thread only.
*/
template <class ButtonType> class LeftClickOnly : public ButtonType
{
public:
    using ButtonType::ButtonType;

    void mouseDown(const juce::MouseEvent& e) override
    {
        if (e.mods.isLeftButtonDown())
            ButtonType::mouseDown(e);
    }

    void mouseDrag(const juce::MouseEvent& e) override
    {
        if (e.mods.isLeftButtonDown())
            ButtonType::mouseDrag(e);
    }

    void mouseUp(const juce::MouseEvent& e) override
    {
        if (e.mods.isLeftButtonDown())
            ButtonType::mouseUp(e);
    }

    void focusGained(juce::Component::FocusChangeType cause) override
    {
        if (!this->isMouseButtonDown() || juce::ModifierKeys::currentModifiers.isLeftButtonDown())
            ButtonType::focusGained(cause);
    }
};
} // namespace kp
