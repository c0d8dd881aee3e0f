#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The family's toggle buttons: a dark box, a light tick while on, and the label beside it.
    One shared instance (getInstance). Message thread; build it after the global resources. */
class ZelsCheckBoxLookAndFeel : public juce::LookAndFeel_V2
{
public:
    ZelsCheckBoxLookAndFeel();

    /** The shared instance, built on the first call and kept until the program ends. */
    static ZelsCheckBoxLookAndFeel* getInstance();

    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool highlighted,
                          bool down) override;

    juce::Font font;
    /** The tick's outline, fitted into the box. */
    juce::Path tick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsCheckBoxLookAndFeel)
};
