#pragma once

#include "product/editor/lookandfeel/ZelsPopupMenuLookAndFeel.h"

/** The family's combo boxes: a flat face with an open chevron, their menus drawn as the
    family's popup menus. One shared instance (getInstance). Message thread. */
class ZelsComboBoxLookAndFeel : public ZelsPopupMenuLookAndFeel
{
public:
    ZelsComboBoxLookAndFeel();

    /** The shared instance, built on the first call and kept until the program ends. */
    static ZelsComboBoxLookAndFeel* getInstance();

    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX,
                      int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    /** The menu font. */
    juce::Font getComboBoxFont(juce::ComboBox&) override { return getPopupMenuFont(); }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsComboBoxLookAndFeel)
};
