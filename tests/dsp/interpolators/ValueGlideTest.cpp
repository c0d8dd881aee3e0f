/*
 * Checks how a glide walks from its current value to its target. The tests set the fields directly
 * and call step() until gliding drops, counting the calls. The glide must land on the target
 * exactly and then stay there.
 */
#include "dsp/interpolators/ValueGlide.h"

#include <gtest/gtest.h>

namespace
{
struct GlideCase
{
    const char* name;
    int multiplicative, coarse;
    float from, to;
    // Includes the step that lands, so a glide that starts on its target still takes one.
    int expectedSteps;
};

class ValueGlideStepsTest : public testing::TestWithParam<GlideCase>
{
};
} // namespace

// The coarse glide covers 0.035 in four steps while the fine one needs three for 0.0025, so mixing
// up the two modes changes the count.
INSTANTIATE_TEST_SUITE_P(Glides, ValueGlideStepsTest,
                         testing::Values(GlideCase{"multiplicativeUp", 1, 0, 1.0f, 1.01f, 2},
                                         GlideCase{"multiplicativeDown", 1, 0, 1.0f, 0.99f, 3},
                                         GlideCase{"fineUp", 0, 0, 0.0f, 0.0025f, 3},
                                         GlideCase{"fineDown", 0, 0, 0.5f, 0.4975f, 3},
                                         GlideCase{"coarseUp", 0, 1, 0.0f, 0.035f, 4},
                                         GlideCase{"alreadyThere", 0, 0, 0.3f, 0.3f, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(ValueGlideStepsTest, EndsExactlyOnTheTarget)
{
    const GlideCase& c = GetParam();
    ValueGlide glide;
    glide.multiplicative = c.multiplicative;
    glide.coarse = c.coarse;
    glide.current = c.from;
    glide.target = c.to;
    glide.gliding = true;

    int steps = 0;
    // The limit turns a glide that never arrives into a failed count instead of an endless loop.
    while (glide.gliding && steps < 1000)
    {
        // The arriving step returns true as well; only the call after it returns false.
        EXPECT_TRUE(glide.step());
        ++steps;
    }

    EXPECT_EQ(steps, c.expectedSteps);
    EXPECT_EQ(glide.current, c.to);
    EXPECT_FALSE(glide.step());
    EXPECT_EQ(glide.current, c.to);
}

TEST(ValueGlideTest, DoesNothingUnlessGliding)
{
    // Only the two values are set, so this also relies on a new glide not being under way.
    ValueGlide glide;
    glide.current = 0.2f;
    glide.target = 0.9f;

    EXPECT_FALSE(glide.step());
    EXPECT_EQ(glide.current, 0.2f);
}
