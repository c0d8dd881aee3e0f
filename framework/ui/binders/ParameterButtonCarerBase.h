#pragma once

#include "framework/ui/binders/SingleParameterWidgetCarer.h"

namespace kp
{
/** A carer of a button that edits its parameter with a click: a change gesture runs from
    mouse-down to mouse-up on the button (the click itself comes in between), and mouse-up
    makes the carer undo point. Message thread only. */
class ParameterButtonCarerBase : public SingleParameterWidgetCarer,
                                 public juce::MouseListener,
                                 public juce::Button::Listener
{
public:
    /** Listens to the button's clicks and to its own mouse events (not its children's). */
    ParameterButtonCarerBase(PluginCore& core, const ParameterAddress& address,
                             juce::Button& button);
    /** Stops listening, and ends a gesture still open. */
    ~ParameterButtonCarerBase() override;

    void mouseDown(const juce::MouseEvent&) override;
    void mouseUp(const juce::MouseEvent&) override;

protected:
    juce::Button& getButton() const noexcept { return button; }
    /** The sender given to the core with changes (none by default). */
    void* getSender() const noexcept { return sender; }

private:
    juce::Button& button;
    bool gestureOpen = false;
    void* sender = nullptr;
};
} // namespace kp
