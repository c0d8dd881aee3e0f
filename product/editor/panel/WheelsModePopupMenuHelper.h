#pragma once

#include "framework/core/preferences/PreferencesSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** A click on the top strip opens a menu that switches the tape-wheel animation off or on (the
    preference "wheelsAnimationMode": 0 off, 1 while the window is key). A click that ends a
    drag opens nothing. Message thread only. */
class WheelsModePopupMenuHelper : public juce::MouseListener
{
public:
    static constexpr int modePreferenceId = 2;
    static constexpr int disabledItemId = 1, enabledItemId = 2;

    /** menuLookAndFeel is not owned and may be null. */
    WheelsModePopupMenuHelper(kp::PreferencesSet& preferences, juce::LookAndFeel* menuLookAndFeel);

    /** The menu for the current mode: neither item is ticked for a mode other than 0 and 1. */
    static juce::PopupMenu createMenu(int mode);

    /** Stores the mode the item chose (saved at once, listeners told); 0 changes nothing. */
    void applyChoice(int itemId);

    void mouseUp(const juce::MouseEvent& event) override;

private:
    kp::PreferencesSet& preferences;
    juce::LookAndFeel* menuLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WheelsModePopupMenuHelper)
};
