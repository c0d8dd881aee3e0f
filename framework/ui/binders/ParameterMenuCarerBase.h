#pragma once

#include "framework/ui/binders/SingleParameterWidgetCarer.h"

namespace kp
{
/** A carer of a button that opens a pop-up menu to edit its parameter. A change gesture runs
    from the click until the menu closes; a choice that changed the parameter makes the carer
    undo point. The menu is shown through UiServices and closes on a later message-loop turn:
    when the carer is gone by then, the answer is dropped (the destructor has already ended the
    gesture). The button shows no value. Message thread only. */
class ParameterMenuCarerBase : public SingleParameterWidgetCarer, public juce::Button::Listener
{
public:
    ParameterMenuCarerBase(PluginCore& core, const ParameterAddress& address, juce::Button& button);
    /** Stops listening and ends the gestures of menus still open. */
    ~ParameterMenuCarerBase() override;

    /** The menus' look-and-feel (not owned; none by default). */
    void setMenuLookAndFeel(juce::LookAndFeel* lookAndFeel) noexcept
    {
        menuLookAndFeel = lookAndFeel;
    }
    /** The component the menus open at (not owned; without one they open at the mouse). */
    void setTargetComponent(juce::Component* component) noexcept { targetComponent = component; }

    void refreshWidget() override {}

    /** Opens the menu. */
    void buttonClicked(juce::Button*) override;

protected:
    virtual void fillMenu(juce::PopupMenu& menu) = 0;
    /** Applies the chosen item id (0: dismissed); true when the parameter changed. */
    virtual bool applyMenuResult(int itemId) = 0;
    virtual juce::PopupMenu::Options getPopupMenuOptions();

    juce::Button& getButton() const noexcept { return button; }

private:
    void menuFinished(int itemId);

    juce::Button& button;
    juce::LookAndFeel* menuLookAndFeel = nullptr;
    juce::Component* targetComponent = nullptr;
    /** The gestures of menus shown and not yet closed. */
    int openMenuGestures = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(ParameterMenuCarerBase)
};
} // namespace kp
