#include "framework/core/standalone/SmartAudioDeviceSelector.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
/** The rule: the lowest child's bottom (at least 100) plus the highest child's top (at most
    100), so the space below the content matches the space above it. */
int fittedHeight(const juce::Component& component)
{
    int bottom = 100, top = 100;
    for (const auto* child : component.getChildren())
    {
        bottom = juce::jmax(bottom, child->getBottom());
        top = juce::jmin(top, child->getY());
    }
    return bottom + top;
}

TEST(SmartAudioDeviceSelector, HeightFollowsTheContentWhateverSizeItIsGiven)
{
    zeltest::ScopedMessageLoop messageLoop;
    juce::AudioDeviceManager manager;
    kp::SmartAudioDeviceSelector selector(manager, 1, 2, 1, 2, true, false, false, false);
    ASSERT_GT(selector.getNumChildComponents(), 0);

    for (const auto& [width, height] : {std::pair{500, 450}, {500, 1000}, {420, 80}, {500, 450}})
    {
        selector.setSize(width, height);
        EXPECT_EQ(selector.getWidth(), width);
        EXPECT_EQ(selector.getHeight(), fittedHeight(selector)) << width << " x " << height;
    }

    selector.resized(); // as JUCE does when the device setup changes
    EXPECT_EQ(selector.getHeight(), fittedHeight(selector));
}
} // namespace
