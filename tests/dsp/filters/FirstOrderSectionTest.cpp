/*
 * Checks a first-order filter section: the gains its designs give at DC and Nyquist, the agreement
 * of reported and measured gain, and its block processing. Expected values come from fixed gains,
 * from the analog transfer function or from a scalar loop over the same histories. Running in
 * place, into another block or as one of a pair must give identical samples. As designs depend on
 * the sample rate, it is set before them.
 */
#include "dsp/filters/FirstOrderSection.h"

#include "dsp/support/SectionResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

namespace
{
constexpr float sampleRate = 44100.0f;
constexpr float nyquist = sampleRate / 2.0f;
constexpr float nearDc = 0.01f;

FirstOrderSection makeSection()
{
    // The rate has to be known before a setter that takes Hz is called. Default histories are
    // zero, as the impulse test expects.
    FirstOrderSection section;
    section.sampleRate = sampleRate;
    return section;
}

// Analog |H(j w)| of (numS s + num0) / (denS s + den0).
double analogMagnitude(double numS, double num0, double denS, double den0, double f)
{
    // The analog formulas take rad/s, so f in Hz is converted. At s = j w the s term is imaginary
    // and the constant real, hence the sum of squares above and below.
    const auto w = 2.0 * 3.141592653589793 * f;
    return std::sqrt((numS * numS * w * w + num0 * num0) / (denS * denS * w * w + den0 * den0));
}

struct DesignCase
{
    std::string name;
    std::function<void(FirstOrderSection&)> design;
    float dcGain;
    float nyquistGain;
    // Absolute and shared by both ends: 0.02 on a shelf gain of 4 is 0.5 %, on 0.25 it is 8 %.
    float tolerance;
};

class FirstOrderDesign : public ::testing::TestWithParam<DesignCase>
{
};

TEST_P(FirstOrderDesign, HasTheExpectedGainsAtDcAndNyquist)
{
    auto section = makeSection();
    GetParam().design(section);

    EXPECT_NEAR(section.magnitudeAt(nearDc), GetParam().dcGain, GetParam().tolerance);
    EXPECT_NEAR(section.magnitudeAt(nyquist), GetParam().nyquistGain, GetParam().tolerance);
}

TEST_P(FirstOrderDesign, ProcessingMatchesTheReportedMagnitude)
{
    auto section = makeSection();
    GetParam().design(section);

    // One frequency well below, one near and one well above the 1000 Hz corners of the table.
    for (float f : {200.0f, 2000.0f, 12000.0f})
        EXPECT_NEAR(dsptest::measureSineGain(section, f, sampleRate), section.magnitudeAt(f),
                    2.0e-3f)
            << "at " << f << " Hz";
}

// About 0.045, the gain of a 1000 Hz analog lowpass at 22050 Hz. The plain lowpass in the table
// reaches 0 there, so this value tells the matched design from it.
const double matchedLowpassNyquist =
    analogMagnitude(0.0, 6.283 * 1000.0, 1.0, 6.283 * 1000.0, nyquist);

INSTANTIATE_TEST_SUITE_P(
    Designs, FirstOrderDesign,
    ::testing::Values(
        DesignCase{"Lowpass", [](auto& s) { s.setLowpass(1000.0f); }, 1.0f, 0.0f, 1.0e-5f},
        DesignCase{"Highpass", [](auto& s) { s.setHighpass(1000.0f); }, 0.0f, 1.0f, 1.0e-5f},
        DesignCase{"LowpassMatched", [](auto& s) { s.setLowpassMatched(1000.0f); }, 1.0f,
                   static_cast<float>(matchedLowpassNyquist), 1.0e-5f},
        DesignCase{"HighShelfCut", [](auto& s) { s.setHighShelf(1000.0f, 0.5f); }, 1.0f, 0.5f,
                   0.01f},
        DesignCase{"HighShelfBoost", [](auto& s) { s.setHighShelf(1000.0f, 2.0f); }, 1.0f, 2.0f,
                   0.01f},
        DesignCase{"LowShelfBoost", [](auto& s) { s.setLowShelf(1000.0f, 4.0f); }, 4.0f, 1.0f,
                   0.02f},
        DesignCase{"LowShelfCut", [](auto& s) { s.setLowShelf(1000.0f, 0.25f); }, 0.25f, 1.0f,
                   0.02f},
        DesignCase{"MatchedHighpass", [](auto& s) { s.setAnalogMatched(1.0, 0.0, 1.0, 6283.0); },
                   0.0f, 1.0f, 0.02f}),
    [](const auto& info) { return info.param.name; });

TEST(FirstOrderSection, MatchedDesignKeepsTheAnalogGainAtNyquist)
{
    // Zero below the pole and zero above it take different branches of the pole correction.
    for (const auto& [numS, num0, denS, den0] :
         {std::tuple{1.0, 300.0, 1.0, 3000.0}, std::tuple{1.0, 3000.0, 1.0, 300.0},
          std::tuple{2.0, 500.0, 1.0, 1000.0}})
    {
        auto section = makeSection();
        section.setAnalogMatched(numS, num0, denS, den0);

        const auto atNyquist = analogMagnitude(numS, num0, denS, den0, nyquist);
        // Both tolerances are relative, as the gains differ widely: at DC the three cases give 300
        // / 3000 = 0.1, 3000 / 300 = 10 and 500 / 1000 = 0.5.
        EXPECT_NEAR(section.magnitudeAt(nyquist), atNyquist, 1.0e-4 * atNyquist);
        EXPECT_NEAR(section.magnitudeAt(nearDc), num0 / den0, 1.0e-3 * num0 / den0);
    }
}

TEST(FirstOrderSection, ShelfWithinOnePercentOfUnityIsPassThroughAndKeepsTheHistories)
{
    for (const auto& design :
         {std::function<void(FirstOrderSection&)>([](auto& s) { s.setHighShelf(1000.0f, 1.005f); }),
          std::function<void(FirstOrderSection&)>([](auto& s) { s.setLowShelf(1000.0f, 0.995f); })})
    {
        auto section = makeSection();
        // Leaves lowpass coefficients behind, so the pass-through checked below has to come from
        // the shelf design itself.
        section.setLowpass(500.0f);
        section.x1 = 0.25f;
        section.y1 = -0.5f;

        design(section);

        EXPECT_EQ(section.b0, 1.0f);
        EXPECT_EQ(section.b1, 0.0f);
        EXPECT_EQ(section.a1, 0.0f);
        EXPECT_EQ(section.x1, 0.25f);
        EXPECT_EQ(section.y1, -0.5f);
    }
}

TEST(FirstOrderSection, FeedbackIsAddedWithItsStoredSign)
{
    auto section = makeSection();
    section.b0 = 1.0f;
    section.b1 = 0.0f;
    section.a1 = 0.5f;

    // A unit impulse: the elements after the first are zero-initialised.
    alignas(16) float data[32] = {1.0f};
    section.processBlock(data);

    EXPECT_EQ(data[0], 1.0f);
    EXPECT_EQ(data[1], 0.5f);
    EXPECT_EQ(data[2], 0.25f);
    EXPECT_EQ(section.x1, 0.0f);
    // The output halves with each sample, so the last of the 32, index 31, is 0.5^31, and that is
    // what the next block's feedback starts from. x1 is 0 because the last input was.
    EXPECT_FLOAT_EQ(section.y1, std::pow(0.5f, 31.0f));
}

TEST(FirstOrderSection, BlocksFollowTheDifferenceEquationAcrossBlockEdges)
{
    // The block loop forms its feed-forward sums ahead of the feedback; each output must still
    // be b0 x + b1 x1 + a1 y1 of the running histories, the first samples of a block included.
    auto section = makeSection();
    section.setHighShelf(3000.0f, 2.0f);
    section.x1 = 0.3f;
    section.y1 = -0.2f;
    // The reference keeps its own histories across the blocks and is not set back to the
    // section's, so drift between the two would show.
    float x1 = section.x1, y1 = section.y1;

    std::minstd_rand random(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);

    for (int block = 0; block < 4; ++block)
    {
        alignas(16) float data[32];
        for (auto& x : data)
            x = uniform(random);

        // Filled before the section runs, because processBlock replaces the input in data.
        float expected[32];
        for (int i = 0; i < 32; ++i)
        {
            expected[i] = section.b0 * data[i] + section.b1 * x1 + section.a1 * y1;
            x1 = data[i];
            y1 = expected[i];
        }

        section.processBlock(data);

        // Absolute, unlike in a relative check: with inputs within -1 to 1 and a shelf gain of 2
        // the outputs stay small.
        for (int i = 0; i < 32; ++i)
            ASSERT_NEAR(data[i], expected[i], 1.0e-6f) << "block " << block << ", sample " << i;
        // x1 is a copy of the last input sample, hence exact; y1 comes out of the feedback and may
        // differ by rounding.
        EXPECT_EQ(section.x1, x1);
        EXPECT_NEAR(section.y1, y1, 1.0e-6f);
    }
}

TEST(FirstOrderSection, ProcessBlockToLeavesTheInputAndMatchesInPlace)
{
    auto inPlace = makeSection();
    inPlace.setLowpass(3000.0f);
    // Copied after the design, so both sections have the same coefficients and histories.
    auto outOfPlace = inPlace;

    alignas(16) float in[32], out[32], data[32];
    for (int i = 0; i < 32; ++i)
        in[i] = data[i] = std::sin(0.3f * static_cast<float>(i));

    inPlace.processBlock(data);
    outOfPlace.processBlockTo(out, in);

    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ(out[i], data[i]);
        // The sine is computed again from the same expression, so a write into the input block
        // would be noticed.
        EXPECT_EQ(in[i], std::sin(0.3f * static_cast<float>(i)));
    }
}
TEST(FirstOrderSection, TwoBlocksAtOnceGiveWhatEachGivesAlone)
{
    // Different designs and histories, one channel in place: bit for bit two single runs; a
    // pass-through section in the pair still passes its samples.
    FirstOrderSection pair[2];
    pair[0] = makeSection();
    pair[0].setHighShelf(3000.0f, 2.0f);
    pair[0].x1 = 0.3f;
    pair[1] = makeSection();
    pair[1].setLowpass(500.0f);
    pair[1].y1 = -0.2f;

    // The second pass goes on with the histories the first one left in the pair, so it starts from
    // a running state.
    for (bool secondPassThrough : {false, true})
    {
        if (secondPassThrough)
            pair[1].setPassThrough();
        // Copied anew in each pass, after the possible switch to pass-through, so the single runs
        // start exactly where the pair does.
        FirstOrderSection alone[2] = {pair[0], pair[1]};

        alignas(16) float first[32], second[32], secondOut[32], firstAlone[32], secondAlone[32];
        for (int i = 0; i < 32; ++i)
        {
            first[i] = firstAlone[i] = std::sin(0.3f * static_cast<float>(i));
            second[i] = std::cos(0.7f * static_cast<float>(i));
        }
        alone[0].processBlock(firstAlone);
        alone[1].processBlockTo(secondAlone, second);
        // Section, output, input for each channel; the first works in place, which is why
        // firstAlone holds its own copy of the input.
        FirstOrderSection::processTwoBlocksTo(pair[0], first, first, pair[1], secondOut, second);

        for (int i = 0; i < 32; ++i)
        {
            EXPECT_EQ(first[i], firstAlone[i]);
            EXPECT_EQ(secondOut[i], secondAlone[i]);
        }
        // Equal samples are not enough: a wrong history would only be heard from the next block
        // on.
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ(pair[c].x1, alone[c].x1);
            EXPECT_EQ(pair[c].y1, alone[c].y1);
        }
    }
}

} // namespace
