/*
 * Checks a channel strip of nine switchable bands by rendering signals through it and reading its
 * meters, display data and loaded response lengths. The rig used here starts with every band off,
 * so a test switches on what it wants to hear and the rest passes the signal through. The first
 * tests cover the row table, latency and bypass, the middle ones single stages, their order and
 * the query calls, and the later ones the space responses, echo and tails. The last runs the audio
 * on its own thread while rows, meters and displays are used from another. Render lengths are
 * mostly multiples of 512 samples, which keeps the facade from adding delay.
 */
#include "dsp/codec/SpaceResponses.h"
#include "dsp/models/strip/VoiceStripDSP.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/support/ParameterRows.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace
{
using namespace dsptest;
using P = VoiceStripDSP::Param;

// The size is tied to the band count. Too many entries would not compile, but too few would leave
// zeros at the end, and row 0 would be set again in place of the missing band's switch.
constexpr int powerRows[VoiceStripDSP::numBands] = {
    P::micPrePower, P::tapePower,  P::enhancerPower, P::multibandPower, P::comprPower,
    P::eqPower,     P::spacePower, P::delayPower,    P::limiterPower};

/** A stereo rig at 44.1 kHz with every band switched off. */
struct StripRig : ModelRig
{
    explicit StripRig(int ins = 2, int outs = 2, float rate = 44100.0f)
        : ModelRig(VoiceStripDSP::type, ins, outs, rate)
    {
        // Without this the bands' own defaults would colour measurements meant for a single stage.
        for (int row : powerRows)
            set(row, 0.0f);
    }

    // The cast is valid because the constructor always asks for this type.
    VoiceStripDSP& strip() { return static_cast<VoiceStripDSP&>(model()); }
};

/** Samples for seconds at 44.1 kHz in whole 512-sample host blocks, so that the facade stays in
    its direct mode (no added delay). */
int wholeBlocks(double seconds)
{
    // Always goes on to the next block: 0.5 s is 22050 samples or 43.07 blocks, so 44 blocks or
    // 22528 samples. A time that fills its blocks exactly gets one block more.
    return (static_cast<int>(seconds * 44100.0) / 512 + 1) * 512;
}

float largestDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    // Compares the length both vectors share, so a shorter one sets the range and two empty ones
    // give 0.
    float d = 0.0f;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        d = std::max(d, std::abs(a[i] - b[i]));
    return d;
}

TEST(VoiceStripDSP, ParameterTable)
{
    // A row's place in this list is its index, counted from 0, so 73 rows end at index 72.
    expectParameterRows(
        VoiceStripDSP::type,
        {{"Mic Pre Power", nullptr, 0, 1, 2},      {"Mic Pre Solo", nullptr, 0, 1, 2},
         {"Mic Pre Model", nullptr, 0, 4, 2},      {"Mic Gain", "dB", -30, 15, 5},
         {"Mic Phase", nullptr, 0, 1, 2},          {"Mic Level", "dB", -15, 15, 0},
         {"Tape Power", nullptr, 0, 1, 2},         {"Tape Solo", nullptr, 0, 1, 2},
         {"Tape Model", nullptr, 0, 9, 2},         {"Tape Amount", nullptr, 0, 24, 0},
         {"Tape Blend", nullptr, 0, 10, 0},        {"Tape Level", "dB", -15, 15, 0},
         {"Enhancer Power", nullptr, 0, 1, 2},     {"Enhancer Solo", nullptr, 0, 1, 2},
         {"Enhancer Model", nullptr, 0, 4, 2},     {"Enhancer Amount", nullptr, 0, 10, 0},
         {"Enhancer Level", "dB", -15, 15, 0},     {"MultiB Power", nullptr, 0, 1, 2},
         {"MultiB Solo", nullptr, 0, 1, 2},        {"MultiB Model", nullptr, 0, 5, 2},
         {"De-box Amount", "dB", 0, 15, 0},        {"De-box Freq", "Hz", 200, 1000, 1},
         {"De-esser Amount", "dB", 0, 15, 0},      {"De-esser Freq", "Hz", 2000, 10000, 1},
         {"MultiB Level", "dB", -15, 15, 0},       {"Compr Power", nullptr, 0, 1, 2},
         {"Compr Solo", nullptr, 0, 1, 2},         {"Compr Model", nullptr, 0, 4, 2},
         {"Compr Amount", "dB", 0, 24, 0},         {"Compr Time", nullptr, -10, 10, 0},
         {"Compr LF Sens", "dB", 0, -15, 0},       {"Compr Level", "dB", -15, 15, 0},
         {"EQ Power", nullptr, 0, 1, 2},           {"EQ Solo", nullptr, 0, 1, 2},
         {"EQ Model", nullptr, 0, 6, 2},           {"EQ Low Cut", "Hz", 20, 300, 1},
         {"EQ Low Gain", "dB", -15, 15, 0},        {"EQ Low Freq", "Hz", 50, 400, 1},
         {"EQ Mid Gain", "dB", -15, 15, 0},        {"EQ Mid Freq", "Hz", 200, 5000, 1},
         {"EQ High Gain", "dB", -15, 15, 0},       {"EQ High Freq", "Hz", 1500, 16000, 1},
         {"EQ Level", "dB", -15, 15, 0},           {"Space Power", nullptr, 0, 1, 2},
         {"Space Solo", nullptr, 0, 1, 2},         {"Space Model", nullptr, 0, 24, 2},
         {"Space Amount", nullptr, 0, 10, 0},      {"Space Wide", nullptr, -10, 10, 0},
         {"Space Tone", nullptr, -10, 10, 0},      {"Space Level", "dB", -15, 15, 0},
         {"Delay Power", nullptr, 0, 1, 2},        {"Delay Solo", nullptr, 0, 1, 2},
         {"Delay Model", nullptr, 0, 6, 2},        {"Delay Amount", nullptr, 0, 10, 0},
         {"Delay Time", "sec", 0.07f, 1.3f, 1},    {"sync_speed", nullptr, 0, 10, 2},
         {"Delay Sync on/off", nullptr, 0, 1, 2},  {"Delay Level", "dB", -15, 15, 0},
         {"Limiter Power", nullptr, 0, 1, 2},      {"Limiter Solo", nullptr, 0, 1, 2},
         {"Limiter Threshold", "dB", -27, 0, 0},   {"Master Left", "dB", -48, 6, 10},
         {"Master Right", "dB", -48, 6, 10},       {"Master Stereo Mode", nullptr, 0, 1, 2},
         {"Oversampling", nullptr, 0, 2, 2},       {"EQ position", nullptr, 0, 1, 2},
         {"Mic Pre HPF", nullptr, 0, 1, 2},        {"Space Depth", "s", 0, 0.03f, 0},
         {"EQ HPF onoff", nullptr, 0, 1, 2},       {"Debox cue onoff", nullptr, 0, 1, 2},
         {"De-esser cue onoff", nullptr, 0, 1, 2}, {"Expander Gate", nullptr, -60, 0, 0},
         {"Reverb Time mult", "%", 10, 200, 0}});

    StripRig rig;
    const auto info = rig.info();
    EXPECT_EQ(info.numParameters, 73);
    EXPECT_EQ(info.kind, 6);
    EXPECT_FALSE(info.usesTempo);

    // "Compr LF Sens" runs from 0 down to -15.
    EXPECT_FLOAT_EQ(rig.set(P::comprLfSens, -15.0f), 1.0f);
    // The range runs backwards, so the normalised value is -6 / -15 = 0.4.
    EXPECT_FLOAT_EQ(rig.set(P::comprLfSens, -6.0f), 0.4f);
    // Index 73 is the first one past the table. The answer -1 lies outside 0..1 and so cannot be
    // taken for a normalised value.
    EXPECT_FLOAT_EQ(rig.model().setParameter(73, false, 1.0f), -1.0f);
    EXPECT_FLOAT_EQ(rig.model().setParameter(-1, false, 1.0f), -1.0f);
}

TEST(VoiceStripDSP, OversamplingSetsTheLatencyAndDelaysTheBypassedSignal)
{
    const auto input = signals::noise(8192, 0.5f);
    // Pairs of the row's setting and the latency in samples that it must report and really cause.
    for (const auto& [setting, latency] : {std::pair{0, 0}, std::pair{1, 3}, std::pair{2, 4}})
    {
        SCOPED_TRACE(setting);
        StripRig rig;
        rig.set(P::oversampling, static_cast<float>(setting));
        EXPECT_EQ(rig.info().latencySamples, latency);

        // Every band off: the front stages still pass the oversamplers.
        auto out = rig.render({input, input});
        EXPECT_EQ(measures::lagSamples(input, out[0], 16), latency);

        // Inactive: a plain copy, delayed by the same latency.
        rig.facade().setActive(0);
        out = rig.render({input, input});
        // Starts one host block after the latency, which leaves out what the active run before the
        // switch may still hold. The offset also keeps the index into the input from going below
        // 0.
        for (size_t i = static_cast<size_t>(latency) + 512; i < input.size(); ++i)
            ASSERT_NEAR(out[1][i], input[i - static_cast<size_t>(latency)], 1.0e-6f) << i;
    }
}

TEST(VoiceStripDSP, WithEveryBandOffTheOutputIsTheInputThroughTheMasterGains)
{
    StripRig rig;
    // Two different noises, so that swapped or mixed channels would show as a large difference.
    const auto left = signals::noise(4096, 0.5f, 1), right = signals::noise(4096, 0.5f, 2);
    auto out = rig.render({left, right});
    // Only the facade's anti-denormal noise is added.
    EXPECT_LT(largestDifference(out[0], left), 1.0e-6f);
    EXPECT_LT(largestDifference(out[1], right), 1.0e-6f);

    // Master mono averages the channels; equal masters give equal channels.
    rig.set(P::masterStereoMode, 0.0f);
    out = rig.render({left, right});
    // Exact equality over the whole render: the mono switch must act from the first sample, not
    // glide in.
    EXPECT_EQ(out[0], out[1]);
    EXPECT_NEAR(out[0][100], 0.5f * (left[100] + right[100]), 1.0e-6f);
}

TEST(VoiceStripDSP, EachStageAloneLeavesItsSignature)
{
    const float rate = 44100.0f;
    const auto tone = signals::sine(22528, 1000.0, rate, 0.25f);
    // Leaves out the first quarter of a second, 11025 samples, while gains and filters settle.
    const auto settled = [](const std::vector<float>& x) { return measures::rms(x, 11025); };

    {
        SCOPED_TRACE("mic pre: gain, phase and level");
        StripRig rig;
        // Both rows carry 3 dB offsets that cancel at 0 dB.
        rig.set({{P::micPrePower, 1}, {P::micGain, 9.0f}, {P::micLevel, 0.0f}});
        auto out = rig.render(tone);
        EXPECT_NEAR(measures::toDb(settled(out[0]) / settled(tone)), 9.0, 0.05);
        // The gain goes back to 0 dB so that the sign is the one change left between input and
        // output.
        rig.set({{P::micGain, 0.0f}, {P::micPhase, 1}});
        out = rig.render(tone);
        // Two neighbouring samples are compared, because a sine merely shifted in time could match
        // the inverted tone at a single one.
        EXPECT_NEAR(out[0][20000], -tone[20000], 1.0e-5f);
        EXPECT_NEAR(out[0][20001], -tone[20001], 1.0e-5f);
    }
    {
        SCOPED_TRACE("tape: blend 0 leaves the input times the tape level");
        StripRig rig;
        rig.set({{P::tapePower, 1}, {P::tapeModel, 3}, {P::tapeBlend, 0.0f}, {P::tapeLevel, 6.0f}});
        const auto out = rig.render(tone);
        EXPECT_NEAR(measures::toDb(settled(out[0]) / settled(tone)), 6.0, 0.05);
    }
    {
        SCOPED_TRACE("equaliser: a mid boost at its frequency");
        StripRig rig;
        // The tone sits on the band's centre, where the boost is greatest; anything from 13 to 15
        // dB passes.
        rig.set({{P::eqPower, 1}, {P::eqModel, 4}, {P::eqMidFreq, 1000.0f}, {P::eqMidGain, 15.0f}});
        const auto out = rig.render(tone);
        EXPECT_NEAR(measures::toDb(settled(out[0]) / settled(tone)), 14.0, 1.0);
    }
    {
        SCOPED_TRACE("limiter: a loud tone is held below full scale");
        StripRig rig;
        // A peak of 0.9 is about -0.9 dB, some 19 dB over this threshold, so the reduction meter
        // has to move clearly.
        rig.set({{P::limiterPower, 1}, {P::limiterThreshold, -20.0f}});
        const auto out = rig.render(signals::sine(45056, 200.0, rate, 0.9f));
        EXPECT_LT(measures::peak(out[0], 22050), 1.0f);
        EXPECT_LT(rig.facade().getMeter(80), -3.0f);
    }
    {
        SCOPED_TRACE("compressor: reduces a loud tone, 1.5 in and 2/3 out around it");
        StripRig rig;
        rig.set({{P::comprPower, 1}, {P::comprAmount, 24.0f}});
        const auto loud = signals::sine(45056, 1000.0, rate, 0.5f);
        const auto out = rig.render(loud);
        // Level and meter are checked together, so neither a gain change without a reading nor a
        // reading without a gain change can pass.
        EXPECT_LT(settled(out[0]), 0.9 * settled(loud));
        EXPECT_LT(rig.facade().getMeter(41), -1.0f);
    }
    {
        SCOPED_TRACE("space: a tail after the input stops");
        StripRig rig;
        rig.set({{P::spacePower, 1}, {P::spaceModel, 15}, {P::spaceAmount, 10.0f}});
        const auto out = rig.render(signals::impulse(45056, 0, 1.0f));
        // The window from 0.1 to 0.5 s lies well after the impulse, so what is found there comes
        // from the tail.
        EXPECT_GT(measures::rms(out[0], 4410, 22050), 1.0e-4);
    }
    {
        SCOPED_TRACE("enhancer and multiband change the signal");
        for (int row : {P::enhancerPower, P::multibandPower})
        {
            StripRig rig;
            // All three amounts are set in both passes; those of the band that stays off have no
            // effect.
            rig.set({{row, 1},
                     {P::enhancerAmount, 10.0f},
                     {P::deEsserAmount, 15.0f},
                     {P::deBoxAmount, 15.0f}});
            const auto noise = signals::noise(22528, 0.5f);
            const auto out = rig.render(noise);
            // A strip with all bands off stays within 1e-6 of its input, so 1e-3 is far beyond
            // what bypass could cause.
            EXPECT_GT(largestDifference(out[0], noise), 1.0e-3f) << row;
        }
    }
}

TEST(VoiceStripDSP, StagesRunInTheirOrder)
{
    // A tape drive in front of the limiter is held by it; the limiter in front of the tape would
    // let the drive through. The equaliser in front of the compressor is levelled by it.
    const auto tone = signals::sine(45056, 300.0, 44100.0, 0.5f);
    StripRig rig;
    // 12 dB is a factor of about 4, so the 0.5 tone reaches the limiter at about 2. With the
    // limiter first it would leave the strip at about 2 and fail the check.
    rig.set({{P::micPrePower, 1},
             {P::micGain, 12.0f},
             {P::limiterPower, 1},
             {P::limiterThreshold, 0.0f}});
    const auto out = rig.render(tone);
    EXPECT_LT(measures::peak(out[0], 22050), 1.0f);

    // Position 0 puts the equaliser before the dynamics and 1 after them, where its 15 dB reach
    // the output untouched by the compressor.
    const auto levelWithEq = [&](float position)
    {
        StripRig r;
        r.set({{P::comprPower, 1},
               {P::comprAmount, 20.0f},
               {P::eqPower, 1},
               {P::eqLevel, 15.0f},
               {P::eqPosition, position}});
        return measures::rms(r.render(tone)[0], 22050);
    };
    // Before the dynamics the 15 dB are mostly taken back by the compressor.
    EXPECT_LT(levelWithEq(0.0f) * 2.0, levelWithEq(1.0f));
}

TEST(VoiceStripDSP, SoloingABandBypassesTheOthers)
{
    StripRig rig;
    for (int row : powerRows)
        rig.set(row, 1.0f);
    rig.set(P::spaceSolo, 1.0f);

    float states[VoiceStripDSP::numBands];
    rig.model().getDisplayData(4, states, VoiceStripDSP::numBands);
    for (int b = 0; b < VoiceStripDSP::numBands; ++b)
    {
        int state = 0;
        // The states are integers stored in the float buffer. Copying the bytes recovers them;
        // converting the float's value would give a different number.
        std::memcpy(&state, states + b, sizeof(state));
        // The soloed band reports 2. The others still report 1, since a solo bypasses them without
        // changing their power rows.
        EXPECT_EQ(state, b == VoiceStripDSP::spaceBand ? 2 : 1) << b;
    }

    // The space alone at amount 0: the dry path only.
    rig.set(P::spaceAmount, 0.0f);
    // All nine bands are still powered, limiter and compressor included. The output can match the
    // noise only if the solo really keeps them out.
    const auto noise = signals::noise(22528, 0.5f);
    const auto out = rig.render({noise, noise});
    // The first 8192 samples are left out, so that the change to the soloed path can settle.
    EXPECT_LT(largestDifference(std::vector<float>(out[0].begin() + 8192, out[0].end()),
                                std::vector<float>(noise.begin() + 8192, noise.end())),
              1.0e-4f);
}

TEST(VoiceStripDSP, DisplayDataNeverWritesPastItsCount)
{
    StripRig rig;
    auto& model = rig.model();
    rig.set(P::eqMidGain, 6.0f);

    // The buffer is longer than the curve and filled with a marker value, so a write past the
    // allowed count changes a marker that is then checked.
    std::vector<float> buffer(400, 123.0f);
    EXPECT_EQ(model.getDisplayData(2, buffer.data(), 10), 10);
    EXPECT_EQ(buffer[10], 123.0f);
    // When the buffer has room to spare, the curve's own length is the limit and is what the call
    // returns.
    EXPECT_EQ(model.getDisplayData(2, buffer.data(), 400), VoiceStripDSP::numCurvePoints);
    EXPECT_EQ(buffer[VoiceStripDSP::numCurvePoints], 123.0f);

    // The curve has overwritten the start of the buffer, so the markers are put back before the
    // next queries.
    std::fill(buffer.begin(), buffer.end(), 123.0f);
    model.getDisplayData(4, buffer.data(), 3);
    EXPECT_EQ(buffer[3], 123.0f);
    EXPECT_EQ(model.getDisplayData(0, buffer.data(), 5), 5);
    EXPECT_EQ(buffer[5], 123.0f);

    // Query 3 reads a frequency from the buffer and returns a curve index. 22 Hz is index 0, and
    // zero or negative frequencies must land there as well.
    float f = 22.0f;
    EXPECT_EQ(model.getDisplayData(3, &f, 1), 0);
    f = 0.0f;
    EXPECT_EQ(model.getDisplayData(3, &f, 1), 0);
    f = -5.0f;
    EXPECT_EQ(model.getDisplayData(3, &f, 1), 0);
    // Query 5 goes the other way, from index to frequency, so index 0 gives back 22.
    f = 0.0f;
    EXPECT_EQ(model.getDisplayData(5, &f, 1), 22);
    // Far beyond the range of an int, so the value has to be limited before it is converted; the
    // result must still be a positive frequency.
    f = 1.0e30f;
    EXPECT_GT(model.getDisplayData(5, &f, 1), 0);
    // A null buffer is answered with 0 points even though the count asks for a full curve.
    EXPECT_EQ(model.getDisplayData(2, nullptr, 325), 0);
}

TEST(VoiceStripDSP, EqualiserCurveIsFlatAtZeroGainsAndFollowsTheBands)
{
    StripRig rig;
    std::vector<float> curve(VoiceStripDSP::numCurvePoints);
    rig.model().getDisplayData(2, curve.data(), VoiceStripDSP::numCurvePoints);
    // With all gains at 0 dB the curve must be flat, low cut included, within 0.01 dB at every
    // point.
    for (float db : curve)
        ASSERT_NEAR(db, 0.0f, 0.01f);

    rig.set({{P::eqMidGain, 15.0f}, {P::eqMidFreq, 1000.0f}});
    rig.model().getDisplayData(2, curve.data(), VoiceStripDSP::numCurvePoints);
    float f = 1000.0f;
    // Asks the strip for the index that belongs to 1 kHz, so the test need not repeat the
    // frequency scale.
    const int at = rig.model().getDisplayData(3, &f, 1);
    EXPECT_GT(curve[static_cast<size_t>(at)], 10.0f);
    // Index 0 is 22 Hz, far below the boosted band, so it must stay close to 0 dB.
    EXPECT_NEAR(curve[0], 0.0f, 1.0f);
}

TEST(VoiceStripDSP, MetersAreClearedByTheirReadAndFloorOnSilence)
{
    StripRig rig;
    rig.set(P::micPrePower, 1.0f);
    rig.render(signals::noise(4096, 0.5f));
    // Reading clears the value. With no render in between, the second read gives the floor of
    // -10000.
    EXPECT_GT(rig.facade().getMeter(0), -20.0f);
    EXPECT_EQ(rig.facade().getMeter(0), -10000.0f);
    // The limiter is off here, and its reduction meter rests at 0.1 instead of the floor.
    EXPECT_NEAR(rig.facade().getMeter(80), 0.1f, 1.0e-6f);
    // An index without a meter gives 0, which differs from the floor of a silent one.
    EXPECT_EQ(rig.facade().getMeter(99), 0.0f);
    EXPECT_GT(rig.facade().getMeter(81), -20.0f);
    EXPECT_EQ(rig.facade().getMeter(81), -10000.0f);
}

TEST(VoiceStripDSP, DynamicsStaticCurves)
{
    const auto tone = signals::sine(45056, 500.0, 44100.0, 0.5f);
    {
        SCOPED_TRACE("de-box amount 0: no reduction below full scale");
        StripRig rig;
        rig.set({{P::multibandPower, 1}, {P::deBoxAmount, 0.0f}, {P::deEsserAmount, 0.0f}});
        const auto out = rig.render(tone);
        // The ratio is taken over the second half of the render, with input and output cut at the
        // same sample.
        EXPECT_NEAR(measures::toDb(measures::rms(out[0], 22050) / measures::rms(tone, 22050)), 0.0,
                    0.1);
    }
    {
        SCOPED_TRACE("de-box amount 15: the band is reduced");
        StripRig rig;
        // The band is moved onto the 500 Hz tone; elsewhere in its range it would act on the tone
        // less.
        rig.set({{P::multibandPower, 1}, {P::deBoxAmount, 15.0f}, {P::deBoxFreq, 500.0f}});
        const auto out = rig.render(tone);
        EXPECT_LT(measures::toDb(measures::rms(out[0], 22050) / measures::rms(tone, 22050)), -3.0);
        EXPECT_LT(rig.facade().getMeter(31), -3.0f);
    }
    {
        SCOPED_TRACE("gate: a quiet tone is shut below the threshold, bypassed at -59 dB");
        const auto quiet = signals::sine(45056, 500.0, 44100.0, 0.01f);
        const auto levelAt = [&](float gateDb)
        {
            StripRig rig;
            // The tone's peak of 0.01 is -40 dB, under the threshold of -10. Amount 0 keeps the
            // compressor itself from reducing the level, so the gate makes the difference.
            rig.set({{P::comprPower, 1}, {P::comprAmount, 0.0f}, {P::expanderGate, gateDb}});
            return measures::rms(rig.render(quiet)[0], 22050);
        };
        // A factor of 0.1 means the shut gate takes at least 20 dB off.
        EXPECT_LT(levelAt(-10.0f), 0.1 * levelAt(-59.0f));
    }
    {
        SCOPED_TRACE("limiter: silence reads 0.1 dB of reduction meter");
        StripRig rig;
        rig.set(P::limiterPower, 1.0f);
        rig.render(signals::silence(4096));
        EXPECT_NEAR(rig.facade().getMeter(80), 0.1f, 1.0e-6f);
    }
}

TEST(VoiceStripDSP, TapeDriveCircuitStaysAudibleAtFullAmount)
{
    for (int model : {8, 9})
    {
        StripRig rig;
        rig.set({{P::tapePower, 1},
                 {P::tapeModel, (float)model},
                 {P::tapeAmount, 24.0f},
                 {P::tapeBlend, 10.0f}});
        const auto out = rig.render(signals::sine(22528, 1000.0, 44100.0, 0.25f));
        // The input's RMS is 0.25 / sqrt(2) = 0.177, so the full amount may cost at most about 11
        // dB.
        EXPECT_GT(measures::rms(out[0], 11025), 0.05) << model;
    }
}

TEST(VoiceStripDSP, SpacesLoadTheirResponsesAndShortenTheLongOnes)
{
    StripRig rig;
    auto& strip = rig.strip();
    // Full lengths in samples, one per space model in the model's order. The loop below indexes
    // this list, so a new response needs an entry here too.
    const int lengths[] = {8378,  5956,   8891,   8091,   6834,  9102,   9529,   9755,  7114,
                           7225,  7463,   8360,   6987,   4677,  4377,   176401, 99831, 176401,
                           14314, 264600, 321087, 174597, 97020, 176400, 123480};
    for (int model = 0; model < spaceResponses::numResponses; ++model)
    {
        rig.set(P::spaceModel, (float)model);
        const int expected = model < 15 ? lengths[model] : lengths[model] / 2;
        // Nothing is rendered and the space band is off, so setting the row must itself load the
        // response before it returns.
        EXPECT_EQ(strip.getLoadedSpaceLength(), expected) << model;
    }

    // Models from 15 on scale with the multiplier: the length is the full one times percent / 200.
    // The default gave half above, 200 % gives all 176401 samples, and 10 % gives 176401 / 20 =
    // 8820.
    rig.set(P::spaceModel, 15.0f);
    rig.set(P::reverbTimeMult, 200.0f);
    EXPECT_EQ(strip.getLoadedSpaceLength(), 176401);
    rig.set(P::reverbTimeMult, 10.0f);
    EXPECT_EQ(strip.getLoadedSpaceLength(), 8820);

    // Both fade starts fit 176401 x m x m / 8: multiplier 2 gives 88200 and 0.1 gives 220. The
    // exponent is 1 / 2 = 0.5 for the first, but 2 and not 10 for the second.
    const auto s = SpaceResponse::shorteningFor(176401, 2.0f);
    EXPECT_EQ(s.fadeStart, 88200);
    EXPECT_FLOAT_EQ(s.fadeExponent, 0.5f);
    EXPECT_FLOAT_EQ(SpaceResponse::shorteningFor(176401, 0.1f).fadeExponent, 2.0f);
    EXPECT_EQ(SpaceResponse::shorteningFor(176401, 0.1f).fadeStart, 220);

    // A short room keeps its whole response whatever the multiplier.
    rig.set(P::spaceModel, 3.0f);
    rig.set(P::reverbTimeMult, 10.0f);
    // The multiplier is still 10 %, yet the length is the full entry for model 3.
    EXPECT_EQ(strip.getLoadedSpaceLength(), 8091);
}

TEST(VoiceStripDSP, SpaceDecayAndLevelPerEntry)
{
    for (int model : {0, 14, 15, 20})
    {
        SCOPED_TRACE(model);
        StripRig rig;
        rig.set({{P::spacePower, 1}, {P::spaceModel, (float)model}, {P::spaceAmount, 10.0f}});
        // The models below 15 are at most 9755 samples long, so half a second holds their tail;
        // the longer ones get 4 s.
        const int n = wholeBlocks(model < 15 ? 0.5 : 4.0);
        rig.render(signals::silence(wholeBlocks(0.5))); // the fade to the new space
        const auto out = rig.render(signals::impulse(n, 0, 1.0f));
        // Starts at sample 64 because the dry impulse at 0 would otherwise hide how loud the space
        // is.
        const double early = measures::rms(out[0], 64, n / 8);
        // The last eighth of the render must have fallen by at least 20 dB from the first.
        const double late = measures::rms(out[0], n - n / 8, n);
        EXPECT_GT(early, 1.0e-4);
        EXPECT_LT(late, 0.1 * early);
        EXPECT_TRUE(measures::isFiniteAndNormal(out[0]));
    }
}

TEST(VoiceStripDSP, SpaceIsBuiltAgainForThePreparedChannels)
{
    // Built for one channel at construction, the space plays both of its channels once the
    // strip is prepared for two.
    StripRig rig;
    rig.set({{P::spacePower, 1}, {P::spaceAmount, 10.0f}, {P::spaceModel, 16.0f}});
    rig.render(signals::silence(22528));
    const auto impulse = signals::impulse(22528, 0, 1.0f);
    // Both inputs are the same, so a difference between the outputs has to come from the space's
    // two channels.
    const auto out = rig.render({impulse, impulse});
    EXPECT_GT(largestDifference(out[0], out[1]), 1.0e-3f);
}

TEST(VoiceStripDSP, SpaceDepthDelaysTheWetSignal)
{
    // The wet signal's first sample, after the dry impulse at 0: the room's own start plus the
    // pre-delay, which is at least one block.
    const auto firstWet = [](float depth)
    {
        StripRig rig;
        rig.set({{P::spacePower, 1}, {P::spaceAmount, 10.0f}, {P::spaceDepth, depth}});
        // Lets the change to these settings finish, so that the impulse meets a steady delay.
        rig.render(signals::silence(22528));
        const auto out = rig.render(signals::impulse(4096, 0, 1.0f));
        // Starts at 1 to step over the dry impulse. If nothing exceeds the threshold the result is
        // 4096, the render's length.
        int first = 1;
        while (first < 4096 && std::abs(out[0][static_cast<size_t>(first)]) < 1.0e-6f)
            ++first;
        return first;
    };
    const int shortest = firstWet(0.0f);
    // 0.5 ms is 22 samples, less than the minimum of one 32-sample block, so it must act like
    // depth 0.
    EXPECT_EQ(firstWet(0.0005f), shortest);
    // 0.03 s is 1323 samples. Depth 0 already waits 32, so the difference is 1291.
    EXPECT_EQ(firstWet(0.03f) - shortest, 1323 - 32);
}

TEST(VoiceStripDSP, EchoRepeatTimeFollowsDelayTime)
{
    const auto firstEcho = [](float seconds)
    {
        StripRig r;
        r.set({{P::delayPower, 1},
               {P::delayModel, 0.0f},
               {P::delayAmount, 10.0f},
               {P::delayTime, seconds}});
        const auto out = r.render(signals::impulse(88064, 0, 0.5f));
        // The loudest sample after index 1000 is taken as the echo; starting there leaves out the
        // dry impulse at 0.
        return static_cast<double>(measures::peakIndex(out[0], 1000)) / 44100.0;
    };
    const double shortEcho = firstEcho(0.2f), longEcho = firstEcho(0.4f);
    EXPECT_GT(shortEcho, 0.05);
    // The ratio is tested and not the times themselves: doubling the row's seconds must double the
    // echo's distance, within 10 %.
    EXPECT_NEAR(longEcho / shortEcho, 2.0, 0.2);
}

TEST(VoiceStripDSP, SilenceInSilenceOutAfterTheTail)
{
    StripRig rig;
    for (int row : powerRows)
        rig.set(row, 1.0f);
    // Model 20 has the longest response in the length list, which makes it the hardest case for a
    // tail to end.
    rig.set({{P::spaceModel, 20.0f},
             {P::spaceAmount, 10.0f},
             {P::delayAmount, 3.0f},
             {P::micPreModel, 2.0f},
             {P::tapeModel, 8.0f},
             {P::oversampling, 2.0f}});
    rig.render(signals::noise(wholeBlocks(1.0), 0.5f));
    // Long enough for the space's tail and the delay's repeats to die away one after the other.
    const auto out = rig.render(signals::silence(wholeBlocks(20.0)));
    for (const auto& channel : out)
    {
        EXPECT_TRUE(measures::isFiniteAndNormal(channel));
        // Looks at the final second alone, where the peak must be under 1e-4, or -80 dB.
        EXPECT_LT(measures::peak(channel, channel.size() - 44100), 1.0e-4f);
    }
}

TEST(VoiceStripDSP, MonoInputFeedsBothOutputsFromTheSpaceOn)
{
    // One input and two outputs. The stages switched on here come before the space, so both
    // outputs must carry the same samples.
    StripRig rig(1, 2);
    rig.set({{P::micPrePower, 1}, {P::eqPower, 1}, {P::eqMidGain, 6.0f}});
    const auto out = rig.render(signals::noise(8192, 0.5f));
    // Without this check two silent outputs would pass the comparison below.
    EXPECT_GT(measures::rms(out[0]), 0.01);
    EXPECT_EQ(out[0], out[1]);
}

TEST(VoiceStripDSPConcurrency, NoAllocationOnTheAudioThreadWhileSpacesAndStagesSwitch)
{
    StripRig rig;
    for (int row : powerRows)
        rig.set(row, 1.0f);
    std::atomic<bool> running{true};
    // Counts finished blocks, so that the control loop can tell when the audio thread has moved
    // on.
    std::atomic<int> blocks{0};
    std::atomic<long> allocations{0};
    std::atomic<bool> allFinite{true};

    std::thread audio(
        [&]
        {
            const auto input = signals::noise(512, 0.3f, 3);
            std::vector<float> left(512), right(512);
            const float* in[2] = {input.data(), input.data()};
            float* out[2] = {left.data(), right.data()};
            // Declared after the buffers, so their allocations are not counted and the loop below
            // is.
            zeltest::ScopedAllocationCounter counter;
            while (running)
            {
                rig.facade().process(out, in, 512);
                for (float x : left)
                    if (!std::isfinite(x))
                        allFinite = false;
                ++blocks;
            }
            // Stored at the end of the thread's work, for the test to read after the join.
            allocations = counter.getCount();
        });

    auto& model = rig.model();
    for (int i = 0; i < 400; ++i)
    {
        // Every tenth step changes the space: 400 steps make 40 changes, so all 25 models come up
        // at least once. Halfway between, the multiplier moves within 10 to 199 %, and the other
        // steps walk through the rows with scattered values from 0 to 1.
        if (i % 10 == 0)
            model.setParameter(P::spaceModel, false, static_cast<float>((i / 10) % 25));
        else if (i % 10 == 5)
            model.setParameter(P::reverbTimeMult, false, static_cast<float>(10 + (i * 13) % 190));
        else
            model.setParameterNormalised(i % VoiceStripDSP::numParameters, false,
                                         static_cast<float>((i * 7919) % 101) / 100.0f);
        // Meters are read here while the audio thread writes them, as a user interface would do.
        for (int meter : {0, 31, 32, 41, 42, 80, 81})
            (void)rig.facade().getMeter(meter);
        float display[VoiceStripDSP::numCurvePoints];
        model.getDisplayData(i % 6, display, VoiceStripDSP::numCurvePoints);
        // Every fifth step waits until another block is done. Those are exactly the steps that
        // change the space or its time, so the audio runs between these changes instead of meeting
        // them all at once.
        const int seen = blocks;
        while (i % 5 == 0 && blocks == seen)
            std::this_thread::yield();
    }

    running = false;
    // The join has to come before the results are read and before the rig goes out of scope, since
    // the thread uses both.
    audio.join();
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_TRUE(allFinite);
}
} // namespace
