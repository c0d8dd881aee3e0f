/*
 * Checks that the button's image area depends on its size and edge indent alone, whichever JUCE
 * style it has.
 */
#include "framework/ui/widgets/DrawableButton.h"

#include <gtest/gtest.h>

namespace
{
TEST(DrawableButton, ImageAreaIsTheBoundsInsetByTheEdgeIndentInEveryStyle)
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (const auto style :
         {juce::DrawableButton::ImageFitted, juce::DrawableButton::ImageRaw,
          juce::DrawableButton::ImageAboveTextLabel, juce::DrawableButton::ImageOnButtonBackground,
          juce::DrawableButton::ImageOnButtonBackgroundOriginalSize,
          juce::DrawableButton::ImageStretched})
    {
        kp::DrawableButton button("b", style);
        button.setSize(20, 20);
        button.setEdgeIndent(3);
        // The indent is taken from both sides: 20 - 2 * 3 = 14.
        EXPECT_EQ(button.getImageBounds(), juce::Rectangle<float>(3.0f, 3.0f, 14.0f, 14.0f))
            << style;

        // Here 20 - 2 * 12 would be -4, so the width has to stop at 0.
        button.setEdgeIndent(12);
        EXPECT_EQ(button.getImageBounds().getWidth(), 0.0f) << "sizes never go below 0";
    }
}
} // namespace
