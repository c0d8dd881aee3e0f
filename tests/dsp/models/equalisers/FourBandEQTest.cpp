/*
 * Measures a four-band equaliser model through a rig and compares the levels with analog formulas
 * computed in double precision. The prototype functions return decibels, so stages in series are
 * combined by adding the band's figure and the blocker's. Each test or loop pass builds its own
 * rig, so settings don't carry over. The low gain glides slowly: a test that needs it settled
 * renders silence first or relies on the reset that precedes a sine measurement. The remaining
 * tests cover cueing, latency, bypass, silence, metering, mono input and refused values.
 */
#include "dsp/models/equalisers/FourBandEQ.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
using namespace dsptest;
using P = FourBandEQ::Param;
using Complex = std::complex<double>;
constexpr double rate = 44100.0;

/** The 11 Hz DC blocker in the main path, as its analog prototype. */
double dcBlockerDb(double f)
{
    return measures::toDb(f / std::hypot(f, 11.0));
}

/** |H(j 2 pi f)| in dB of the band's bell prototype for the gain control v at centre fc. */
double bellPrototypeDb(double v, double fc, double f, bool cued = false)
{
    // g runs from -1 (full cut) to 1 (full boost), with 0 at the centred control: 0.2 gives -0.6,
    // a 6 dB cut. Cueing ignores v and fixes 0.8, which the gain law turns into 9 dB.
    const double g = cued ? 0.8 : 2.0 * (v - 0.5);
    const double a = std::abs(g);
    const double gainDb = FourBandEQ::gainLawDb(static_cast<float>(a));
    if (gainDb < 0.01)
        return 0.0;

    const double A = std::pow(10.0, gainDb / 20.0);
    const double w = 2.0 * M_PI * fc;
    // k is the reciprocal of the bell's Q, and Q grows with the gain: 1.13 at full gain, sinking
    // towards 0.21 near the centre. Small corrections are therefore broad and large ones narrow.
    const double k = 1.0 / (0.92 * std::pow(a, 1.3) + 0.21);
    const std::complex<double> s(0.0, 2.0 * M_PI * f);
    const auto den = s * s + k * w * s + w * w;
    // At the centre s * s and w * w cancel and the s terms remain, so h becomes A for a cued band
    // or a boost and 1/A for a cut. A cut is the boost turned upside down.
    std::complex<double> h;
    if (cued)
        h = A * k * w * s / den;
    else if (g > 0)
        h = (s * s + A * k * w * s + w * w) / den;
    else
        h = den / (s * s + A * k * w * s + w * w);
    return measures::toDb(std::abs(h));
}

TEST(FourBandEQ, ParameterTable)
{
    const std::vector<ExpectedRow> rows = {
        {"Gain", "dB", -15, 15, 0},         {"Out Level", "dB", -15, 15, 0},
        {"High Freq", nullptr, 0, 1, 0},    {"High Gain", nullptr, 0, 1, 0},
        {"High Mode", nullptr, 0, 1, 2},    {"High Power", nullptr, 0, 1, 2},
        {"Mid1 Freq", nullptr, 0, 1, 0},    {"Mid1 Gain", nullptr, 0, 1, 0},
        {"Mid1 Power", nullptr, 0, 1, 2},   {"Mid2 Freq", nullptr, 0, 1, 0},
        {"Mid2 Gain", nullptr, 0, 1, 0},    {"Mid2 Power", nullptr, 0, 1, 2},
        {"Low Freq", nullptr, 0, 1, 0},     {"Low Gain", nullptr, 0, 1, 0},
        {"Low Mode", nullptr, 0, 1, 2},     {"Low Power", nullptr, 0, 1, 2},
        {"BPF Power", nullptr, 0, 1, 2},    {"Cue", nullptr, 0, 4, 2},
        {"Oversampling", nullptr, 0, 1, 2},
    };
    expectParameterRows(FourBandEQ::type, rows);

    ModelRig rig(FourBandEQ::type);
    // 19 is the number of rows above, and so the first index the model has to refuse.
    expectInfo(rig.info(), {19, 6, false, 0});
}

TEST(FourBandEQ, FrequencyAndGainLaws)
{
    struct Case
    {
        float v, low, mid, high;
    };
    // 0.125 and 0.875 probe between the round positions. The laws bend: the mid corner is 1450 Hz
    // at half travel, where a straight line from 400 to 4900 would give 2650.
    for (const auto& c :
         {Case{0.0f, 50, 400, 4900}, Case{0.125f, 75, 595, 5950}, Case{0.5f, 200, 1450, 9800},
          Case{0.875f, 350, 3915, 13500}, Case{1.0f, 400, 4900, 15000}})
    {
        EXPECT_FLOAT_EQ(FourBandEQ::cornerLaw(FourBandEQ::lowCorners, c.v), c.low) << c.v;
        EXPECT_FLOAT_EQ(FourBandEQ::cornerLaw(FourBandEQ::midCorners, c.v), c.mid) << c.v;
        EXPECT_FLOAT_EQ(FourBandEQ::cornerLaw(FourBandEQ::highCorners, c.v), c.high) << c.v;
    }

    // The expected points have two slopes: 10 dB per unit up to 0.6, then 15, so 0.8 gives 6 + 0.2
    // * 15 = 9 dB.
    for (auto [a, dB] :
         {std::pair{0.0f, 0.0f}, {0.3f, 3.0f}, {0.6f, 6.0f}, {0.8f, 9.0f}, {1.0f, 12.0f}})
        EXPECT_NEAR(FourBandEQ::gainLawDb(a), dB, 1e-5f) << a;
}

/** Bells measured against their analog prototypes at the centre and an octave either side. */
TEST(FourBandEQ, BellsFollowTheirPrototypes)
{
    struct Case
    {
        int freqRow, gainRow, modeRow; // modeRow -1: always a bell
        float freq, gainControl;
        const float (&corners)[5];
    };
    const Case cases[] = {
        {P::mid1Freq, P::mid1Gain, -1, 0.5f, 1.0f, FourBandEQ::midCorners},
        {P::mid1Freq, P::mid1Gain, -1, 0.25f, 0.0f, FourBandEQ::midCorners},
        {P::mid2Freq, P::mid2Gain, -1, 1.0f, 0.8f, FourBandEQ::midCorners},
        {P::mid2Freq, P::mid2Gain, -1, 0.0f, 0.3f, FourBandEQ::midCorners},
        {P::lowFreq, P::lowGain, P::lowMode, 0.5f, 0.9f, FourBandEQ::lowCorners},
        {P::lowFreq, P::lowGain, P::lowMode, 1.0f, 0.1f, FourBandEQ::lowCorners},
        {P::highFreq, P::highGain, P::highMode, 0.5f, 1.0f, FourBandEQ::highCorners},
        {P::highFreq, P::highGain, P::highMode, 0.0f, 0.2f, FourBandEQ::highCorners},
    };

    for (const auto& c : cases)
    {
        ModelRig rig(FourBandEQ::type);
        // The outer bands start as shelves, so their mode must be 0 before a bell can be measured.
        if (c.modeRow >= 0)
            rig.set(c.modeRow, 0.0f);
        rig.set({{c.freqRow, c.freq}, {c.gainRow, c.gainControl}});
        const double fc = FourBandEQ::cornerLaw(c.corners, c.freq);

        for (double f : {fc, fc / 2.0, fc * 2.0})
        {
            // An octave above the 9800 Hz corner is 19600 Hz, close to the 22050 Hz Nyquist limit,
            // where a digital filter need not track its analog curve.
            if (f > 18000.0)
                continue;
            SCOPED_TRACE("row " + std::to_string(c.gainRow) + " at " + std::to_string(f) + " Hz");
            EXPECT_NEAR(rig.sineGainDb(f, 0.05f),
                        bellPrototypeDb(c.gainControl, fc, f) + dcBlockerDb(f), 0.3);
        }
    }
}

TEST(FourBandEQ, CentredControlsAndPowerSwitchesLeaveTheSignal)
{
    ModelRig flat(FourBandEQ::type);
    ModelRig off(FourBandEQ::type);
    // The gains sit at their extremes, so a power switch that failed to act would show up as many
    // decibels.
    off.set({{P::mid1Gain, 1.0f},
             {P::mid2Gain, 0.0f},
             {P::lowGain, 1.0f},
             {P::highGain, 0.0f},
             {P::mid1Power, 0.0f},
             {P::mid2Power, 0.0f},
             {P::lowPower, 0.0f},
             {P::highPower, 0.0f}});

    for (double f : {100.0, 1000.0, 5000.0, 12000.0})
    {
        EXPECT_NEAR(flat.sineGainDb(f, 0.05f), dcBlockerDb(f), 0.02) << f;
        EXPECT_NEAR(off.sineGainDb(f, 0.05f), dcBlockerDb(f), 0.02) << f;
    }
}

/** The library's first-order shelf in dB at the shifted corner the band uses: the gain at DC
    (low) or at high frequencies (high), unity at the other end; a cut moves the corner so that
    it stays where the response turns. */
double shelfPrototypeDb(bool low, double v, double f)
{
    const double gainDb = std::copysign(FourBandEQ::gainLawDb((float)std::abs(2 * v - 1)), v - 0.5);
    // Less gain shifts the corner further: the factor is 1 at 12 dB and about 2 at 6 dB, which
    // takes the low corner from 220 to about 440 Hz and the high one from about 8170 to 4090 Hz.
    const double shift = std::pow(10.0, (12.0 - std::abs(gainDb)) / 20.0);
    // 200 and 9800 Hz are the corner laws at 0.5, so this formula holds just for rigs whose
    // frequency controls are centred.
    const double fc = low ? 200.0 * 1.1 * shift : 9800.0 / (1.2 * shift);
    const double g = std::pow(10.0, gainDb / 20.0);
    const Complex s(0.0, f / fc);
    // The low shelf gives g at s = 0 and tends to 1 as s grows; the high shelf does the reverse.
    // Each cut is the reciprocal of the boost by 1/g, so opposite settings cancel.
    Complex h;
    if (low)
        h = g > 1.0 ? (s + g) / (s + 1.0) : (s + 1.0) / (s + 1.0 / g);
    else
        h = g > 1.0 ? (g * s + 1.0) / (s + 1.0) : (g * s + g) / (s + g);
    return measures::toDb(std::abs(h));
}

TEST(FourBandEQ, ShelvesFollowTheirPrototypes)
{
    struct Case
    {
        int gainRow;
        float gainControl;
    };
    for (const auto& c : {Case{P::lowGain, 1.0f}, Case{P::lowGain, 0.0f}, Case{P::lowGain, 0.7f},
                          Case{P::highGain, 1.0f}, Case{P::highGain, 0.25f}})
    {
        ModelRig rig(FourBandEQ::type);
        rig.set(c.gainRow, c.gainControl);
        rig.render(signals::silence(rig.samplesForSeconds(1.0))); // lets "Low Gain" arrive
        const bool low = c.gainRow == P::lowGain;

        for (double f : {40.0, 200.0, 1000.0, 5000.0, 15000.0})
        {
            SCOPED_TRACE(std::to_string(c.gainRow) + "/" + std::to_string(c.gainControl) + " at " +
                         std::to_string(f));
            EXPECT_NEAR(rig.sineGainDb(f, 0.02f) - dcBlockerDb(f),
                        shelfPrototypeDb(low, c.gainControl, f), 0.5);
        }
    }
}

TEST(FourBandEQ, ResetLandsTheLowGlideAndTheBandWithIt)
{
    // "Low Gain" starts its glide in the first block; the reset before the measurement ends it
    // on the target, and the band must be designed there, not left mid-glide.
    ModelRig rig(FourBandEQ::type);
    rig.set(P::lowGain, 1.0f);
    rig.render(signals::silence(rig.samplesForBlocks(1)));

    for (double f : {40.0, 200.0})
        EXPECT_NEAR(rig.sineGainDb(f, 0.02f) - dcBlockerDb(f), shelfPrototypeDb(true, 1.0f, f), 0.5)
            << f;
}

TEST(FourBandEQ, CueHearsOneBandAlone)
{
    // A cued bell is a +9 dB band-pass whatever its gain and power switch.
    for (float gainControl : {0.0f, 0.5f, 1.0f})
    {
        ModelRig rig(FourBandEQ::type);
        rig.set({{P::mid1Gain, gainControl}, {P::mid1Power, 0.0f}, {P::cue, 3.0f}});
        EXPECT_NEAR(rig.sineGainDb(1450.0), 9.0, 0.3) << gainControl;
        // The gain argument is ignored once cued is true. The band-pass falls to about -3.6 dB
        // here, where an ordinary boost would stay above 0 dB, so this point tells the two apart.
        EXPECT_NEAR(rig.sineGainDb(300.0), bellPrototypeDb(0, 1450, 300, true), 0.3);
    }

    // A cued shelf becomes a first-order low-pass (low band) or high-pass (high band).
    ModelRig low(FourBandEQ::type);
    low.set({{P::lowGain, 1.0f}, {P::cue, 1.0f}});
    low.render(signals::silence(low.samplesForSeconds(1.0)));
    // The DC blocker alone would cost about 0.55 dB at 30 Hz, so this margin holds only if the
    // cued signal does not pass through it.
    EXPECT_NEAR(low.sineGainDb(30.0), 0.0, 0.3);
    EXPECT_LT(low.sineGainDb(5000.0), -20.0);

    ModelRig high(FourBandEQ::type);
    high.set({{P::highGain, 1.0f}, {P::cue, 4.0f}});
    EXPECT_NEAR(high.sineGainDb(18000.0), 0.0, 0.5);
    EXPECT_LT(high.sineGainDb(200.0), -20.0);
}

TEST(FourBandEQ, LowGainGlidesWithoutClicks)
{
    ModelRig rig(FourBandEQ::type);
    const int length = rig.samplesForBlocks(80); // 1280 model blocks: the whole glide and more
    const auto input = signals::sine(length, 60.0, rate, 0.1f);
    rig.render(signals::silence(rig.samplesForBlocks(2)));
    rig.set(P::lowGain, 1.0f);
    const auto out = rig.render(input)[0];

    // 0.001 per block from 0.5: after 250 blocks at 0.75 (+5 dB), after 500 at +12 dB
    const size_t halfway = 250 * 32;
    // The window spans 64 model blocks, in which the control moves by 0.064, so this is an average
    // around the halfway gain and needs the wider margin.
    const double early = measures::rms(out, halfway - 1024, halfway + 1024);
    const double late = measures::rms(out, out.size() - 4096);
    const double inputRms = 0.1 / std::sqrt(2.0);
    EXPECT_NEAR(measures::toDb(early / inputRms), 5.0, 1.5);
    // At 60 Hz the shelf reaches about 11.7 dB, a little under its 12 dB plateau; the margin takes
    // that in.
    EXPECT_NEAR(measures::toDb(late / inputRms), 12.0 + dcBlockerDb(60.0), 1.0);

    // no sample steps further than the loudest steady sine's slope allows
    const float steepest = static_cast<float>(2.0 * M_PI * 60.0 / rate * 0.1 * 4.0);
    EXPECT_LT(measures::largestStep(out, 512), steepest * 1.1f);
}

TEST(FourBandEQ, OversamplingDelaysByItsLatencyEvenWhenBypassed)
{
    ModelRig rig(FourBandEQ::type);
    EXPECT_EQ(rig.info().latencySamples, 0);
    rig.set(P::oversampling, 1.0f);
    EXPECT_EQ(rig.info().latencySamples, 3);
    EXPECT_EQ(rig.facade().getLatencySamples(512), 3);

    const auto input = signals::noise(rig.samplesForBlocks(4), 0.3f);
    EXPECT_EQ(measures::lagSamples(input, rig.render(input)[0], 20), 3);

    rig.facade().setActive(0);
    const auto bypassed = rig.render(input)[1];
    // The first three outputs come from before this render, so the comparison starts at 3. Bypass
    // has to keep the delay, or a host that compensates for the reported latency would play this
    // track out of line.
    for (size_t i = 3; i < input.size(); ++i)
        ASSERT_NEAR(bypassed[i], input[i - 3], 1e-6f) << i;
}

TEST(FourBandEQ, OversampledAndPlainPathsSoundAlike)
{
    for (float os : {0.0f, 1.0f})
    {
        ModelRig rig(FourBandEQ::type);
        rig.set({{P::oversampling, os}, {P::mid1Gain, 1.0f}});
        EXPECT_NEAR(rig.sineGainDb(1450.0, 0.05f), 12.0, 0.3) << os;
        EXPECT_NEAR(rig.sineGainDb(10000.0, 0.05f),
                    bellPrototypeDb(1.0, 1450.0, 10000.0) + dcBlockerDb(10000.0), 0.3)
            << os;
    }
}

TEST(FourBandEQ, SilenceStaysSilentAndLoudInputMovesTheMeter)
{
    for (float os : {0.0f, 1.0f})
    {
        ModelRig rig(FourBandEQ::type);
        rig.set(
            {{P::oversampling, os}, {P::bpfPower, 1.0f}, {P::lowGain, 1.0f}, {P::highGain, 1.0f}});
        // Recursive filters fed with zeros can decay into denormal numbers, so the boosts and the
        // band-pass run for three seconds before the output is checked.
        const auto out = rig.render(signals::silence(rig.samplesForSeconds(3.0)));
        for (const auto& channel : out)
        {
            EXPECT_TRUE(measures::isFiniteAndNormal(channel));
            EXPECT_LT(measures::peak(channel), 1e-6f);
        }
        EXPECT_EQ(rig.facade().getMeter(0), 0.0f);

        rig.set(P::gain, 15.0f);
        rig.render(signals::sine(rig.samplesForSeconds(0.5), 200.0, rate, 0.9f));
        EXPECT_GT(rig.facade().getMeter(0), 0.5f) << os;
        // The meter has to reach exactly 0 within two seconds, not merely approach it.
        rig.render(signals::silence(rig.samplesForSeconds(2.0)));
        EXPECT_EQ(rig.facade().getMeter(0), 0.0f) << os;
    }
}

TEST(FourBandEQ, BandPassPairCutsBelow30HzAndAbove20kHz)
{
    // At 96 kHz the upper edge lies well below the Nyquist limit; at 44.1 kHz it would sit right
    // against it.
    ModelRig rig(FourBandEQ::type, 2, 2, 96000.0f);
    rig.set(P::bpfPower, 1.0f);
    // Each edge is 6 dB down at its nominal frequency, twice the loss of a single first-order
    // corner.
    EXPECT_NEAR(rig.sineGainDb(30.0), -6.0 + dcBlockerDb(30.0), 0.5);
    EXPECT_NEAR(rig.sineGainDb(20000.0), -6.0, 0.5);
    EXPECT_NEAR(rig.sineGainDb(1000.0), 0.0, 0.1);
}

TEST(FourBandEQ, MonoInputFeedsBothOutputs)
{
    ModelRig rig(FourBandEQ::type, 1, 2);
    rig.set(P::mid2Gain, 0.0f);
    const auto out = rig.render(signals::noise(rig.samplesForBlocks(4), 0.3f));
    // The level check keeps two silent channels from passing as equal.
    EXPECT_GT(measures::rms(out[0]), 0.05);
    EXPECT_EQ(out[0], out[1]);
}

TEST(FourBandEQ, BadIndexesAndNonFiniteValuesAreRefused)
{
    ModelRig rig(FourBandEQ::type);
    EXPECT_EQ(rig.set(-1, 0.5f), -1.0f);
    EXPECT_EQ(rig.set(19, 0.5f), -1.0f);
    EXPECT_EQ(rig.set(P::cue, std::nanf("")), 0.0f);
    EXPECT_EQ(rig.set(P::gain, INFINITY), 0.0f);
    EXPECT_EQ(rig.set(P::cue, 9.0f), 1.0f);
    EXPECT_EQ(rig.model().setParameterNormalised(400, false, 0.5f), 0.0f);

    // Refused values must not have reached the filters: a NaN in a recursive state would keep the
    // output non-finite.
    const auto out = rig.render(signals::noise(rig.samplesForBlocks(2), 0.3f));
    EXPECT_TRUE(measures::isFiniteAndNormal(out[0]));
}
} // namespace
