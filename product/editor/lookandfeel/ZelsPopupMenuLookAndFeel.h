#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The family's popup menus: black, light text, an orange highlight, a dot for a tick, and a
    menu font that the owner may replace. getInstance gives the shared instance; the product's
    resources build one of their own. Message thread; build it after the global resources. */
class ZelsPopupMenuLookAndFeel : public juce::LookAndFeel_V2
{
public:
    /** The menu font is "Myriad Pro Regular" of the global resources' store at height 18. */
    ZelsPopupMenuLookAndFeel();

    /** The shared instance, built on the first call and kept until the program ends. */
    static ZelsPopupMenuLookAndFeel* getInstance();

    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator,
                           bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                           const juce::String& text, const juce::String& shortcutKeyText,
                           const juce::Drawable* icon, const juce::Colour* textColour) override;
    /** menuFont. */
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator,
                                   int standardMenuItemHeight, int& idealWidth,
                                   int& idealHeight) override;

    /** The font of the menu items. */
    juce::Font menuFont;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsPopupMenuLookAndFeel)
};
