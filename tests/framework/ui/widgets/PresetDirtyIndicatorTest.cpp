/*
 * Paints the indicator into an off-screen image and measures the pixels, to check where its dot
 * lands and in which colour. The dot is as wide as the shorter side of the bounds, and the
 * justification places it along the longer one. The colour is set on the parent only, so the
 * indicator has to find it through the component hierarchy.
 */
#include "framework/ui/widgets/PresetDirtyIndicator.h"

#include <gtest/gtest.h>

namespace
{
using kp::PresetDirtyIndicator;

/** The bounding box of the painted pixels of the indicator drawn alone. */
juce::Rectangle<int> paintedArea(PresetDirtyIndicator& indicator)
{
    juce::Image image(juce::Image::ARGB, indicator.getWidth(), indicator.getHeight(), true);
    {
        // The inner scope ends the Graphics before the pixels are read.
        juce::Graphics g(image);
        indicator.paintEntireComponent(g, true);
    }
    juce::Rectangle<int> area;
    // Only pixels more than half opaque count, which keeps faint antialiased edges out of the box.
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 128)
                area =
                    area.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1) : area.getUnion({x, y, 1, 1});
    return area;
}

TEST(PresetDirtyIndicatorTest, DotIsPlacedByTheJustificationInItsInheritedColour)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Component parent;
    parent.setColour(PresetDirtyIndicator::dotColourId, juce::Colours::red);
    PresetDirtyIndicator indicator("dirty");
    parent.addAndMakeVisible(indicator);
    indicator.setBounds(0, 0, 30, 10);

    EXPECT_EQ(indicator.getJustification(), juce::Justification::topLeft);
    // A dot of 10 in a width of 30 leaves 20 pixels to spare, so it starts at x 0, 10 or 20. The
    // height has no slack, so right and centredRight agree.
    const std::pair<int, juce::Rectangle<int>> cases[] = {
        {juce::Justification::topLeft, {0, 0, 10, 10}},
        {juce::Justification::centred, {10, 0, 10, 10}},
        {juce::Justification::right, {20, 0, 10, 10}},
        {juce::Justification::centredRight, {20, 0, 10, 10}},
    };
    for (const auto& [justification, expected] : cases)
    {
        indicator.setJustification(justification);
        EXPECT_EQ(paintedArea(indicator), expected) << justification;
    }

    indicator.setBounds(0, 0, 10, 30);
    // Now the slack is vertical: bottom puts the dot at y = 30 - 10 = 20.
    indicator.setJustification(juce::Justification::bottomLeft);
    EXPECT_EQ(paintedArea(indicator), juce::Rectangle<int>(0, 20, 10, 10));

    juce::Image image(juce::Image::ARGB, 10, 30, true);
    {
        juce::Graphics g(image);
        indicator.paintEntireComponent(g, true);
    }
    EXPECT_EQ(image.getPixelAt(5, 25).getARGB(), juce::Colours::red.getARGB());
}
} // namespace
