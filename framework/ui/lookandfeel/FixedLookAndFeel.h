#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** The base of a product's main look-and-feel: the alert windows it creates keep it as their
    look-and-feel instead of JUCE's default one. Message thread only. */
class FixedLookAndFeel : public juce::LookAndFeel_V2
{
public:
    FixedLookAndFeel() = default;

    /** The caller owns the window. Derived look-and-feels call this first, then adjust the
        window's buttons. */
    juce::AlertWindow* createAlertWindow(const juce::String& title, const juce::String& message,
                                         const juce::String& button1, const juce::String& button2,
                                         const juce::String& button3,
                                         juce::MessageBoxIconType iconType, int numButtons,
                                         juce::Component* associatedComponent) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FixedLookAndFeel)
};
} // namespace kp
