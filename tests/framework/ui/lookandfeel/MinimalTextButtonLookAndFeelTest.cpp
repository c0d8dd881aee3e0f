/*
 * Checks a look-and-feel for text buttons by painting a real button into a transparent image and
 * reading the pixels back. strongestPixel() returns the most opaque pixel as a sample of the text
 * colour and stores one near the corner as a sample of the background. The corner value therefore
 * belongs to the latest call, and the tests read it after painting.
 */
#include "framework/ui/lookandfeel/MinimalTextButtonLookAndFeel.h"

#include <gtest/gtest.h>

namespace
{
using kp::MinimalTextButtonLookAndFeel;

class MinimalTextButtonLookAndFeelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        button.setLookAndFeel(&lookAndFeel);
        button.setButtonText("WWWW");
        button.setBounds(0, 0, 80, 30);
        button.setColour(juce::TextButton::textColourOffId, juce::Colours::white);
        button.setColour(juce::TextButton::textColourOnId, juce::Colours::red);
        // Green is there to be ignored: a painted background would make the corner pixel opaque.
        button.setColour(juce::TextButton::buttonColourId, juce::Colours::green);
    }

    void TearDown() override { button.setLookAndFeel(nullptr); }

    /** The most opaque pixel of the button drawn over transparency. */
    juce::Colour strongestPixel()
    {
        juce::Image image(juce::Image::ARGB, 80, 30, true);
        {
            // The inner block ends the Graphics before the pixels are read.
            juce::Graphics g(image);
            button.paintEntireComponent(g, true);
        }
        // Starts fully transparent, so that is also the result if nothing is drawn. Among equally
        // opaque pixels the first one found wins.
        juce::Colour strongest(0x00000000);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 80; ++x)
                if (image.getPixelAt(x, y).getAlpha() > strongest.getAlpha())
                    strongest = image.getPixelAt(x, y);
        corner = image.getPixelAt(1, 1);
        return strongest;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    MinimalTextButtonLookAndFeel lookAndFeel;
    juce::TextButton button;
    juce::Colour corner;
};

TEST_F(MinimalTextButtonLookAndFeelTest, TextOnlyInTheButtonsOwnColour)
{
    const auto enabled = strongestPixel();
    EXPECT_EQ(enabled.getAlpha(), 255);
    // Setting the alpha to full leaves just red, green and blue to compare.
    EXPECT_EQ(enabled.withAlpha(1.0f), juce::Colours::white);
    EXPECT_EQ(corner.getAlpha(), 0); // no background

    button.setToggleState(true, juce::dontSendNotification);
    EXPECT_EQ(strongestPixel().withAlpha(1.0f), juce::Colours::red);

    button.setToggleState(false, juce::dontSendNotification);
    button.setEnabled(false);
    const auto disabled = strongestPixel();
    // Disabled text is drawn at half opacity: 255 / 2 is 127.5, hence 128 with one step of
    // tolerance.
    EXPECT_NEAR(disabled.getAlpha(), 128, 1);
    EXPECT_EQ(corner.getAlpha(), 0);
}

TEST_F(MinimalTextButtonLookAndFeelTest, TextColourIsNotInherited)
{
    juce::Component parent;
    parent.setColour(juce::TextButton::textColourOffId, juce::Colours::red);
    parent.addAndMakeVisible(button);
    // With its own colour removed, the button must fall back to the look-and-feel and not to the
    // red of its parent.
    button.removeColour(juce::TextButton::textColourOffId);

    const auto colour = strongestPixel().withAlpha(1.0f);
    EXPECT_NE(colour, juce::Colours::red);
    EXPECT_EQ(colour, lookAndFeel.findColour(juce::TextButton::textColourOffId).withAlpha(1.0f));
    // The button is a fixture member and outlives this local parent.
    parent.removeChildComponent(&button);
}

TEST_F(MinimalTextButtonLookAndFeelTest, FixedFontUntilCleared)
{
    const auto jucesFont = lookAndFeel.getTextButtonFont(button, 30);
    const juce::Font fixed(9.0f, juce::Font::italic);
    lookAndFeel.setFont(&fixed);
    EXPECT_EQ(lookAndFeel.getTextButtonFont(button, 30), fixed);

    lookAndFeel.setFont(nullptr);
    EXPECT_EQ(lookAndFeel.getTextButtonFont(button, 30), jucesFont);
}
} // namespace
