#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The family's popup menus: the family's colours and a menu font that the owner may replace.
    Message thread. */
class ZelsPopupMenuLookAndFeel : public juce::LookAndFeel_V2
{
public:
    /** The menu font is "Myriad Pro Regular" of the global resources' store at height 18;
        the global resources and their store must exist. */
    ZelsPopupMenuLookAndFeel();

    /** menuFont. */
    juce::Font getPopupMenuFont() override;

    /** The font of the menu items. */
    juce::Font menuFont;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsPopupMenuLookAndFeel)
};
