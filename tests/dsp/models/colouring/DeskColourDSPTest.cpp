/*
 * Checks a console colouring model from the outside: parameter table, power switch, crosstalk,
 * trim and mix controls, per-instance tolerance, behaviour at low sample rates, meters and
 * in-place processing. Most tests build a fresh DeskColourDSP, give prepareDirect the channel
 * counts and the controls to change, push a generated signal through runDirect and measure the
 * returned channels. Fresh models matter because several tests compare two renders sample by
 * sample, and filter state left by one would spoil the next. The meter test goes through ModelRig
 * and its facade instead.
 */
#include "dsp/models/colouring/DeskColourDSP.h"
#include "tests/dsp/models/colouring/ColouringTestSupport.h"
#include "tests/dsp/models/compressors/CompressorChecks.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace dsptest;
using P = DeskColourDSP::Param;
// Tests that pass no sample rate to prepareDirect count on the model running at this one: the
// measured frequencies and the 88-sample echo are derived from it.
constexpr double rate = 44100.0;

TEST(DeskColourDSP, ParameterTableAndInfo)
{
    expectParameterRows(DeskColourDSP::parameterTable, {
                                                           {"Console model", nullptr, 0, 2, 2},
                                                           {"Input Trim", "dB", -6, 6, 0},
                                                           {"Mix Level", "dB", -6, 6, 0},
                                                           {"Tolerance On/Off", nullptr, 0, 1, 2},
                                                           {"VU/PPM", nullptr, 0, 1, 2},
                                                           {"Instance count", nullptr, 0, 15, 2},
                                                           {"Power", nullptr, 0, 1, 2},
                                                           {"Channel/Bus", nullptr, 0, 1, 2},
                                                           {"Meter calibration", "dB", -36, 0, 0},
                                                           {"Fondo scala meter", "dB", 0, 24, 0},
                                                       });

    DeskColourDSP desk;
    EffectInfo info;
    desk.getInfo(info);
    expectInfo(info, {10, 1, false, 0});
    // The ten rows take indexes 0 to 9, so 10 is the first one past the end. The answer -1 lies
    // outside the 0 to 1 of the accepted calls below, which lets a caller tell a refusal from a
    // value.
    EXPECT_EQ(desk.setParameter(10, false, 1.0f), -1.0f);
    EXPECT_EQ(desk.setParameter(-3, false, 1.0f), -1.0f);
    // NaN comes back as 0, the bottom of the range, and 99 is held at the top row value: 15 / 15 =
    // 1.
    EXPECT_FLOAT_EQ(desk.setParameter(P::instanceCount, false, std::nanf("")), 0.0f);
    EXPECT_FLOAT_EQ(desk.setParameter(P::instanceCount, true, 99.0f), 1.0f);
}

TEST(DeskColourDSP, PowerOffPassesTheInputThroughExactly)
{
    DeskColourDSP desk;
    // The other controls are moved well away from neutral, so processing that stayed on would
    // alter the noise. The comparison below is exact, with no tolerance for a stray gain or delay.
    prepareDirect(desk, 2, 2,
                  {{P::power, 0.0f},
                   {P::consoleModel, 2.0f},
                   {P::inputTrim, 6.0f},
                   {P::instanceCount, 7.0f}});
    const Channels input{signals::noise(4096, 0.9f, 1), signals::noise(4096, 0.9f, 2)};
    EXPECT_EQ(runDirect(desk, input, 2), input);
    EXPECT_EQ(desk.getMeter(0), DeskColourDSP::silentMeterDb);
}

TEST(DeskColourDSP, SilenceGivesExactSilence)
{
    // Each console model is held to exact zero and not to a small bound, so even a tiny offset or
    // residue would fail.
    for (int model = 0; model < 3; ++model)
    {
        DeskColourDSP desk;
        prepareDirect(desk, 2, 2, {{P::consoleModel, (float)model}, {P::instanceCount, 5.0f}});
        const auto silence = signals::silence(8192);
        for (const auto& channel : runDirect(desk, {silence, silence}, 2))
            EXPECT_EQ(measures::peak(channel), 0.0f);
    }
}

// An impulse in the left channel only: the right channel carries the left's finished signal,
// high-passed and scaled by minus the crosstalk gain, and its echo 0.4 x as loud 2 ms later.
TEST(DeskColourDSP, CrosstalkFollowsTheConsoleModelAndMode)
{
    struct Case
    {
        int model, bus;
        float highpassHz, gain;
    };
    // In decibels the gains are -54 and -72 for model 0, -36 and -60 for model 1, and -30 and -54
    // for model 2, with bus mode the louder of each pair.
    for (const auto& c : {Case{0, 1, 100, 0.0019952620f}, Case{0, 0, 100, 0.00025118870f},
                          Case{1, 1, 4000, 0.015848933f}, Case{1, 0, 4000, 0.001f},
                          Case{2, 1, 1500, 0.031622775f}, Case{2, 0, 1500, 0.0019952620f}})
    {
        SCOPED_TRACE("model " + std::to_string(c.model) + " bus " + std::to_string(c.bus));
        DeskColourDSP desk;
        prepareDirect(desk, 2, 2,
                      {{P::tolerance, 0.0f},
                       {P::consoleModel, (float)c.model},
                       {P::channelOrBus, (float)c.bus}});
        const auto out =
            runDirect(desk, {signals::impulse(1024, 64, 0.5f), signals::silence(1024)}, 2);

        // The reference filter runs over the left output and not over the input, so the test need
        // not know what the colouring did to the impulse.
        FirstOrderSection highpass;
        highpass.sampleRate = (float)rate;
        highpass.setHighpass(c.highpassHz);
        alignas(16) float tap[1024];
        // The section handles 32 samples per call and carries its state into the next call, so the
        // blocks must be taken in order.
        for (size_t offset = 0; offset < 1024; offset += 32)
            highpass.processBlockTo(tap + offset, out[0].data() + offset);

        // 44100 x 0.002 = 88.2, cut to 88 whole samples. The impulse sits at 64, so its echo
        // starts at 152, well inside the 1024 samples.
        const int delay = (int)(rate * 0.002);
        ASSERT_EQ(delay, 88);
        float largestError = 0.0f, largest = 0.0f;
        for (size_t i = 0; i < 1024; ++i)
        {
            const float echo = i >= (size_t)delay ? tap[i - (size_t)delay] : 0.0f;
            const float expected = -c.gain * (tap[i] + 0.4f * echo);
            largestError = std::max(largestError, std::abs(out[1][i] - expected));
            largest = std::max(largest, std::abs(expected));
        }
        EXPECT_GT(largest, 0.0f);
        // The bound is relative, 0.1 % of the largest expected sample, so one limit serves both
        // the -30 dB and the -72 dB case.
        EXPECT_LT(largestError, 1.0e-3f * largest);
    }
}

TEST(DeskColourDSP, InputTrimActsInChannelModeOnly)
{
    // The sine is quiet to keep the saturation from masking the trim, and the first 8192 samples
    // are left out of the measurement while the filters settle.
    const auto levelDb = [](int bus, float trimDb)
    {
        DeskColourDSP desk;
        prepareDirect(desk, 1, 1, {{P::channelOrBus, (float)bus}, {P::inputTrim, trimDb}});
        const auto out = runDirect(desk, {signals::sine(16384, 1000.0, rate, 0.05f)}, 1);
        return measures::toDb(measures::goertzelAmplitude(out[0], 1000.0, rate, 8192));
    };

    // Going from -6 to +6 dB must raise the output by 12 dB; in bus mode the two renders must give
    // the very same level.
    EXPECT_NEAR(levelDb(0, 6.0f) - levelDb(0, -6.0f), 12.0, 0.2);
    EXPECT_EQ(levelDb(1, 6.0f), levelDb(1, -6.0f));
}

TEST(DeskColourDSP, ToleranceDetunesByInstanceAndRowZeroIsExact)
{
    const auto render = [](float toleranceOn, float instance)
    {
        DeskColourDSP desk;
        prepareDirect(
            desk, 1, 1,
            {{P::consoleModel, 1.0f}, {P::tolerance, toleranceOn}, {P::instanceCount, instance}});
        return runDirect(desk, {signals::noise(8192, 0.5f)}, 1)[0];
    };

    // Instance 0 is the reference row: switching the tolerance on changes nothing there. Instance
    // 3 must differ with it on, and match the reference again with it off.
    EXPECT_EQ(render(1.0f, 0.0f), render(0.0f, 0.0f));
    EXPECT_NE(render(1.0f, 3.0f), render(0.0f, 0.0f));
    EXPECT_EQ(render(0.0f, 3.0f), render(0.0f, 0.0f));
}

TEST(DeskColourDSP, MixLevelDrivesTheConsoleHarder)
{
    // Dividing by the fundamental removes the plain level change, so only the added distortion
    // counts. For a weak cubic curve 12 dB more drive would raise this ratio by about 24 dB, so
    // the 6 dB asked for leaves ample room.
    const auto thirdHarmonicDb = [](float mixDb)
    {
        DeskColourDSP desk;
        prepareDirect(desk, 1, 1, {{P::consoleModel, 1.0f}, {P::mixLevel, mixDb}});
        const auto out = runDirect(desk, {signals::sine(16384, 500.0, rate, 0.8f)}, 1);
        return measures::toDb(measures::goertzelAmplitude(out[0], 1500.0, rate, 8192) /
                              measures::goertzelAmplitude(out[0], 500.0, rate, 8192));
    };

    EXPECT_GT(thirdHarmonicDb(6.0f), thirdHarmonicDb(-6.0f) + 6.0);
}

// Below about 40 kHz the presence frequency would reach Nyquist; it is kept below it, so every
// instance's design stays stable.
TEST(DeskColourDSP, PresenceFilterStaysSoundAtLowRates)
{
    for (float sampleRate : {8000.0f, 22050.0f, 32000.0f, 38000.0f})
        for (int instance = 0; instance < 16; ++instance)
        {
            SCOPED_TRACE(std::to_string(sampleRate) + " Hz, instance " + std::to_string(instance));
            DeskColourDSP desk;
            // The mix level is at its maximum, so the stability check runs with the strongest
            // drive that this control gives.
            prepareDirect(desk, 2, 2, {{P::instanceCount, (float)instance}, {P::mixLevel, 6.0f}},
                          sampleRate);
            const auto out =
                runDirect(desk, {signals::impulse(16384, 0, 0.9f), signals::noise(16384, 0.5f)}, 2);
            for (const auto& channel : out)
                ASSERT_TRUE(measures::isFiniteAndNormal(channel));
            // The impulse has died away: nothing grows.
            EXPECT_LT(measures::peak(out[0], 12000), 1.0e-3f);
        }
}

TEST(DeskColourDSP, MetersReadTheDrivenLevel)
{
    auto rig = ModelRig(new DeskColourDSP(), 1, 2);
    EXPECT_EQ(rig.facade().getMeter(0), DeskColourDSP::silentMeterDb);
    rig.render(signals::sine(rig.samplesForBlocks(40), 1000.0, rate, 0.5f));
    const float level = rig.facade().getMeter(0);
    EXPECT_GT(level, -30.0f);
    EXPECT_LT(level, 20.0f);
    // With one input the second meter repeats the first, and an index past the two meters reads 0
    // rather than the silent level.
    EXPECT_EQ(rig.facade().getMeter(1), level);
    EXPECT_EQ(rig.facade().getMeter(2), 0.0f);
}
TEST(DeskColourDSP, ProcessesInPlaceLikeApart)
{
    for (float model : {0.0f, 1.0f, 2.0f})
        compressors::expectInPlaceProcessingMatches<DeskColourDSP>(
            [model](DeskColourDSP& desk)
            {
                prepareDirect(
                    desk, 2, 2,
                    {{P::consoleModel, model}, {P::instanceCount, 9.0f}, {P::mixLevel, 4.0f}});
            });
}
} // namespace
