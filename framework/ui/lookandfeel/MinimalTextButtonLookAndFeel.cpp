/*
 * Draws a text button as its label alone, with either a stored copy of the font given to setFont
 * or the LookAndFeel_V2 one, which depends on the button's height.
 */
#include "framework/ui/lookandfeel/MinimalTextButtonLookAndFeel.h"

namespace kp
{
void MinimalTextButtonLookAndFeel::setFont(const juce::Font* newFont)
{
    hasFont = newFont != nullptr;
    font = hasFont ? *newFont : juce::Font();
}

juce::Font MinimalTextButtonLookAndFeel::getTextButtonFont(juce::TextButton& button,
                                                           int buttonHeight)
{
    return hasFont ? font : juce::LookAndFeel_V2::getTextButtonFont(button, buttonHeight);
}

void MinimalTextButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool,
                                                  bool)
{
    // The button's own colour, not one inherited from its parents.
    const auto colourId = button.getToggleState() ? juce::TextButton::textColourOnId
                                                  : juce::TextButton::textColourOffId;
    const auto colour = button.findColour(colourId, false);

    g.setFont(getTextButtonFont(button, button.getHeight()));
    // Scales the colour's own alpha instead of replacing it, so a text colour at 0.8 becomes 0.4
    // when disabled.
    g.setColour(colour.withMultipliedAlpha(button.isEnabled() ? 1.0f : disabledAlpha));
    g.drawFittedText(button.getButtonText(), button.getLocalBounds(), justification, maximumLines);
}
} // namespace kp
