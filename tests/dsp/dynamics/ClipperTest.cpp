/*
 * Checks a clipper that maps samples in place through one of several curves: a hard limit,
 * quadratic and sine knees, the excess over a threshold, and the gain belonging to the quadratic
 * knee. A shape is set once and then applied to single samples or whole buffers. A parameter table
 * pins exact points of each curve, while sweeps check general properties such as continuity, slope
 * and bounds. The remaining tests relate the processing variants to each other: removed part,
 * measured removal and block against scalar results.
 */
#include "dsp/dynamics/Clipper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The fields stand in the order in which makeClipper passes them to setShape.
struct Shape
{
    int type;
    float upperCeiling, lowerCeiling, upperKneeStart, lowerKneeStart;
};

// The echo's record-path shape: upper knee 0.5 to 1.2 (ceiling 0.85), lower -0.35 to -1.25.
constexpr Shape echoShape{Clipper::quadraticKnee, 0.85f, -0.8f, 0.5f, -0.35f};
constexpr Shape hardShape{Clipper::hardClip, 0.7f, -0.5f, 0.0f, 0.0f};
// A sine knee follows start + h * sin((x - start) / h) with h = ceiling - start. With h = 0.5 the
// input 0.5 + 0.5 * pi / 6 gives 0.5 + 0.5 * 0.5 = 0.75.
constexpr Shape sineShape{Clipper::sineKnee, 1.0f, -1.0f, 0.5f, -0.5f};
// Here the upper ceiling acts as the threshold. Inside the knee the output is (x - 0.5)^2 / 2, so
// an input of 1.0 gives 0.125; from 1.5 on it is x - 1. Negative input gives 0.
constexpr Shape excessShape{Clipper::thresholdExcessKnee, 1.0f, 0.0f, 0.5f, 0.0f};
// The same limits as echoShape, which lets a test multiply this gain by the input and compare it
// with the kneed output.
constexpr Shape gainShape{Clipper::quadraticKneeGain, 0.85f, -0.8f, 0.5f, -0.35f};

Clipper makeClipper(const Shape& s)
{
    Clipper clipper;
    clipper.setShape(s.type, s.upperCeiling, s.lowerCeiling, s.upperKneeStart, s.lowerKneeStart);
    return clipper;
}

// The one-sample call works on the local copy of x, so the caller's value stays as it was.
float shaped(const Clipper& clipper, float x)
{
    clipper.process(&x, 1);
    return x;
}

struct TransferCase
{
    const char* name;
    Shape shape;
    float input, output;
};

class ClipperTransferTest : public testing::TestWithParam<TransferCase>
{
};

// A sine knee meets its ceiling a quarter period after its start, at start + h * pi / 2.
constexpr float halfPi = 1.5707964f;
} // namespace

// The quadratic knee ends at 2 * ceiling - start. For the upper side at 0.85 this gives 0.85 -
// 0.35^2 / (4 * 0.35) = 0.7625, for the lower side at -0.8 it gives -0.8 + 0.1125 = -0.6875. The
// gain rows are output over input: 0.85 / 2.0 = 0.425 and -0.8 / -3.2 = 0.25. The case names
// become part of the test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Transfer, ClipperTransferTest,
    testing::Values(TransferCase{"hardInside", hardShape, 0.3f, 0.3f},
                    TransferCase{"hardAtCeiling", hardShape, 0.7f, 0.7f},
                    TransferCase{"hardAbove", hardShape, 0.8f, 0.7f},
                    TransferCase{"hardBelow", hardShape, -0.6f, -0.5f},
                    TransferCase{"quadraticInside", echoShape, 0.4f, 0.4f},
                    TransferCase{"quadraticAtUpperKneeStart", echoShape, 0.5f, 0.5f},
                    // x - (x - us)^2 / (4 (uc - us)) inside the knee
                    TransferCase{"quadraticUpperKnee", echoShape, 0.85f, 0.7625f},
                    TransferCase{"quadraticAtUpperKneeEnd", echoShape, 1.2f, 0.85f},
                    TransferCase{"quadraticAbove", echoShape, 3.0f, 0.85f},
                    TransferCase{"quadraticAtLowerKneeStart", echoShape, -0.35f, -0.35f},
                    TransferCase{"quadraticLowerKnee", echoShape, -0.8f, -0.6875f},
                    TransferCase{"quadraticAtLowerKneeEnd", echoShape, -1.25f, -0.8f},
                    TransferCase{"quadraticBelow", echoShape, -3.0f, -0.8f},
                    TransferCase{"sineAtKneeStart", sineShape, 0.5f, 0.5f},
                    TransferCase{"sineKnee", sineShape, 0.5f + 0.5f * 0.52359878f, 0.75f},
                    TransferCase{"sineAtKneeEnd", sineShape, 0.5f + 0.5f * halfPi, 1.0f},
                    TransferCase{"sineBelow", sineShape, -0.5f - 0.5f * 0.52359878f, -0.75f},
                    TransferCase{"sineFarBelow", sineShape, -5.0f, -1.0f},
                    TransferCase{"excessBelowKnee", excessShape, 0.3f, 0.0f},
                    TransferCase{"excessAtKneeStart", excessShape, 0.5f, 0.0f},
                    TransferCase{"excessAtThreshold", excessShape, 1.0f, 0.125f},
                    TransferCase{"excessAtKneeEnd", excessShape, 1.5f, 0.5f},
                    TransferCase{"excessAbove", excessShape, 2.5f, 1.5f},
                    TransferCase{"excessNegative", excessShape, -2.0f, 0.0f},
                    TransferCase{"gainInside", gainShape, 0.4f, 1.0f},
                    TransferCase{"gainUpperKnee", gainShape, 0.85f, 0.7625f / 0.85f},
                    TransferCase{"gainAbove", gainShape, 2.0f, 0.425f},
                    TransferCase{"gainBelow", gainShape, -3.2f, 0.25f},
                    TransferCase{"unknownTypePasses", Shape{9, 0.1f, -0.1f, 0.0f, 0.0f}, 5.0f,
                                 5.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(ClipperTransferTest, MapsInputToOutput)
{
    const TransferCase& c = GetParam();
    const Clipper clipper = makeClipper(c.shape);

    EXPECT_NEAR(shaped(clipper, c.input), c.output, 1.0e-6f);
}

TEST(ClipperTest, CurvesAreMonotonicContinuousAndBounded)
{
    // The gain shape is left out because its output falls as the input grows beyond the knee.
    const Shape shapes[] = {echoShape, hardShape, sineShape, excessShape};

    for (const Shape& s : shapes)
    {
        const Clipper clipper = makeClipper(s);
        const bool oneSided = s.type == Clipper::thresholdExcessKnee;
        const float lowest = oneSided ? 0.0f : s.lowerCeiling;
        // The excess keeps growing with the input, so its upper bound is just a number far beyond
        // the sweep.
        const float highest = oneSided ? 1.0e9f : s.upperCeiling;
        float previous = shaped(clipper, -4.0f);

        for (float x = -4.0f; x <= 4.0f; x += 0.001f)
        {
            const float y = shaped(clipper, x);
            ASSERT_GE(y, previous - 1.0e-6f) << "type " << s.type << " at " << x;
            // No curve here is steeper than the straight line, so a step of 0.001 may raise the
            // output by that much, plus a little for rounding.
            ASSERT_LE(y - previous, 0.0011f) << "type " << s.type << " jumps at " << x;
            ASSERT_GE(y, lowest - 1.0e-6f) << "type " << s.type << " at " << x;
            ASSERT_LE(y, highest + 1.0e-6f) << "type " << s.type << " at " << x;
            previous = y;
        }
    }
}

TEST(ClipperTest, KneesLeaveTheLineWithSlopeOne)
{
    const Clipper quadratic = makeClipper(echoShape);
    const Clipper sine = makeClipper(sineShape);
    constexpr float h = 1.0e-3f;

    for (const auto& [clipper, kneeStart] :
         {std::pair{&quadratic, 0.5f}, {&quadratic, -0.35f}, {&sine, 0.5f}, {&sine, -0.5f}})
    {
        // The step points into the knee on either side. At a knee start the output equals the
        // input, so the start itself serves as the first point of the difference; the quadratic's
        // slope has dropped by only about 0.0007 after h.
        const float outward = kneeStart > 0.0f ? h : -h;
        const float slope = (shaped(*clipper, kneeStart + outward) - kneeStart) / outward;
        EXPECT_NEAR(slope, 1.0f, 2.0e-3f) << kneeStart;
    }
}

TEST(ClipperTest, GainOfTheKneeTimesTheInputIsTheKneedOutput)
{
    const Clipper kneed = makeClipper(echoShape);
    const Clipper gain = makeClipper(gainShape);

    for (float x = -3.0f; x <= 3.0f; x += 0.01f)
    {
        const float g = shaped(gain, x);
        EXPECT_GT(g, 0.0f) << x;
        EXPECT_LE(g, 1.0f) << x;
        EXPECT_NEAR(g * x, shaped(kneed, x), 1.0e-6f) << x;
    }
}

TEST(ClipperTest, ThresholdExcessIsContinuousAtTheKneeEnd)
{
    const Clipper clipper = makeClipper(excessShape);
    // The knee formula gives (1.5 - 0.5)^2 / 2 = 0.5 here and the straight part 1.5 - 1 = 0.5.
    // Both have slope 1, so 1e-4 to either side changes the result by about 1e-4.
    const float kneeEnd = 2.0f * 1.0f - 0.5f;

    EXPECT_FLOAT_EQ(clipper.thresholdExcess(kneeEnd), 0.5f);
    EXPECT_NEAR(clipper.thresholdExcess(kneeEnd + 1.0e-4f), 0.5f, 2.0e-4f);
    EXPECT_NEAR(clipper.thresholdExcess(kneeEnd - 1.0e-4f), 0.5f, 2.0e-4f);
}

TEST(ClipperTest, QuadraticPartIsWhatTheKneeTakesAway)
{
    std::vector<float> samples{0.4f, 0.85f, 2.0f, -3.0f};
    // The buffer receives output minus input, which is what has to be added to the signal to get
    // the kneed one: 2.0 becomes 0.85 - 2.0 = -1.15.
    makeClipper(echoShape).processQuadratic(samples.data(), (int)samples.size());
    EXPECT_NEAR(samples[0], 0.0f, 1e-7f);
    EXPECT_NEAR(samples[1], 0.7625f - 0.85f, 1e-6f);
    EXPECT_NEAR(samples[2], 0.85f - 2.0f, 1e-6f);
    EXPECT_NEAR(samples[3], -0.8f + 3.0f, 1e-6f);

    std::vector<float> unchanged{0.4f, 2.0f, -3.0f};
    // A sine shape has no quadratic part, and the samples are left as they are.
    makeClipper(sineShape).processQuadratic(unchanged.data(), (int)unchanged.size());
    EXPECT_EQ(unchanged, (std::vector<float>{0.4f, 2.0f, -3.0f}));
}

TEST(ClipperTest, MeasuredProcessingSumsWhatWasRemoved)
{
    std::vector<float> samples{2.0f, 0.4f, -3.0f};
    // The sum takes absolute differences: 2.0 to 0.85 counts 1.15 and -3.0 to -0.8 counts 2.2,
    // where signed values would partly cancel.
    const float removed = makeClipper(echoShape).processMeasured(samples.data(), 3);
    EXPECT_NEAR(removed, 1.15f + 0.0f + 2.2f, 1e-5f);
    EXPECT_NEAR(samples[0], 0.85f, 1e-6f);
    EXPECT_NEAR(samples[2], -0.8f, 1e-6f);

    std::vector<float> gains{2.0f, 0.4f};
    const float gainRemoved = makeClipper(gainShape).processMeasured(gains.data(), 2);
    // For the gain curve the difference is between the input and the gain that replaces it, so 0.4
    // turning into 1.0 counts 0.6.
    EXPECT_NEAR(gainRemoved, (2.0f - 0.425f) + (1.0f - 0.4f), 1e-5f);
}

// Blocks run four samples at a time: they give what one sample at a time gives, and both follow
// the exact sine knee, for asymmetric sides, any count and the knee ends themselves.
TEST(ClipperTest, SineKneeBlocksFollowTheExactCurve)
{
    // The upper knee starts at 0 with height 2 and ends near 3.14; the lower one starts at -0.2
    // with depth 1.7 and ends near -2.87. The sweep from -4 to 4 passes both ends.
    constexpr Shape asymmetric{Clipper::sineKnee, 2.0f, -1.9f, 0.0f, -0.2f};
    const Clipper clipper = makeClipper(asymmetric);
    const auto exact = [](float x)
    {
        if (x > 0.0f)
            return x < 2.0f * 1.5707964f ? 2.0f * std::sin(x / 2.0f) : 2.0f;
        if (x < -0.2f)
            return x > -0.2f - 1.7f * 1.5707964f ? -0.2f - 1.7f * std::sin((x + 0.2f) / -1.7f)
                                                : -1.9f;
        return x;
    };

    std::vector<float> inputs;
    for (float x = -4.0f; x <= 4.0f; x += 0.0137f)
        inputs.push_back(x);
    inputs.insert(inputs.end(), {clipper.upperKneeEnd, clipper.lowerKneeEnd, 0.0f, -0.2f});
    // That makes 589 values: 147 groups of four and one left over.
    inputs.push_back(7.0f); // an odd count leaves a remainder for the scalar path

    auto block = inputs;
    clipper.process(block.data(), (int)block.size());

    for (size_t i = 0; i < inputs.size(); ++i)
    {
        SCOPED_TRACE(inputs[i]);
        // Exact equality, so the result for a sample cannot depend on whether it falls into a
        // group of four or the remainder.
        EXPECT_EQ(block[i], clipper.sineKneeValue(inputs[i]));
        EXPECT_NEAR(block[i], exact(inputs[i]), 5.0e-7f);
    }
    EXPECT_EQ(shaped(clipper, clipper.upperKneeEnd), 2.0f);
    EXPECT_EQ(shaped(clipper, clipper.lowerKneeEnd), -1.9f);
}
