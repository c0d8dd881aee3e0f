/*
 * Checks a second-order filter section from two sides: the gain it reports for a frequency and the
 * samples it produces from blocks of 32. A table of designs goes through both, first against the
 * wanted gains, then against the gain measured on a sine. Separate tests cover near-unity designs,
 * analog designs with real and complex roots, and block processing against a scalar reference or
 * single-channel runs. Designs depend on the sample rate, so it is set first; histories are set
 * after a design and carry from block to block.
 */
#include "dsp/filters/BiquadSection.h"

#include "dsp/support/SectionResponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <string>

namespace
{
constexpr float sampleRate = 48000.0f;
constexpr float nyquist = sampleRate / 2.0f;
// Hz, used in place of 0 for the DC gain. Even a 20 Hz corner is 2000 times higher, so the
// response has settled at its DC value there.
constexpr float nearDc = 0.01f;

BiquadSection makeSection()
{
    // Setters such as setLowpass take Hz, so the rate must be in place before they are called. The
    // other members keep their defaults, and the stored-signs test relies on those: b0 = 1, other
    // coefficients and histories 0.
    BiquadSection section;
    section.sampleRate = sampleRate;
    return section;
}

// Amplitude ratio, not power: 6 dB gives about 1.995 and -12 dB about 0.251.
float dbToGain(float dB)
{
    return std::pow(10.0f, dB / 20.0f);
}

// Compared exactly, because the output must equal the input bit for bit; coefficients that almost
// cancel would not do.
void expectPassThrough(const BiquadSection& s)
{
    EXPECT_EQ(s.b0, 1.0f);
    EXPECT_EQ(s.b1, 0.0f);
    EXPECT_EQ(s.b2, 0.0f);
    EXPECT_EQ(s.a1, 0.0f);
    EXPECT_EQ(s.a2, 0.0f);
}

void expectSameCoefficients(const BiquadSection& a, const BiquadSection& b)
{
    EXPECT_EQ(a.b0, b.b0);
    EXPECT_EQ(a.b1, b.b1);
    EXPECT_EQ(a.b2, b.b2);
    EXPECT_EQ(a.a1, b.a1);
    EXPECT_EQ(a.a2, b.a2);
}

struct DesignCase
{
    std::string name;
    std::function<void(BiquadSection&)> design;
    float probeFrequency; ///< Hz, a third point besides DC and Nyquist
    float dcGain, probeGain, nyquistGain;
    // Absolute, on the linear gain: 2.0e-3 is about 0.02 dB at unity but about 0.07 dB at a gain
    // of 0.251.
    float tolerance;
};

class BiquadDesign : public ::testing::TestWithParam<DesignCase>
{
};

TEST_P(BiquadDesign, HasTheExpectedGains)
{
    const auto& c = GetParam();
    auto section = makeSection();
    c.design(section);

    EXPECT_NEAR(section.magnitudeAt(nearDc), c.dcGain, c.tolerance);
    EXPECT_NEAR(section.magnitudeAt(c.probeFrequency), c.probeGain, c.tolerance);
    EXPECT_NEAR(section.magnitudeAt(nyquist), c.nyquistGain, c.tolerance);
}

TEST_P(BiquadDesign, ProcessingMatchesTheReportedMagnitude)
{
    auto section = makeSection();
    GetParam().design(section);

    // The allowed error is absolute up to unity gain and relative above it: a gain of 0.5 gets
    // 0.003, a gain of 3 gets 0.009.
    for (float f : {101.3f, 1003.7f, 5011.1f, 15013.3f})
        EXPECT_NEAR(dsptest::measureSineGain(section, f, sampleRate), section.magnitudeAt(f),
                    3.0e-3f * std::max(1.0f, section.magnitudeAt(f)))
            << "at " << f << " Hz";
}

// Without prewarping the analog frequency lands slightly lower; the probes sit at low
// frequencies where that is negligible, or the gain is flat around them.
INSTANTIATE_TEST_SUITE_P(
    Designs, BiquadDesign,
    ::testing::Values(
        DesignCase{"Lowpass", [](auto& s) { s.setLowpass(1000.0f, 1.4142135f); }, 1000.0f, 1.0f,
                   0.7071f, 0.0f, 2.0e-3f},
        DesignCase{"Highpass", [](auto& s) { s.setHighpass(1000.0f, 1.4142135f); }, 1000.0f, 0.0f,
                   0.7071f, 1.0f, 2.0e-3f},
        DesignCase{"Bandpass", [](auto& s) { s.setBandpass(1000.0f, 0.5f); }, 1000.0f, 0.0f, 1.0f,
                   0.0f, 2.0e-3f},
        DesignCase{"PeakBoost", [](auto& s) { s.setPeak(6.0f, 1000.0f, 2.0f); }, 1000.0f, 1.0f,
                   dbToGain(6.0f), 1.0f, 2.0e-3f},
        DesignCase{"PeakCut", [](auto& s) { s.setPeak(-9.0f, 1000.0f, 1.0f); }, 1000.0f, 1.0f,
                   dbToGain(-9.0f), 1.0f, 2.0e-3f},
        DesignCase{"LowShelfBoost", [](auto& s) { s.setLowShelf(6.0f, 200.0f, 0.7f, 0.7f); },
                   12000.0f, dbToGain(6.0f), 1.0f, 1.0f, 2.0e-3f},
        DesignCase{"LowShelfCut", [](auto& s) { s.setLowShelf(-12.0f, 200.0f, 0.7f, 0.7f); },
                   12000.0f, dbToGain(-12.0f), 1.0f, 1.0f, 2.0e-3f},
        DesignCase{"HighShelfBoost", [](auto& s) { s.setHighShelf(6.0f, 2000.0f, 0.7f, 0.7f); },
                   10.0f, 1.0f, 1.0f, dbToGain(6.0f), 2.0e-3f},
        DesignCase{"HighShelfCut", [](auto& s) { s.setHighShelf(-12.0f, 2000.0f, 0.7f, 0.7f); },
                   10.0f, 1.0f, 1.0f, dbToGain(-12.0f), 2.0e-3f},
        DesignCase{"ShelfPairBoosts", [](auto& s) { s.setShelfPair(20.0f, 2.0f, 10000.0f, 3.0f); },
                   300.0f, 2.0f, 1.0f, 3.0f, 0.02f},
        DesignCase{"ShelfPairCuts", [](auto& s) { s.setShelfPair(20.0f, 0.5f, 10000.0f, 0.25f); },
                   300.0f, 0.5f, 1.0f, 0.25f, 0.02f},
        DesignCase{"PeakWithGain",
                   [](auto& s)
                   {
                       // The gain goes on after the design, which writes the coefficients anew. It
                       // shifts the whole curve: 6 dB at the centre becomes 0 dB, and 0 dB at both
                       // ends becomes -6 dB, a gain of about 0.501.
                       s.setPeak(6.0f, 1000.0f, 2.0f);
                       s.applyGainDb(-6.0f);
                   },
                   1000.0f, dbToGain(-6.0f), 1.0f, dbToGain(-6.0f), 2.0e-3f}),
    [](const auto& info) { return info.param.name; });

// Both ends are held to 1.0e-4, far tighter than the 0.02 of the shelf pairs in the table, whose
// middle gain of 1 is only approached between the two corners.
TEST(BiquadSection, ShelfPairHitsItsEndGainsExactly)
{
    auto section = makeSection();
    section.setShelfPair(100.0f, 2.0f, 5000.0f, 0.5f);

    EXPECT_NEAR(section.magnitudeAt(nearDc), 2.0f, 1.0e-4f);
    EXPECT_NEAR(section.magnitudeAt(nyquist), 0.5f, 1.0e-4f);
}

TEST(BiquadSection, DesignsBelowTheirThresholdArePassThroughAndKeepTheHistories)
{
    // Each design is just off unity. The peak and shelf gains are in dB, where 0.005 means a
    // factor of about 1.0006; the shelf pair takes linear gains, here 0.5 % away from 1.
    const std::function<void(BiquadSection&)> designs[] = {
        [](auto& s) { s.setPeak(0.005f, 1000.0f, 1.0f); },
        [](auto& s) { s.setPeak(-0.005f, 1000.0f, 1.0f); },
        [](auto& s) { s.setLowShelf(0.005f, 1000.0f, 1.0f, 1.0f); },
        [](auto& s) { s.setHighShelf(-0.005f, 1000.0f, 1.0f, 1.0f); },
        [](auto& s) { s.setShelfPair(100.0f, 1.005f, 5000.0f, 0.995f); },
    };

    for (const auto& design : designs)
    {
        auto section = makeSection();
        // Puts other coefficients in place first, so the pass-through found below must have been
        // written by the design and cannot be the default state.
        section.setLowpass(500.0f, 1.0f);
        // Four different values, so that a cleared, shifted or swapped history shows up.
        section.x1 = 0.1f;
        section.x2 = 0.2f;
        section.y1 = 0.3f;
        section.y2 = 0.4f;

        design(section);

        expectPassThrough(section);
        EXPECT_EQ(section.x1, 0.1f);
        EXPECT_EQ(section.x2, 0.2f);
        EXPECT_EQ(section.y1, 0.3f);
        EXPECT_EQ(section.y2, 0.4f);
    }
}

TEST(BiquadSection, MatchedDesignWithComplexRootsIsTheBilinearDesign)
{
    const double w = 6283.1855;
    auto matched = makeSection();
    auto plain = makeSection();

    // With a1 = w / 0.707 the discriminant a1^2 - 4 a2 a0 is about (2 - 4) w^2, which is negative,
    // so the poles are complex. The match is exact, not within a tolerance.
    matched.setAnalogMatched(0.0, 0.0, w * w, 1.0, w / 0.707, w * w);
    plain.setAnalog(0.0, 0.0, w * w, 1.0, w / 0.707, w * w);

    expectSameCoefficients(matched, plain);
}

TEST(BiquadSection, MatchedDesignWithRealRootsKeepsTheAnalogEndGains)
{
    // (s + 100)(s + 1000) / ((s + 200)(s + 5000)): DC gain 0.1, high-frequency gain 1; and a
    // numerator without s^2 term: 2000 (s + 50) / ((s + 200)(s + 5000)).
    struct Case
    {
        // Highest power of s first, numerator before denominator, as setAnalogMatched takes them.
        double b2, b1, b0, a2, a1, a0;
    };

    for (const auto& c : {Case{1.0, 1100.0, 100000.0, 1.0, 5200.0, 1000000.0},
                          Case{0.0, 2000.0, 100000.0, 1.0, 5200.0, 1000000.0}})
    {
        auto section = makeSection();
        section.setAnalogMatched(c.b2, c.b1, c.b0, c.a2, c.a1, c.a0);

        // Nyquist in rad/s: 2 pi times half the sample rate, about 150796.
        const auto omega = 3.141592653589793 * sampleRate;
        const std::complex<double> s(0.0, omega);
        const auto analogNyquist =
            std::abs((c.b2 * s * s + c.b1 * s + c.b0) / (c.a2 * s * s + c.a1 * s + c.a0));

        // The Nyquist tolerance is relative because the second case has a gain of only about 0.013
        // there; an absolute 1.0e-2 would nearly accept 0, which is what a plain bilinear
        // transform gives for a numerator without s^2 term.
        EXPECT_NEAR(section.magnitudeAt(nearDc), c.b0 / c.a0, 1.0e-4);
        EXPECT_NEAR(section.magnitudeAt(nyquist), analogNyquist, 1.0e-2 * analogNyquist);
    }
}

TEST(BiquadSection, FirstOrderProductMultipliesTheTwoResponses)
{
    auto section = makeSection();
    // Each factor is given as numerator s and constant, then denominator s and constant: (s + 500)
    // / (s + 2000) times 3000 / (s + 3000).
    section.setFirstOrderProduct(1.0, 500.0, 1.0, 2000.0, 0.0, 3000.0, 1.0, 3000.0);

    // DC: 0.25 x 1; the second factor is a lowpass, so the product falls towards Nyquist.
    EXPECT_NEAR(section.magnitudeAt(nearDc), 0.25f, 1.0e-4f);
    EXPECT_LT(section.magnitudeAt(nyquist), 0.1f);
    EXPECT_NEAR(dsptest::measureSineGain(section, 2003.1f, sampleRate),
                section.magnitudeAt(2003.1f), 2.0e-3f);
}

TEST(BiquadSection, BlocksFollowTheDifferenceEquationAcrossBlockEdges)
{
    // The block loop forms its feed-forward sums ahead of the feedback and runs the feedback
    // four samples per step; each output must still be b0 x + b1 x1 + b2 x2 + a1 y1 + a2 y2 of
    // the running histories within float rounding, the first two samples of a block included.
    auto section = makeSection();
    section.setPeak(6.0f, 1000.0f, 2.0f);
    section.x1 = 0.3f;
    section.x2 = -0.4f;
    section.y1 = -0.2f;
    section.y2 = 0.1f;
    // Reference histories, taken over once and then advanced only by the loop below, so an error
    // in the section's own histories adds up over the four blocks instead of being hidden.
    float x1 = section.x1, x2 = section.x2, y1 = section.y1, y2 = section.y2;

    // A fixed seed repeats the same samples on every run, so a failure can be reproduced.
    std::minstd_rand random(5);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);

    for (int block = 0; block < 4; ++block)
    {
        alignas(16) float data[32];
        for (auto& x : data)
            x = uniform(random);

        // Must be worked out before processBlock, which overwrites data with the output.
        float expected[32];
        for (int i = 0; i < 32; ++i)
        {
            expected[i] = section.b0 * data[i] + section.b1 * x1 + section.b2 * x2 +
                          section.a1 * y1 + section.a2 * y2;
            // The older history is moved first; the other way round both would hold the newest
            // sample.
            x2 = x1;
            x1 = data[i];
            y2 = y1;
            y1 = expected[i];
        }

        section.processBlock(data);

        const auto rounding = [](float value) { return 1.0e-5f * std::max(1.0f, std::abs(value)); };
        // ASSERT stops at the first wrong sample, since feedback would carry the error into those
        // after it.
        for (int i = 0; i < 32; ++i)
            ASSERT_NEAR(data[i], expected[i], rounding(expected[i]))
                << "block " << block << ", sample " << i;
        // The input histories are plain copies of the last two input samples and must match
        // exactly, although the block was overwritten in place. The output histories carry
        // rounding from the feedback.
        EXPECT_EQ(section.x1, x1);
        EXPECT_EQ(section.x2, x2);
        EXPECT_NEAR(section.y1, y1, rounding(y1));
        EXPECT_NEAR(section.y2, y2, rounding(y2));
    }
}

TEST(BiquadSection, TwoBlocksAtOnceGiveWhatEachGivesAlone)
{
    // Two channels with different designs and histories, one in place and one into another
    // block: the pair's outputs and histories are those of two single runs, bit for bit.
    BiquadSection pair[2], alone[2];
    pair[0] = makeSection();
    pair[0].setPeak(6.0f, 1000.0f, 2.0f);
    pair[1] = makeSection();
    pair[1].setLowShelf(-4.0f, 300.0f, 0.7f, 0.7f);
    pair[0].x1 = 0.3f;
    pair[0].y2 = -0.2f;
    pair[1].x2 = 0.5f;
    pair[1].y1 = 0.1f;
    // Copied once designs and histories are set, so both runs start from the same state.
    alone[0] = pair[0];
    alone[1] = pair[1];

    std::minstd_rand random(6);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int block = 0; block < 3; ++block)
    {
        alignas(16) float first[32], second[32], secondOut[32];
        for (int i = 0; i < 32; ++i)
        {
            first[i] = uniform(random);
            second[i] = uniform(random);
        }
        alignas(16) float firstAlone[32], secondAlone[32];
        // The pair call below works in place on first, so the single run needs its own copy of the
        // input.
        std::copy(first, first + 32, firstAlone);
        alone[0].processBlock(firstAlone);
        alone[1].processBlockTo(secondAlone, second);

        // Each channel is given as section, output, input; the first one passes the same block for
        // both.
        BiquadSection::processTwoBlocksTo(pair[0], first, first, pair[1], secondOut, second);

        for (int i = 0; i < 32; ++i)
        {
            ASSERT_EQ(first[i], firstAlone[i]) << block << " " << i;
            ASSERT_EQ(secondOut[i], secondAlone[i]) << block << " " << i;
        }
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_EQ(pair[c].x1, alone[c].x1);
            EXPECT_EQ(pair[c].x2, alone[c].x2);
            EXPECT_EQ(pair[c].y1, alone[c].y1);
            EXPECT_EQ(pair[c].y2, alone[c].y2);
        }
    }
}

TEST(BiquadSection, FeedbackIsAddedWithItsStoredSigns)
{
    auto section = makeSection();
    section.a1 = 0.5f;
    section.a2 = 0.25f;

    alignas(16) float data[32] = {1.0f};
    // An impulse through y = x + 0.5 y1 + 0.25 y2 gives 1, 0.5, then 0.25 + 0.25 = 0.5. Subtracted
    // feedback would turn the second sample into -0.5. The values are exact in binary, so
    // EXPECT_EQ is enough.
    section.processBlock(data);

    EXPECT_EQ(data[0], 1.0f);
    EXPECT_EQ(data[1], 0.5f);
    EXPECT_EQ(data[2], 0.5f * 0.5f + 0.25f);
}
} // namespace
