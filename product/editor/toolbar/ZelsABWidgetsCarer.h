#pragma once

#include "product/engine/ZelsCoreListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** Binds the A/B compare buttons to the family core: A and B show the active slot and switch
    to theirs when clicked on; of the two copy arrows only the one pointing from the active slot
    to the other is shown, and it copies the live state into the other slot. Message thread
    only; created after the buttons and destroyed before them and the core. */
class ZelsABWidgetsCarer : public juce::Button::Listener, public ZelsCoreListener
{
public:
    struct Widgets
    {
        ZelsCore* core = nullptr;
        juce::Button* aButton = nullptr;
        juce::Button* bButton = nullptr;
        juce::Button* abCopyButton = nullptr;
        juce::Button* baCopyButton = nullptr;
    };

    /** Any of the buttons may be null. */
    explicit ZelsABWidgetsCarer(const Widgets& widgets);
    ~ZelsABWidgetsCarer() override;

    /** Toggle states (without notification) and copy arrows after the core's active slot. */
    void refresh();

    void buttonClicked(juce::Button*) override;
    void abSlotChanged(ZelsCore*) override { refresh(); }

private:
    juce::Array<juce::Button*> getButtons() const;

    ZelsCore& core;
    juce::Button* const aButton;
    juce::Button* const bButton;
    juce::Button* const abCopyButton;
    juce::Button* const baCopyButton;

    JUCE_DECLARE_NON_COPYABLE(ZelsABWidgetsCarer)
};
