#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** Text buttons drawn as text only, for link-like buttons on light panels: no background, an
    optional fixed font, the button's own text colour for its toggle state, at half opacity
    when disabled, in at most two lines. Pressing and hovering change nothing. Message thread
    only. */
class MinimalTextButtonLookAndFeel : public juce::LookAndFeel_V2
{
public:
    static constexpr int maximumLines = 2;
    static constexpr float disabledAlpha = 0.5f;

    MinimalTextButtonLookAndFeel() = default;

    /** A font to use from now on, copied; null goes back to JUCE's text-button font. */
    void setFont(const juce::Font*);

    void setJustification(juce::Justification newJustification)
    {
        justification = newJustification;
    }

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool,
                              bool) override
    {
    }
    juce::Font getTextButtonFont(juce::TextButton&, int buttonHeight) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isMouseOverButton,
                        bool isButtonDown) override;

private:
    juce::Font font;
    bool hasFont = false;
    juce::Justification justification{juce::Justification::centred};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MinimalTextButtonLookAndFeel)
};
} // namespace kp
