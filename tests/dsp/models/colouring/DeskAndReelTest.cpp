/*
 * Tests a model that runs a channel desk, a tape machine and a bus desk in series. Where exact
 * values or true silence matter, prepareDirect and runDirect drive the model itself, so the facade
 * adds no noise; the other tests go through ModelRig. Controls are set after prepare and reset.
 * The checks cover the parameter table, gains, power switches, meters, latency, mono use, decay,
 * in-place processing and control from a second thread.
 */
#include "dsp/models/colouring/DeskAndReel.h"
#include "tests/dsp/models/colouring/ColouringTestSupport.h"
#include "tests/dsp/models/compressors/CompressorChecks.h"
#include "tests/dsp/support/ConcurrentControls.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace dsptest;
using P = DeskAndReel::Param;
// Must stay equal to prepareDirect's default sample rate, or the test tones would be off their
// stated frequencies.
constexpr double rate = 44100.0;

TEST(DeskAndReel, ParameterTableAndInfo)
{
    // The order of the rows is the parameter index, so the list has to follow Param.
    expectParameterRows(DeskAndReel::type, {
                                               {"Console Power", nullptr, 0, 1, 2},
                                               {"Console model", nullptr, 0, 2, 2},
                                               {"Input Trim", "dB", -6, 6, 0},
                                               {"Mic Pre On/Off", nullptr, 0, 1, 2},
                                               {"Mix Level", "dB", -24, 6, 3},
                                               {"Tolerance On/Off", nullptr, 0, 1, 2},
                                               {"Instance count", nullptr, 0, 15, 2},
                                               {"Meter Input VU/PPM", nullptr, 0, 1, 2},
                                               {"Meter Output VU/PPM", nullptr, 0, 1, 2},
                                               {"Tape Power", nullptr, 0, 1, 2},
                                               {"Rec Level", "dB", -24, 24, 0},
                                               {"Play Back Level", "dB", -24, 24, 0},
                                               {"Tape Speed", nullptr, 0, 2, 2},
                                               {"Bias", nullptr, 0, 1, 2},
                                               {"Wow Flutter", nullptr, 0, 100, 0},
                                               {"Meter Tape VU/PPM", nullptr, 0, 1, 2},
                                               {"Meter Tape In/Out", nullptr, 0, 1, 2},
                                               {"Meter calibration", "dB", -36, 0, 0},
                                               {"Fondo scala meter", "dB", 0, 24, 0},
                                               {"Oversampling", nullptr, 0, 1, 2},
                                           });

    ModelRig rig(DeskAndReel::type);
    expectInfo(rig.info(), {20, 1, false, 0});
    rig.set(P::oversampling, 1.0f);
    EXPECT_EQ(rig.info().latencySamples, 4);
    // The twenty rows take indices 0 to 19, so 20 is the first one outside and is answered with
    // -1.
    EXPECT_EQ(rig.model().setParameter(20, false, 1.0f), -1.0f);
    // The bottom end of the mix level means off: it gives -1000 instead of the -24 dB in the
    // table.
    EXPECT_FLOAT_EQ(rig.model().setParameterNormalised(P::mixLevel, true, 0.0f), -1000.0f);
}

// With both power switches off, or the model switched off, only the gain of 1.02 between tape
// and bus is left.
TEST(DeskAndReel, PoweredDownItScalesByTheBusGainOnly)
{
    // The length is 128 whole blocks of 32. runDirect leaves an incomplete last block at zero,
    // which would break the exact comparison below.
    const Channels input{signals::noise(4096, 0.8f, 3), signals::noise(4096, 0.8f, 4)};
    Channels expected = input;
    for (auto& channel : expected)
        for (auto& x : channel)
            x *= 1.02f;

    // The mix and record levels are moved on purpose: with both sections off they must not change
    // a single sample.
    DeskAndReel switchedOff;
    prepareDirect(switchedOff, 2, 2,
                  {{P::consolePower, 0.0f},
                   {P::tapePower, 0.0f},
                   {P::mixLevel, -12.0f},
                   {P::recLevel, 12.0f}});
    EXPECT_EQ(runDirect(switchedOff, input, 2), expected);

    DeskAndReel inactive;
    prepareDirect(inactive, 2, 2, {{P::mixLevel, -12.0f}, {P::wowFlutter, 50.0f}});
    // The second way to the same result: the power switches are left alone and the whole model is
    // switched off instead.
    inactive.setActive(0);
    EXPECT_EQ(runDirect(inactive, input, 2), expected);
}

TEST(DeskAndReel, MixLevelAtItsOffEndSilencesTheTape)
{
    DeskAndReel chain;
    prepareDirect(chain, 2, 2, {});
    chain.setParameterNormalised(P::mixLevel, false, 0.0f);
    // The check covers only the last quarter, from sample 24576 or about 0.56 s, to leave time for
    // the glide and for the filters to die away.
    const auto out =
        runDirect(chain, {signals::noise(32768, 0.5f), signals::noise(32768, 0.5f, 2)}, 2);
    // The output gain glides down to exactly 0; what is left are the bus desk's filter tails.
    for (const auto& channel : out)
        EXPECT_LT(measures::peak(channel, 24576), 1.0e-5f);
}

TEST(DeskAndReel, ControlsReachTheirStages)
{
    // Measures with a fresh mono rig each time, so no setting or filter state carries over.
    // Tolerance is off in every run, the plain one included, so a difference between two results
    // comes from the given rows alone.
    const auto gainDb = [](std::initializer_list<std::pair<int, float>> rows)
    {
        ModelRig rig(DeskAndReel::type, 1, 1);
        rig.set(P::tolerance, 0.0f);
        rig.set(rows);
        return rig.sineGainDb(1000.0, 0.01f);
    };

    // Reference for the differences below, in which the chain's own gain cancels. For a trim of 6
    // the formula that follows gives 20 x 6 / 60 = 2 dB plus 0.2 x 6 = 1.2 dB.
    const double plain = gainDb({});
    // "Input Trim" v: the channel desk's mix level v and trim v / 3, a gain of
    // 10^(v / 60) x (10^(v / 20))^0.2 at low level.
    EXPECT_NEAR(gainDb({{P::inputTrim, 6.0f}}) - plain, 2.0 + 1.2, 0.15);
    EXPECT_NEAR(gainDb({{P::mixLevel, -6.0f}}) - plain, -6.0, 0.1);
    EXPECT_NEAR(gainDb({{P::playBackLevel, -12.0f}}) - plain, -12.0, 0.1);
    // With the console off the mix level must have no effect. Both sides subtract the same
    // reference, so this compares the two console-off gains directly.
    EXPECT_NEAR(gainDb({{P::consolePower, 0.0f}, {P::mixLevel, -6.0f}}) - plain,
                gainDb({{P::consolePower, 0.0f}}) - plain, 1.0e-3);
}

TEST(DeskAndReel, SwitchingBackOnRestartsTheTapeClean)
{
    const auto silenceAfterToggle = [](bool toggle)
    {
        DeskAndReel chain;
        // The desks off, so that only the tape holds what was played.
        prepareDirect(chain, 2, 2, {{P::wowFlutter, 100.0f}, {P::consolePower, 0.0f}});
        // The output is dropped; this run only fills the tape with sound.
        runDirect(chain, {signals::noise(8192, 0.5f), signals::noise(8192, 0.5f, 2)}, 2);
        if (toggle)
        {
            chain.setActive(0);
            chain.setActive(1);
        }
        // Eight blocks straight after the noise, so whatever comes out was held inside the model.
        const auto silence = signals::silence(256);
        return measures::peak(runDirect(chain, {silence, silence}, 2)[0]);
    };

    // The counter-check: without the toggle something must still be heard, otherwise the zero
    // below would prove nothing.
    EXPECT_GT(silenceAfterToggle(false), 1.0e-3f); // the tape still plays what it held
    EXPECT_EQ(silenceAfterToggle(true), 0.0f);
}

TEST(DeskAndReel, Meters)
{
    DeskAndReel chain;
    // Read before prepare: a level of 0.01 is 20 x log10(0.01) = -40 dB.
    EXPECT_FLOAT_EQ(chain.getMeter(DeskAndReel::tapeOutputMeter), -40.0f); // 0.01 at first
    prepareDirect(chain, 2, 2, {});
    // The reset brings this level to 0, whose logarithm is minus infinity, while the two meters
    // below report a fixed silent value.
    EXPECT_EQ(chain.getMeter(DeskAndReel::tapeOutputMeter),
              -std::numeric_limits<float>::infinity());
    EXPECT_EQ(chain.getMeter(DeskAndReel::channelMeter), DeskColourDSP::silentMeterDb);
    EXPECT_EQ(chain.getMeter(DeskAndReel::tapeInputMeter), ReelMachineDSP::silentMeterDb);
    // The valid meters are 0 to 4; an index beyond them reads 0.
    EXPECT_EQ(chain.getMeter(5), 0.0f);

    runDirect(chain, {signals::sine(8192, 1000.0, rate, 0.5f), signals::silence(8192)}, 2);
    for (int index : {0, 2, 3, 4})
    {
        SCOPED_TRACE(index);
        // Wide limits: they show that the meter left its silent value and stayed plausible, not
        // that it is calibrated.
        EXPECT_GT(chain.getMeter(index), -40.0f);
        EXPECT_LT(chain.getMeter(index), 20.0f);
    }
    EXPECT_EQ(chain.getMeter(DeskAndReel::tapeMeter), chain.getMeter(DeskAndReel::tapeInputMeter));
    chain.setParameter(P::meterTapeInOut, false, 1.0f);
    // One more block of 32 samples is all the switch gets before the meter must show the tape's
    // output.
    runDirect(chain, {signals::sine(32, 1000.0, rate, 0.5f), signals::silence(32)}, 2);
    EXPECT_EQ(chain.getMeter(DeskAndReel::tapeMeter), chain.getMeter(DeskAndReel::tapeOutputMeter));
}

// The facade leaves a stale right input behind a stereo block; a mono input must not read it.
// (A stereo pair of equal channels sounds different: the console's crosstalk works in stereo
// only.)
TEST(DeskAndReel, MonoInputFillsBothOutputsFromTheMonoChain)
{
    const auto input = signals::sine(16384, 700.0, rate, 0.6f);
    const std::initializer_list<std::pair<int, float>> rows = {
        {P::wowFlutter, 30.0f}, {P::recLevel, 6.0f}, {P::consoleModel, 2.0f}};

    // The reference: one channel in, one out, with the same rows.
    ModelRig monoOnly(DeskAndReel::type, 1, 1);
    monoOnly.set(rows);
    const auto expected = monoOnly.render({input});

    ModelRig mono(DeskAndReel::type);
    // Runs a stereo block with noise on the right first, so that a stale right input exists when
    // the rig turns mono.
    mono.render({signals::silence(512), signals::noise(512)});
    mono.set(rows);
    mono.prepare(1, 2, 44100.0f);
    mono.reset();
    // The comparison is exact, so the random generator is put back to its start; other draws than
    // in the reference run could change the samples.
    reseedSharedGenerator();
    const auto out = mono.render({input});
    EXPECT_EQ(out[0], expected[0]);
    EXPECT_EQ(out[1], expected[0]);
}

TEST(DeskAndReel, OversamplingDelaysByTheReportedLatency)
{
    const auto render = [](float oversampling)
    {
        DeskAndReel chain;
        prepareDirect(chain, 1, 1, {{P::oversampling, oversampling}, {P::consolePower, 0.0f}});
        return runDirect(chain, {signals::sine(8192, 300.0, rate, 0.1f)}, 1)[0];
    };
    // The tone's period is 44100 / 300 = 147 samples, so a shift by a whole period cannot pass for
    // a lag of 4. The same 4 is expected as the reported latency in the first test.
    EXPECT_EQ(measures::lagSamples(render(0.0f), render(1.0f), 16), 4);
}

TEST(DeskAndReel, SilenceAfterSoundDecaysWithoutDenormalsOrOffset)
{
    ModelRig rig(DeskAndReel::type);
    rig.set({{P::consoleModel, 2.0f}, {P::recLevel, 12.0f}, {P::wowFlutter, 60.0f}});
    rig.render(signals::noise(rig.samplesForBlocks(20), 0.9f));
    // Every sample of the tail must be finite and free of denormals, but the level and the offset
    // are judged only in its second half, after the decay.
    const auto tail = rig.render(signals::silence(rig.samplesForBlocks(900)));
    for (const auto& channel : tail)
    {
        EXPECT_TRUE(measures::isFiniteAndNormal(channel));
        EXPECT_LT(measures::peak(channel, channel.size() / 2), 1.0e-4f);
        EXPECT_LT(std::abs(measures::mean(channel, channel.size() / 2)), 1.0e-6);
    }
}

// The allocation check is given a type instead of an object, so this one fixes the model type and
// can be built without arguments.
struct ChainRig : ModelRig
{
    static constexpr int type = DeskAndReel::type;
    ChainRig() : ModelRig(type) {}
};

TEST(DeskAndReel, ProcessesInPlaceAndWithoutAllocating)
{
    // The setup turns oversampling on, so the in-place comparison also covers the 4x or 2x path
    // with its delay.
    compressors::expectInPlaceProcessingMatches<DeskAndReel>(
        [](DeskAndReel& chain)
        {
            prepareDirect(chain, 2, 2,
                          {{P::consoleModel, 1.0f}, {P::recLevel, 9.0f}, {P::oversampling, 1.0f}});
        });
    compressors::expectProcessingDoesNotAllocate<ChainRig>(
        {P::consoleModel, P::tapeSpeed, P::oversampling, P::consolePower, P::tapePower});
}

// The message thread sets controls, reads meters and the latency and switches the model while
// the audio thread processes: every hand-over is an atomic (ThreadSanitizer checks it).
TEST(DeskAndReelConcurrency, ControlsAndMetersWhileProcessing)
{
    ModelRig rig(DeskAndReel::type);
    expectFiniteWhileControlledFromAnotherThread(
        rig,
        [&](int i)
        {
            auto& model = rig.model();
            // The index walks through all parameters in turn while the value jumps around between
            // 0 and 1: i = 1, 2, 3 give 0.41, 0.82 and 0.22. As 101 shares no factor with the
            // number of parameters, each one meets changing values on every round.
            model.setParameterNormalised(i % DeskAndReel::numParameters, false,
                                         (float)((i * 7919) % 101) / 100.0f);
            // The values are thrown away; the reads are there only to coincide with the audio
            // thread's writes.
            for (int meter = 0; meter < 5; ++meter)
                (void)rig.facade().getMeter(meter);
            EffectInfo info;
            model.getInfo(info);
            if (i % 97 == 0)
                rig.facade().decayForSilence(100);
        });
}
} // namespace
