/*
 * Renders a small component into an image without and then with a paint delegate, to show that the
 * painting is left to the delegate.
 */
#include "framework/ui/widgets/PaintableComponent.h"

#include <gtest/gtest.h>

namespace
{
TEST(PaintableComponentTest, DelegatePaintsOrNothingIsPainted)
{
    juce::ScopedJuceInitialiser_GUI juce;
    struct Painter : kp::PaintableWithDelegate::Delegate
    {
        void paintComponent(const juce::Component* c, juce::Graphics& g) override
        {
            painted = c;
            g.fillAll(juce::Colours::blue);
        }
        const juce::Component* painted = nullptr;
    } painter;

    kp::PaintableComponent component("panel");
    component.setBounds(0, 0, 8, 8);
    const auto render = [&]
    {
        // The image starts out cleared, so an alpha of 0 at the sampled pixel means that nothing
        // was drawn there.
        juce::Image image(juce::Image::ARGB, 8, 8, true);
        juce::Graphics g(image);
        component.paintEntireComponent(g, true);
        return image.getPixelAt(4, 4);
    };

    EXPECT_EQ(render().getAlpha(), 0);
    component.paintDelegate = &painter;
    EXPECT_EQ(render(), juce::Colours::blue);
    EXPECT_EQ(painter.painted, &component);
}
} // namespace
