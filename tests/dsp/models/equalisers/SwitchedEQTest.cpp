/*
 * Checks the SwitchedEQ model against analytic transfer functions. The prototype helpers evaluate
 * filters along the frequency axis and return dB, and the tests compare them with gains measured
 * by sending sines through a ModelRig. Since the dB values of cascaded stages add, a test expects
 * a band's prototype plus the fixed stages, or subtracts those stages to isolate the band. The
 * later tests cover switch steps, harmonics, latency, silence and rejected values.
 */
#include "dsp/models/equalisers/SwitchedEQ.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
using namespace dsptest;
using P = SwitchedEQ::Param;
using Complex = std::complex<double>;
constexpr double rate = 44100.0;

Complex jw(double f)
{
    return {0.0, 2.0 * M_PI * f};
}

// On this axis s squared is real and negative, so c2 and c0 oppose each other. Where they cancel
// only c1 * s is left, and that term sets the gain at a filter's centre.
Complex quadratic(double c2, double c1, double c0, double f)
{
    const auto s = jw(f);
    return c2 * s * s + c1 * s + c0;
}

/** The third-order high-pass at "HPF" 1..3 (biquad and first-order section). */
double highpassPrototypeDb(int position, double f)
{
    // Index 0 is a filler, because stagesDb handles "HPF" 0 itself. At position 1, k is 1.849e-10
    // x 4620 x 18400 = 0.0157, so the biquad's corner is sqrt(1000 / k) = 252 rad/s, about 40 Hz,
    // and the first-order section's 1 / 0.003999 lands there too. Positions 2 and 3 give about 62
    // and 79 Hz.
    constexpr double rx[] = {0, 4620, 3020, 2400}, ry[] = {0, 18400, 11600, 9200};
    constexpr double tau[] = {0, 0.003999, 0.00258, 0.002021};
    const double k = 1.849e-10 * rx[position] * ry[position];
    const auto s = jw(f);
    return measures::toDb(std::abs(k * s * s / quadratic(k, 0.00086 * rx[position], 1000.0, f) *
                                   tau[position] * s / (tau[position] * s + 1.0)));
}

/** The third-order low-pass at "LPF" 0..4. */
double lowpassPrototypeDb(int position, double f)
{
    // Both sections scale with r, so a smaller value shifts the whole curve up in frequency
    // without changing its shape. Position 0 has its corner near 6.2 kHz; position 4 lies 6160 /
    // 680 = 9 times higher, near 56 kHz.
    constexpr double rs[] = {6160, 4360, 3160, 2480, 680};
    const double r = rs[position];
    return measures::toDb(std::abs(1000.0 / quadratic(1.71396e-14 * r * r, 4.14e-6 * r, 1000.0, f) /
                                   (4.13e-9 * r * jw(f) + 1.0)));
}

/** The stages around the bands: the input shelf, the output gains (0.892 x 1.122) and the
    pass filters at the given positions ("HPF" 0 is a 7.23 Hz first-order high-pass). */
double stagesDb(double f, int hpfPosition, int lpfPosition)
{
    const auto s = jw(f);
    const auto inputShelf = (1.21393105e-5 * s + 1.0) / (1.5580206e-5 * s + 1.0);
    const double highpass = hpfPosition == 0 ? measures::toDb(std::abs(s / (s + 2.0 * M_PI * 7.23)))
                                             : highpassPrototypeDb(hpfPosition, f);
    return measures::toDb(std::abs(inputShelf) * 0.892 * 1.122) + highpass +
           lowpassPrototypeDb(lpfPosition, f);
}

/** The stages with the band switches flat, "HPF" off and "LPF" 4 (above the audio band). */
double fixedStagesDb(double f)
{
    return stagesDb(f, 0, 4);
}

/** The mid bell's prototype for the given switch positions. */
double midPrototypeDb(int freq, int gain, int q, double f)
{
    constexpr double rfs[] = {90909, 63758, 45346, 32000, 23000, 16200,
                              11500, 8060,  5620,  3830,  2870};
    constexpr double rqs[] = {820, 2200, 1e6};
    // Mirrored around position 5, so equal distances from it give equal boost and cut. The 0 at
    // position 5 makes small zero, which yields a notch and not a flat response; for the flat
    // position use fixedStagesDb alone.
    constexpr double rgs[] = {2210, 3010, 4640, 7500, 17800, 0, 17800, 7500, 4640, 3010, 2210};
    const double rf = rfs[freq], rq = rqs[q], rg = rgs[gain];
    // p0 / p2 is 1e16 / rf squared whatever rq and rg are, so the centre stays at 1e8 / rf rad/s:
    // freq 0 gives 1100 rad/s, or 175 Hz.
    const double p2 = 1.52955e-6 * rq * rf * rf * rg + 0.007188885 * rf * rf * (rg + rq);
    const double p0 = 1.52955e10 * rq * rg + 7.188885e13 * (rg + rq);
    const double small = 305.91 * rq * rf * rg;
    const double big = 1479654.0 * rq * rf + small;
    // At the centre the ratio is big / small = 1 + 4837 / rg. Gain 10 gives 1 + 4837 / 2210 =
    // 3.19, a boost of 10.1 dB; gain 0 has the same rg with the ratio inverted, a cut of 10.1 dB.
    const auto h = gain > 5 ? quadratic(p2, big, p0, f) / quadratic(p2, small, p0, f)
                            : quadratic(p2, small, p0, f) / quadratic(p2, big, p0, f);
    return measures::toDb(std::abs(h));
}

ModelRig rigWithOpenLowpass()
{
    ModelRig rig(SwitchedEQ::type);
    rig.set(P::lpf, 4.0f);
    return rig;
}

TEST(SwitchedEQ, ParameterTable)
{
    expectParameterRows(SwitchedEQ::type, {
                                              {"High Freq", nullptr, 0, 2, 2},
                                              {"High Gain", nullptr, 0, 10, 2},
                                              {"Mid Freq", nullptr, 0, 10, 2},
                                              {"Mid Gain", nullptr, 0, 10, 2},
                                              {"Mid Q", nullptr, 0, 2, 2},
                                              {"Low Freq", nullptr, 0, 2, 2},
                                              {"Low Gain", nullptr, 0, 10, 2},
                                              {"HPF", nullptr, 0, 3, 2},
                                              {"LPF", nullptr, 0, 4, 2},
                                              {"In Gain", "dB", -10, 10, 0},
                                              {"Out Level", "dB", -10, 10, 0},
                                              {"Oversampling", nullptr, 0, 1, 2},
                                          });
    EXPECT_EQ(ModelRig(SwitchedEQ::type).info().numParameters, 12);
}

TEST(SwitchedEQ, MidBellFollowsItsPrototypeAtTheCentreAndAnOctaveAway)
{
    struct Case
    {
        int freq, gain, q;
    };
    for (const auto& c : {Case{0, 10, 1}, Case{3, 0, 0}, Case{5, 8, 2}, Case{8, 2, 1},
                          Case{10, 6, 0}, Case{10, 0, 2}})
    {
        auto rig = rigWithOpenLowpass();
        rig.set({{P::midFreq, (float)c.freq}, {P::midGain, (float)c.gain}, {P::midQ, (float)c.q}});
        // The same table as in midPrototypeDb. The two must change together, or the probes miss
        // the bell's centre.
        constexpr double rfs[] = {90909, 63758, 45346, 32000, 23000, 16200,
                                  11500, 8060,  5620,  3830,  2870};
        const double centre = 1e8 / rfs[c.freq] / (2.0 * M_PI);

        for (double f : {centre, centre / 2.0, centre * 2.0})
        {
            // Drops a single probe: the octave above freq 10, whose centre of 5.5 kHz doubles to
            // 11.1 kHz.
            if (f > 10000.0)
                continue;
            SCOPED_TRACE(std::to_string(c.freq) + "/" + std::to_string(c.gain) + "/" +
                         std::to_string(c.q) + " at " + std::to_string(f) + " Hz");
            EXPECT_NEAR(rig.sineGainDb(f, 0.02f),
                        midPrototypeDb(c.freq, c.gain, c.q, f) + fixedStagesDb(f), 0.3);
        }
    }
}

TEST(SwitchedEQ, FlatPositionsLeaveTheFixedStagesOnly)
{
    // Sets "LPF" alone, so the test also relies on the defaults being flat bands and "HPF" 0.
    auto rig = rigWithOpenLowpass();
    for (double f : {60.0, 500.0, 2000.0, 5000.0})
        EXPECT_NEAR(rig.sineGainDb(f, 0.02f), fixedStagesDb(f), 0.05) << f;
}

TEST(SwitchedEQ, HighBandCutsAndBoosts)
{
    // Gain 0 is a first-order low-pass of time constant T; gain 10 a first-order boost.
    struct Case
    {
        int freq, gain;
        double f, expectedDb, toleranceDb;
    };
    // The time constant puts the corner at 1877 Hz. A first-order low-pass is 3.01 dB down there
    // and, at 8 kHz, 4.26 times higher, 10 log10(1 + 4.26 squared) = 12.8 dB down.
    const double cornerHz = 1.0 / (2.0 * M_PI * 8.4809995e-5);
    for (const auto& c : {Case{1, 0, cornerHz, -3.01, 0.3}, Case{1, 0, 8000.0, -12.9, 0.5},
                          Case{1, 10, 8000.0, 12.0, 3.0}, Case{2, 7, 200.0, 0.0, 0.1}})
    {
        auto rig = rigWithOpenLowpass();
        rig.set({{P::highFreq, (float)c.freq}, {P::highGain, (float)c.gain}});
        EXPECT_NEAR(rig.sineGainDb(c.f, 0.02f) - fixedStagesDb(c.f), c.expectedDb, c.toleranceDb)
            << c.freq << "/" << c.gain << " at " << c.f;
    }
}

TEST(SwitchedEQ, PassFiltersFollowTheirPrototypes)
{
    for (int position = 1; position <= 3; ++position)
    {
        auto rig = rigWithOpenLowpass();
        rig.set(P::hpf, (float)position);
        for (double f : {20.0, 40.0, 80.0, 300.0})
            EXPECT_NEAR(rig.sineGainDb(f, 0.02f, 0, 1.0), stagesDb(f, position, 4), 0.3)
                << "HPF " << position << " at " << f;
    }

    // Position 4 is left out because the "HPF" loop above already runs with it.
    for (int position = 0; position <= 3; ++position)
    {
        ModelRig rig(SwitchedEQ::type);
        rig.set(P::lpf, (float)position);
        for (double f : {1000.0, 4000.0, 8000.0})
            EXPECT_NEAR(rig.sineGainDb(f, 0.02f), stagesDb(f, 0, position), 0.3)
                << "LPF " << position << " at " << f;
    }
}

TEST(SwitchedEQ, SwitchesLandOnTheirSteps)
{
    ModelRig rig(SwitchedEQ::type);
    // 0.63 of the range 0..10 is 6.3 and lands on 6; 0.5 of 0..3 is 1.5 and goes up to 2.
    EXPECT_FLOAT_EQ(rig.model().setParameterNormalised(P::midGain, true, 0.63f), 6.0f);
    EXPECT_FLOAT_EQ(rig.model().setParameterNormalised(P::hpf, true, 0.5f), 2.0f);

    const auto input = signals::noise(rig.samplesForBlocks(8), 0.2f);
    rig.set(P::midGain, 6.0f);
    const auto onStep = rig.render(input);
    // Clears the state left by the first render, so that both renders start alike and can be
    // compared exactly: 6.9 must sound the same as 6.
    rig.reset();
    rig.set(P::midGain, 6.9f);
    EXPECT_EQ(rig.render(input), onStep);
}

TEST(SwitchedEQ, HarmonicPathAddsEvenContentWithoutDc)
{
    for (float os : {0.0f, 1.0f})
    {
        ModelRig rig(SwitchedEQ::type);
        rig.set({{P::oversampling, os}, {P::lpf, 4.0f}, {P::inGain, 10.0f}});
        // long enough for the low band's slow onset transient to die away
        const int n = rig.samplesForSeconds(3.0);
        const auto out = rig.render(signals::sine(n, 500.0, rate, 0.5f))[0];
        const size_t start = static_cast<size_t>(rig.samplesForSeconds(2.0));
        const double fundamental = measures::goertzelAmplitude(out, 500.0, rate, start);
        const double second = measures::goertzelAmplitude(out, 1000.0, rate, start);
        const double third = measures::goertzelAmplitude(out, 1500.0, rate, start);

        // The second harmonic must exceed 1 % of the fundamental while the third stays 40 dB below
        // the second; a symmetric distortion would give odd harmonics instead.
        EXPECT_GT(second, fundamental * 0.01) << os;
        EXPECT_LT(third, second * 0.01) << os;
        EXPECT_LT(std::abs(measures::mean(out, start)), 1e-3) << os;
    }
}

TEST(SwitchedEQ, BypassIsTheInputDelayedByTheLatency)
{
    for (float os : {0.0f, 1.0f})
    {
        ModelRig rig(SwitchedEQ::type);
        rig.set(P::oversampling, os);
        const int latency = os > 0.5f ? 3 : 0;
        EXPECT_EQ(rig.info().latencySamples, latency);
        rig.facade().setActive(0);

        const auto input = signals::noise(rig.samplesForBlocks(2), 0.3f);
        const auto out = rig.render(input);
        // Starts at the latency because earlier outputs have no matching input sample, and i -
        // latency would wrap around as an unsigned index.
        for (size_t i = static_cast<size_t>(latency); i < input.size(); ++i)
            ASSERT_NEAR(out[1][i], input[i - static_cast<size_t>(latency)], 1e-6f) << i;
    }
}

TEST(SwitchedEQ, SilenceStaysSilentAndMonoFeedsBothOutputs)
{
    for (float os : {0.0f, 1.0f})
    {
        ModelRig rig(SwitchedEQ::type, 1, 2);
        rig.set({{P::oversampling, os},
                 {P::hpf, 3.0f},
                 {P::lowGain, 10.0f},
                 {P::midGain, 10.0f},
                 {P::highGain, 9.0f}});
        const auto out = rig.render(signals::silence(rig.samplesForSeconds(3.0)));
        EXPECT_TRUE(measures::isFiniteAndNormal(out[0]));
        EXPECT_LT(measures::peak(out[0]), 1e-6f);

        const auto loud = rig.render(signals::noise(rig.samplesForBlocks(4), 0.3f));
        EXPECT_GT(measures::rms(loud[0]), 0.05);
        EXPECT_EQ(loud[0], loud[1]);
    }
}

TEST(SwitchedEQ, BadIndexesAndNonFiniteValuesAreRefused)
{
    ModelRig rig(SwitchedEQ::type);
    // rig.set answers with a normalised value: a bad index gives -1 (12 is the first past the
    // table), NaN or an infinity gives 0, and a finite value beyond the range is clamped, so 1e9
    // on "LPF" returns 1 and not 4.
    EXPECT_EQ(rig.set(-3, 1.0f), -1.0f);
    EXPECT_EQ(rig.set(12, 1.0f), -1.0f);
    EXPECT_EQ(rig.set(P::midFreq, std::nanf("")), 0.0f);
    EXPECT_EQ(rig.set(P::highGain, -INFINITY), 0.0f);
    EXPECT_EQ(rig.set(P::lpf, 1.0e9f), 1.0f);

    const auto out = rig.render(signals::noise(rig.samplesForBlocks(2), 0.3f));
    EXPECT_TRUE(measures::isFiniteAndNormal(out[0]));
    EXPECT_GT(measures::rms(out[0]), 0.01);
}
} // namespace
