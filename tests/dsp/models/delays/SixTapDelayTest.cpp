/*
 * Runs the six-tap delay inside a test rig and judges it by its outputs, meters and parameter
 * replies. A typical test sets the rows, renders silence so that fades and glides finish, then
 * renders an impulse, burst or noise and measures where the echoes land and how loud they are.
 * Expected times come from one tap base scaled by the mode's factor, and expected regeneration
 * levels from an analog gain formula. Rendering advances the rig's state, so the order of set and
 * render calls matters. The last tests change controls during processing to check for finite
 * output and for allocations.
 */
#include "dsp/models/delays/SixTapDelay.h"
#include "tests/dsp/support/AllocationFreeControls.h"
#include "tests/dsp/support/ConcurrentControls.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

namespace
{
using namespace dsptest;
using P = SixTapDelay::Param;
constexpr int hostBlock = ModelRig::defaultHostBlockSize;

/** Whole host blocks, so that the facade runs without its FIFO. */
int blocksFor(double seconds, double sampleRate)
{
    // Rounding up means the result covers at least the time asked for, so a test may count on the
    // samples it needs being there.
    return static_cast<int>(std::ceil(seconds * sampleRate / hostBlock)) * hostBlock;
}

/** A rig with only the wet signal at the outputs, the control term off (the taps sit at their
    base delays times the mode's time) and the given rows; rendered past the start-up fade. */
ModelRig wetRig(std::initializer_list<std::pair<int, float>> rows, float sampleRate = 44100.0f,
                int numInputs = 2, int numOutputs = 2)
{
    ModelRig rig(SixTapDelay::type, numInputs, numOutputs, sampleRate);
    rig.set({{P::dryLeft, 0.0f},
             {P::dryRight, 0.0f},
             {P::wetLeft, 100.0f},
             {P::wetRight, 100.0f},
             {P::delayCvMix, 0.0f}});
    // The caller's rows go in after the defaults and so can override them: the sweep test turns
    // the control mix back on this way, and the dry tests raise dryLeft to 100.
    rig.set(rows);
    rig.render(signals::silence(blocksFor(0.5, sampleRate)));
    return rig;
}

/** The sample rate's base of tap 6 (samples per unit of delay time) without quantizing. */
double sixthTapBase(double sampleRate)
{
    // At 44100 Hz this is 489.51 samples. The factor 2 of the continuous mode puts tap 6 at about
    // 979 samples (22.2 ms), and the fixed mode's 30 at about 14685 samples (333 ms).
    return sampleRate * 3330.0 / 300000.0;
}

TEST(SixTapDelay, ParameterTableAndInfo)
{
    // The order counts as well as the content. The tap rows run from 8 to 31, six pairs for the
    // left channel and then six for the right, with assignment before on/off in each pair.
    expectParameterRows(SixTapDelay::type, {
                                               {"In Level", "dB", -28.0f, 18.0f, 0},
                                               {"Input Mode", nullptr, 0.0f, 1.0f, 2},
                                               {"DryL", "%", 0.0f, 100.0f, 0},
                                               {"DryR", "%", 0.0f, 100.0f, 0},
                                               {"WetL", "%", 0.0f, 100.0f, 0},
                                               {"WetR", "%", 0.0f, 100.0f, 0},
                                               {"Out Level", "dB", -28.0f, 18.0f, 0},
                                               {"Age", "%", 0.0f, 100.0f, 0},
                                               {"Tap1L Assing", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap1L on/off", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap2L Assing", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap2L on/off", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap3L Assing", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap3L on/off", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap4L Assing", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap4L on/off", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap5L Assing", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap5L on/off", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap6L Assing", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap6L on/off", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap1R Assing", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap1R on/off", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap2R Assing", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap2R on/off", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap3R Assing", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap3R on/off", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap4R Assing", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap4R on/off", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap5R Assing", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap5R on/off", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap6R Assing", nullptr, 0.0f, 1.0f, 2},
                                               {"Tap6R on/off", nullptr, 0.0f, 1.0f, 2},
                                               {"Regeneration on/off", nullptr, 0.0f, 1.0f, 2},
                                               {"Quantize", "%", 0.0f, 100.0f, 0},
                                               {"Regen Level", "%", 0.0f, 100.0f, 0},
                                               {"Regen HiCut", "Hz", 900.0f, 10000.0f, 1},
                                               {"Regen Tap", nullptr, 0.0f, 3.0f, 2},
                                               {"Stereo Mode", nullptr, 0.0f, 2.0f, 2},
                                               {"Delay Mode", nullptr, 0.0f, 2.0f, 2},
                                               {"Delay Sync Division", nullptr, 0.0f, 10.0f, 2},
                                               {"Delay Fixed", nullptr, 1.0f, 5.0f, 0},
                                               {"Delay CV Mix", nullptr, 0.0f, 100.0f, 0},
                                               {"Delay Sweep", nullptr, 0.04f, 10.0f, 1},
                                               {"Delay Mod", nullptr, 0.0f, 100.0f, 0},
                                           });

    ModelRig rig(SixTapDelay::type);
    EffectInfo info;
    // A nonzero start value shows that getInfo adds its 131072 samples to the tail already there
    // and does not overwrite it.
    info.tailSamples = 100;
    rig.model().getInfo(info);
    expectInfo(info, {44, 1, true, 0});
    EXPECT_EQ(info.tailSamples, 100 + 131072);
}

TEST(SixTapDelay, MetersAfterConstruction)
{
    for (float rate : {44100.0f, 96000.0f})
    {
        ModelRig rig(SixTapDelay::type, 2, 2, rate);
        // Nothing has been rendered yet, so the tap meters must be right from construction on.
        // They read in seconds, hence the same 0.0222 for tap 6 at both sample rates.
        EXPECT_NEAR(rig.facade().getMeter(6), 2.0 * 3330.0 / 300000.0, 1.0e-6) << rate;
        EXPECT_NEAR(rig.facade().getMeter(1), 2.0 * 397.0 / 300000.0, 1.0e-6) << rate;
        // An index outside the meters gives -1000, which differs from the -10000 that the level
        // meter shows for silence below.
        EXPECT_EQ(rig.facade().getMeter(7), -1000.0f);
        EXPECT_EQ(rig.facade().getMeter(-3), -1000.0f);
        rig.render(signals::silence(hostBlock * 4));
        EXPECT_EQ(rig.facade().getMeter(0), -10000.0f);
        rig.render(signals::noise(hostBlock * 40, 0.5f));
        EXPECT_GT(rig.facade().getMeter(0), -40.0f);
    }
}

TEST(SixTapDelay, BadIndexesAndNonFiniteValuesAreRefused)
{
    ModelRig rig(SixTapDelay::type);
    // 44 is the first index past the table. The rig answers a bad index with -1, the model's own
    // setter just below with 0.
    for (int index : {-1, 44, 1000})
        EXPECT_EQ(rig.set(index, 0.5f), -1.0f) << index;
    EXPECT_EQ(rig.model().setParameterNormalised(44, false, 0.5f), 0.0f);
    // These rows select one of a few choices, so a NaN has to end up as a valid one, the lowest,
    // before it can serve as an index.
    for (int index : {(int)P::delaySyncDivision, (int)P::regenTap, (int)P::delayMode,
                      SixTapDelay::assignmentRow(1, 5)})
        EXPECT_EQ(rig.set(index, std::nanf("")), 0.0f) << index;
    // set takes a value in the row's own units and returns its normalised position, so a huge
    // value is clamped to the top and comes back as 1.
    EXPECT_EQ(rig.set(P::delaySyncDivision, 1.0e9f), 1.0f);
    // The rows above keep whatever the bad values left in them. Rendering noise shows that the
    // model still runs properly in that state.
    const auto out = rig.render(signals::noise(blocksFor(0.5, 44100.0), 0.3f));
    EXPECT_TRUE(measures::isFiniteAndNormal(out[0]) && measures::isFiniteAndNormal(out[1]));
}

TEST(SixTapDelay, SyncedTapLandsOnTheNoteLength)
{
    struct Case
    {
        float rate;
        int division;
        float bpm;
        double expectedSeconds;
    };
    // A whole note lasts 240 / bpm seconds, and the division picks a fraction of it. A dotted
    // quarter at 100 bpm is 0.375 * 2.4 = 0.9 s; a dotted half at 40 bpm would be 0.75 * 6 = 4.5
    // s.
    const Case cases[] = {
        {44100.0f, 6, 120.0f, 0.5},                // 1/4
        {44100.0f, 3, 90.0f, 0.125 * 240 / 90},    // 1/8
        {44100.0f, 7, 100.0f, 0.375 * 240 / 100},  // dotted 1/4
        {48000.0f, 0, 200.0f, 0.0625 * 240 / 200}, // 1/16
        {44100.0f, 10, 140.0f, 0.75 * 240 / 140},  // dotted 1/2
        {44100.0f, 6, 0.0f, 0.5},                  // no tempo: 120 bpm
        {44100.0f, 6, std::nanf(""), 0.5},
        {44100.0f, 6, INFINITY, 0.5},
        {192000.0f, 10, 40.0f, 4.5 / 4.0}, // 864000 samples, halved twice to fit the line
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, division " + std::to_string(c.division) +
                     " at " + std::to_string(c.bpm) + " bpm");
        ModelRig rig(SixTapDelay::type, 2, 2, c.rate);
        rig.facade().setBpm(c.bpm);
        rig.set({{P::dryLeft, 0.0f},
                 {P::wetLeft, 100.0f},
                 {P::delayCvMix, 0.0f},
                 {P::delayMode, 2.0f},
                 {P::delaySyncDivision, (float)c.division}});
        // The taps need time to settle on the synced delay; an impulse sent at once could meet
        // them on the way there.
        rig.render(signals::silence(blocksFor(0.5, c.rate)));

        // The extra 0.1 s keeps the echo inside the output even if it comes a little late.
        const int length = blocksFor(c.expectedSeconds + 0.1, c.rate);
        const auto out = rig.render(signals::impulse(length, 0, 0.01f));
        // A few samples of filter delay on the way.
        EXPECT_NEAR(measures::peakIndex(out[0]) / c.rate, c.expectedSeconds, 1.5e-4);
        if (c.rate == 44100.0f)
            EXPECT_NEAR(rig.facade().getMeter(6), c.expectedSeconds, 1.0e-4);
    }
}

TEST(SixTapDelay, FixedFactorSetJustAfterTheModeStillApplies)
{
    // A preset sets "Delay Mode" before "Delay Fixed": the fixed time takes the new factor.
    auto rig = wetRig({{P::delayMode, 1.0f}, {P::delayFixed, 5.0f}});
    // The row value 5 gives the factor 1, so tap 6 sits at 30 * 0.0111 = 0.333 s. Had the default
    // factor 2 stayed in force, the meter would show 0.666 s.
    EXPECT_NEAR(rig.facade().getMeter(6), 30.0 * 3330.0 / 300000.0, 1.0e-5);
    const auto out = rig.render(signals::impulse(blocksFor(0.5, 44100.0), 0, 0.01f));
    EXPECT_NEAR(measures::peakIndex(out[0]), sixthTapBase(44100.0) * 30.0, 8.0);

    // In the continuous mode the factor glides the taps without a fade.
    rig.set(P::delayMode, 0.0f);
    rig.render(signals::silence(blocksFor(0.5, 44100.0)));
    // The row value 4 stands for the factor 2, so tap 6 comes to rest at 0.0222 s, without the
    // fixed mode's 30.
    rig.set(P::delayFixed, 4.0f);
    rig.render(signals::silence(blocksFor(0.5, 44100.0)));
    EXPECT_NEAR(rig.facade().getMeter(6), 2.0 * 3330.0 / 300000.0, 1.0e-5);
}

TEST(SixTapDelay, FourthTapBecomesTheSyncReferenceOnlyWhenItRegenerates)
{
    // The division 6 is a quarter note, 0.5 s at 120 bpm. Row value 1 must put tap 6 on that
    // length and row value 2 tap 4, so the meter to read changes with the row.
    for (const auto& [regenTapRow, meterIndex] : {std::pair{1.0f, 6}, std::pair{2.0f, 4}})
    {
        auto rig = wetRig(
            {{P::delayMode, 2.0f}, {P::delaySyncDivision, 6.0f}, {P::regenTap, regenTapRow}});
        EXPECT_NEAR(rig.facade().getMeter(meterIndex), 0.5, 1.0e-4) << regenTapRow;
    }
}

TEST(SixTapDelay, AllTwelveTapsAtUnityAreScaledTogether)
{
    const auto sixthTapEcho = [](bool allOn)
    {
        ModelRig rig(SixTapDelay::type);
        rig.set({{P::dryLeft, 0.0f},
                 {P::wetLeft, 100.0f},
                 {P::delayCvMix, 0.0f},
                 {P::delayMode, 1.0f}});
        if (allOn)
            for (int c = 0; c < 2; ++c)
                for (int tap = 0; tap < 5; ++tap)
                    rig.set(SixTapDelay::onOffRow(c, tap), 1.0f);
        rig.render(signals::silence(blocksFor(0.6, 44100.0)));
        const auto out = rig.render(signals::impulse(blocksFor(1.0, 44100.0), 0, 0.01f));
        // With the default factor 2 the echo comes at 489.51 * 60, about sample 29371. The window
        // of 16 samples on each side allows for filter delay.
        const size_t at = static_cast<size_t>(std::lround(sixthTapBase(44100.0) * 2.0 * 30.0));
        return measures::peak(out[0], at - 16, at + 16);
    };

    // The ratio cancels whatever both runs share, such as filter losses. The common scaling by 6
    // to the power -0.4 leaves about 0.488, or -6.2 dB.
    EXPECT_NEAR(sixthTapEcho(true) / sixthTapEcho(false), std::pow(6.0, -0.4), 0.005);
}

/** The regeneration high-cut's analog gain at f (Hz) for the setting h. */
double highCutGain(double h, double f)
{
    // h is the setting's place between 0 and 1. It moves e from 801900 at h = 0 down to 8100 at h
    // = 1, and ff takes the rest, so the two keep a sum of 820000.
    const double e = ((std::pow(15.0, 1.0 - h) - 1.0) / 14.0 * 0.98 + 0.01) * 810000.0;
    const double ff = 820000.0 - e, g = 0.0002 * ff * e;
    const double d = (h < 0.1 ? 3.0 * h + 0.7 : 1.0) * (1.0 - 0.4 * (1.0 - h));
    const double r = 20000.0 * e + 20000.0 * ff;
    const std::complex<double> s(0.0, 2.0 * M_PI * f);
    // Towards 0 Hz the terms in s vanish and the quotient becomes d: 1 at h = 1, and 0.7 * 0.6 =
    // 0.42 at h = 0.
    return std::abs(((4.0 * e + g) * d * s + d * r) /
                    (1.08e-9 * ff * e * s * s + (4.108 * ff + 0.108 * e + g) * s + r));
}

/** The RMS of each of count repeats of a burst spaced spacingSamples apart, from out. */
std::vector<double> repeatLevels(const std::vector<float>& out, double spacingSamples, int count,
                                 int burstSamples)
{
    std::vector<double> levels;
    // Counting starts at 1 because the first echo comes one spacing after the burst.
    for (int k = 1; k <= count; ++k)
    {
        const auto start = static_cast<size_t>(k * spacingSamples);
        // The 64 samples on each side take in filter delay and smearing. The spacing must be above
        // 64, or the unsigned start would wrap round, and out must reach past the last repeat.
        levels.push_back(measures::rms(out, start - 64, start + burstSamples + 64));
    }
    return levels;
}

std::vector<float> burst(int length, double frequencyHz, int burstSamples, float amplitude,
                         double sampleRate = 44100.0)
{
    auto x = signals::sine(length, frequencyHz, sampleRate, amplitude);
    // The raised cosine starts and ends at zero, so the burst has no clicks and its energy stays
    // near frequencyHz. That lets a test compare its level with the gain at that single frequency.
    for (size_t i = 0; i < x.size(); ++i)
        x[i] *= i < static_cast<size_t>(burstSamples)
                    ? (float)(0.5 - 0.5 * std::cos(2.0 * M_PI * i / burstSamples))
                    : 0.0f;
    return x;
}

TEST(SixTapDelay, RegenerationDecaysByItsLevelPerRepeat)
{
    // Fixed mode at factor 1: tap 6 (output and regeneration) repeats every 30 x its base. A
    // quiet 100 Hz burst keeps the sustain compressor below its threshold.
    const double spacing = sixthTapBase(44100.0) * 30.0;
    // 1764 samples are 40 ms at 44100 Hz, four full cycles of 100 Hz.
    const int burstSamples = 1764;
    for (float levelPercent : {30.0f, 60.0f, 100.0f})
        for (float hiCutHz : {900.0f, 10000.0f})
        {
            auto rig = wetRig({{P::delayMode, 1.0f},
                               {P::delayFixed, 5.0f},
                               {P::regenerationOn, 1.0f},
                               {P::regenLevel, levelPercent},
                               {P::regenHiCut, hiCutHz}});
            // Five repeats need a little over 5 spacings; the extra half leaves room for the last
            // burst and its window.
            const auto out = rig.render(
                burst(blocksFor(5.5 * spacing / 44100.0, 44100.0), 100.0, burstSamples, 0.01f));
            const auto levels = repeatLevels(out[0], spacing, 5, burstSamples);

            // The row is logarithmic, so this turns its frequency into the formula's setting: 900
            // Hz gives 0 and 10000 Hz gives 1.
            const double h = std::log(hiCutHz / 900.0) / std::log(10000.0 / 900.0);
            const double expectedDb =
                measures::toDb(0.7 * levelPercent / 100.0 * highCutGain(h, 100.0));
            // Each repeat is compared with the one before, so the input level and the gain of the
            // output path drop out.
            for (size_t k = 1; k < levels.size(); ++k)
                EXPECT_NEAR(measures::toDb(levels[k] / levels[k - 1]), expectedDb, 0.5)
                    << levelPercent << " % at " << hiCutHz << " Hz, repeat " << k;
        }
}

TEST(SixTapDelay, RegenerationHighCutIsAShelf)
{
    // No model runs here: these points pin down the reference formula that the decay test relies
    // on.
    EXPECT_NEAR(highCutGain(1.0, 1.0), 1.0, 1e-3);
    EXPECT_NEAR(measures::toDb(highCutGain(1.0, 8000.0)), -10.0, 1.5);
    // At h = 0 the lowest frequencies fall to 0.42, about -7.5 dB, yet 5 kHz loses only about 1.5
    // dB, so a low setting lowers the bass more than the treble.
    EXPECT_NEAR(highCutGain(0.0, 1.0), 0.42, 1e-3);
    EXPECT_NEAR(measures::toDb(highCutGain(0.0, 5000.0)), -1.5, 1.0);
    EXPECT_NEAR(measures::toDb(highCutGain(0.5, 1000.0)), -2.7, 0.5);
}

TEST(SixTapDelay, SweepModulatesTheTapsByTheControlMix)
{
    // Impulses every 4096 samples; each echo's lag from its impulse is tap 6's delay then.
    const auto lags = [](float cvMixPercent)
    {
        auto rig = wetRig({{P::delayCvMix, cvMixPercent}, {P::delaySweep, 1.0f}}); // 1 Hz
        // The spacing must exceed the longest delay, 5 * 489.51 = 2448 samples, or an echo would
        // fall into the next impulse's window. Forty impulses last 3.7 s and so cover more than
        // three sweep cycles at 1 Hz.
        const int spacing = 4096, count = 40;
        std::vector<float> input(static_cast<size_t>(spacing * count), 0.0f);
        for (int k = 0; k < count; ++k)
            input[static_cast<size_t>(k * spacing)] = 0.01f;
        const auto out = rig.render(input);
        std::vector<double> result;
        for (int k = 0; k < count; ++k)
        {
            const auto start = static_cast<size_t>(k * spacing);
            result.push_back(static_cast<double>(
                measures::peakIndex(out[0], start + 16, start + spacing) - start));
        }
        return result;
    };
    const double base = sixthTapBase(44100.0);
    const auto swing = [](const std::vector<double>& x)
    { return *std::max_element(x.begin(), x.end()) - *std::min_element(x.begin(), x.end()); };
    const auto centre = [](const std::vector<double>& x)
    { return (*std::max_element(x.begin(), x.end()) + *std::min_element(x.begin(), x.end())) / 2; };

    const auto still = lags(0.0f), full = lags(100.0f), half = lags(50.0f);
    EXPECT_LE(swing(still), 2.0);
    // With no control term the taps keep still, and tap 6 stays at about 979 samples.
    EXPECT_NEAR(centre(still), 2.0 * base, 8.0); // the fixed factor 2, plus the filters' delay
    // A clipped sine between 1 and 5 times the base, a little smoothed at 1 Hz.
    EXPECT_GT(swing(full), 3.0 * base);
    EXPECT_LT(swing(full), 4.2 * base);
    EXPECT_NEAR(centre(full), 3.0 * base, 0.1 * base);
    // The mix blends the fixed factor 2 with a sweep centred on 3. Halfway, the centre is
    // therefore 2.5 and the swing half as wide.
    EXPECT_NEAR(swing(half), 0.5 * swing(full), 0.1 * swing(full));
    EXPECT_NEAR(centre(half), 2.5 * base, 0.1 * base);
}

TEST(SixTapDelay, SustainCompressorHoldsUpLoudRepeats)
{
    // The same repeats at two input levels: loud ones are compressed at first and then lifted
    // as they fade, so they fall more slowly than the regeneration alone makes them. The
    // compressor's release keeps its time at other sample rates.
    const auto repeats = [](float amplitude, float sampleRate)
    {
        // The spacing and the burst both scale with the sample rate, so the repeats keep the same
        // timing in seconds at 96000 Hz.
        const double spacing = sixthTapBase(sampleRate) * 30.0;
        const int burstSamples = static_cast<int>(0.04 * sampleRate);
        auto rig = wetRig({{P::delayMode, 1.0f},
                           {P::delayFixed, 5.0f},
                           {P::regenerationOn, 1.0f},
                           {P::regenLevel, 80.0f},
                           {P::regenHiCut, 10000.0f}},
                          sampleRate);
        const auto out = rig.render(burst(blocksFor(6.5 * spacing / sampleRate, sampleRate), 300.0,
                                          burstSamples, amplitude, sampleRate));
        auto levels = repeatLevels(out[0], spacing, 6, burstSamples);
        // Dividing by the input amplitude makes both runs comparable: without compression the loud
        // and the quiet levels would match.
        for (auto& level : levels)
            level /= amplitude;
        return levels;
    };

    const auto quiet = repeats(0.01f, 44100.0f), loud = repeats(0.9f, 44100.0f);
    EXPECT_LT(measures::toDb(loud[0] / quiet[0]), -4.0); // compressed
    // From the first to the sixth repeat, the loud run must lose at least 3 dB less than the quiet
    // one.
    EXPECT_GT(measures::toDb(loud[5] / loud[0]), measures::toDb(quiet[5] / quiet[0]) + 3.0);

    const auto loudAtHigherRate = repeats(0.9f, 96000.0f);
    // Levels are taken relative to each run's own first repeat, so only the course of the decay is
    // compared between the rates, not the absolute level.
    for (size_t k = 1; k < loud.size(); ++k)
        EXPECT_NEAR(measures::toDb(loudAtHigherRate[k] / loudAtHigherRate[0]),
                    measures::toDb(loud[k] / loud[0]), 1.0)
            << "repeat " << k;
}

TEST(SixTapDelay, OneInputFeedsBothLinesAndOneOutputIsWrittenAlone)
{
    auto mono = wetRig({}, 44100.0f, 1, 2);
    auto out = mono.render(signals::impulse(blocksFor(0.1, 44100.0), 0, 0.01f));
    const size_t at = measures::peakIndex(out[0]);
    EXPECT_GT(measures::peak(out[0]), 1.0e-3f);
    // The same peak position on both outputs shows that the single input reached both lines.
    EXPECT_EQ(measures::peakIndex(out[1]), at);

    auto single = wetRig({{P::dryLeft, 100.0f}}, 44100.0f, 2, 1);
    out = single.render(signals::impulse(blocksFor(0.1, 44100.0), 0, 0.01f));
    ASSERT_EQ(out.size(), 1u);
    // The dry impulse appears at sample 0 with its full height, so the dry path adds neither delay
    // nor gain. The wet check skips the first 16 samples to keep this impulse out.
    EXPECT_NEAR(out[0][0], 0.01f, 1.0e-6f);         // dry
    EXPECT_GT(measures::peak(out[0], 16), 1.0e-3f); // and wet
}

TEST(SixTapDelay, SwitchedOffItKeepsTheDryAndLetsTheTailDie)
{
    auto rig = wetRig({{P::dryLeft, 100.0f}, {P::regenerationOn, 1.0f}, {P::regenLevel, 100.0f}});
    // Noise fills the line and the regeneration loop first, so that there is a tail to follow once
    // the effect is switched off.
    rig.render(signals::noise(blocksFor(0.5, 44100.0), 0.1f));
    rig.facade().setActive(0);
    const auto input = signals::noise(blocksFor(3.0, 44100.0), 0.1f, 7);
    const auto out = rig.render(input);

    std::vector<float> wetPart(out[0].size());
    // Subtracting the input leaves the wet signal alone, because the dry path passes it unchanged
    // at 100 %. Only the left output is used, as the right one has its dry level at 0.
    for (size_t i = 0; i < wetPart.size(); ++i)
        wetPart[i] = out[0][i] - input[i];
    EXPECT_GT(measures::rms(wetPart, 0, 4096), 1.0e-3); // the tail goes on at first
    // The last 8192 samples of the 3 s must have faded, even though noise kept arriving at the
    // input: while off, the line takes in nothing new that can be heard.
    EXPECT_LT(measures::rms(wetPart, wetPart.size() - 8192), 1.0e-5);
}

TEST(SixTapDelay, SilenceInGivesSilenceOutAfterTheTail)
{
    // Each stereo mode is tried with full regeneration and twelve taps on, a setting in which the
    // loop has much to carry.
    for (float stereo : {0.0f, 1.0f, 2.0f})
    {
        auto rig = wetRig({{P::regenerationOn, 1.0f},
                           {P::regenLevel, 100.0f},
                           {P::stereoMode, stereo},
                           {P::age, 100.0f},
                           {P::delayMod, 50.0f}});
        for (int c = 0; c < 2; ++c)
            for (int tap = 0; tap < 6; ++tap)
                rig.set(SixTapDelay::onOffRow(c, tap), 1.0f);
        rig.render(signals::noise(blocksFor(0.5, 44100.0), 0.8f));
        // Six seconds let the tail run out; only the second after them is judged.
        rig.render(signals::silence(blocksFor(6.0, 44100.0)));
        const auto out = rig.render(signals::silence(blocksFor(1.0, 44100.0)));
        for (const auto& channel : out)
        {
            // A decaying loop can sink into denormal numbers, which a peak limit alone would let
            // through, so the samples are checked for them too.
            EXPECT_TRUE(measures::isFiniteAndNormal(channel)) << stereo;
            EXPECT_LT(measures::peak(channel), 1.0e-6f) << stereo;
        }
    }
}

TEST(SixTapDelayConcurrency, ControlsTempoAndMetersFromTheMessageThreadWhileProcessing)
{
    ModelRig rig(SixTapDelay::type);
    // The callback holds the rig by reference, so its changes reach the same model that is
    // rendering. The interleaving differs from run to run, which is why finite output is asked for
    // and not exact values.
    expectFiniteWhileControlledFromAnotherThread(
        rig, [&](int i) { setRowTempoAndReadMeters(rig, SixTapDelay::numParameters, i); });
}

TEST(SixTapDelay, ProcessingAllocatesNothingWhileEveryControlChanges)
{
    ModelRig rig(SixTapDelay::type);
    // Passing the row count lets the helper reach the whole table, so a row added later is covered
    // as long as numParameters includes it.
    expectProcessingAllocatesNothingWhileEveryRowChanges(rig, SixTapDelay::numParameters);
}
} // namespace
