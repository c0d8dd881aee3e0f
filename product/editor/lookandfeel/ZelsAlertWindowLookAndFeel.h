#pragma once

#include "product/editor/lookandfeel/ZelsButtonLookAndFeel.h"

/** The family's alert windows: black, no border and no icon, light text, flat buttons and dark
    text fields. One shared instance (getInstance). Message thread. */
class ZelsAlertWindowLookAndFeel : public ZelsButtonLookAndFeel
{
public:
    ZelsAlertWindowLookAndFeel();

    /** The shared instance, built on the first call (after the global resources) and kept
        until the program ends. */
    static ZelsAlertWindowLookAndFeel* getInstance();

    /** JUCE's alert window, drawn with this look-and-feel. */
    juce::AlertWindow* createAlertWindow(const juce::String& title, const juce::String& message,
                                         const juce::String& button1, const juce::String& button2,
                                         const juce::String& button3,
                                         juce::MessageBoxIconType iconType, int numButtons,
                                         juce::Component* associatedComponent) override;
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    juce::Font getAlertWindowTitleFont() override { return titleFont; }
    juce::Font getAlertWindowMessageFont() override { return messageFont; }

    juce::Font titleFont;
    juce::Font messageFont;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsAlertWindowLookAndFeel)
};
