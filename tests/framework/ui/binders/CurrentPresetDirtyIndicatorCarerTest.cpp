/*
 * Ties a component's visibility to the core's modified flag: a refresh hides it on an unmodified
 * state, then a parameter change shows it and clearing the flag hides it, with no further refresh.
 */
#include "CarerTestCore.h"
#include "framework/ui/binders/CurrentPresetDirtyIndicatorCarer.h"

namespace
{
using CurrentPresetDirtyIndicatorCarerTest = carertest::CarerTest;

TEST_F(CurrentPresetDirtyIndicatorCarerTest, TheDotShowsExactlyWhileTheStateIsModified)
{
    juce::Component dot;
    core->setDirty(false, true);
    kp::CurrentPresetDirtyIndicatorCarer carer(*core, dot);
    carer.refresh();
    EXPECT_FALSE(dot.isVisible());

    core->setParameterBoolValue(kp::ParameterAddress("power"), true, true, nullptr);
    EXPECT_TRUE(core->isDirty());
    EXPECT_TRUE(dot.isVisible());

    core->setDirty(false, true);
    EXPECT_FALSE(dot.isVisible());
}
} // namespace
