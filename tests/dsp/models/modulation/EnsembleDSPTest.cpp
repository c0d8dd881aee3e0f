/*
 * Tests the EnsembleDSP model in its Dimension, Ensemble and Symphonic modes, partly from its
 * audio and partly from its internal delay times. For the modulation tests, renderBlocks advances
 * the model one block at a time while a probe records a voice's delay, and crossingFrequency or a
 * Goertzel measurement turns that trace into a rate. The row helpers translate a section and a
 * control into a parameter index, so they depend on the row order that the parameter table test
 * pins down. Tests of audio mostly render noise, then compare channels, dry against wet, or two
 * rigs given the same input.
 */
#include "dsp/models/modulation/EnsembleDSP.h"
#include "tests/dsp/support/AllocationFreeControls.h"
#include "tests/dsp/support/ConcurrentControls.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace
{
using namespace dsptest;
using P = EnsembleDSP::Param;
using Row = SectionControls::Row;
constexpr double rate = 44100.0;
constexpr int blockSize = SampleBlock::numSamples;

/** About a second of audio in whole host blocks, so that the facade runs without its FIFO. */
constexpr int oneSecond = 86 * ModelRig::defaultHostBlockSize;

// Gives access to the sections' delays and LFOs, which the rig's general model interface does not
// offer here. The cast is to a reference, so a rig of another model type throws std::bad_cast. The
// result refers to the rig's own model and must not outlive the rig.
EnsembleDSP& ensembleOf(ModelRig& rig)
{
    return dynamic_cast<EnsembleDSP&>(rig.model());
}

/** The row of a section's control: kind's first row, section 0 or 1, row within it. */
int sectionRow(int first, int rowsPerSection, int section, int row)
{
    // Sections of one kind lie one after the other, so the second starts rowsPerSection later. In
    // the table below Ensemble1 begins at row 15 with 9 rows, which puts the first row of
    // Ensemble2 at 15 + 9 = 24.
    return first + section * rowsPerSection + row;
}

int dimensionRow(int section, int row)
{
    // Skips the section's mode switches, which come before its Speed row, so that the same Row
    // offsets work for all three kinds. Dimension2's Speed is thus row 33 + 13 + 4 = 50 of the
    // table. To reach a mode switch, index from P::dimension1Rows directly.
    return sectionRow(P::dimension1Rows, DimensionSection::numRows, section,
                      DimensionSection::numModeRows + row);
}

int ensembleRow(int section, int row)
{
    return sectionRow(P::ensemble1Rows, EnsembleSection::numRows, section, row);
}

int symphonicRow(int section, int row)
{
    return sectionRow(P::symphonic1Rows, SymphonicSection::numRows, section, row);
}

/** Renders numBlocks model blocks of silence, calling probe after each. */
void renderBlocks(ModelRig& rig, int numBlocks, const std::function<void()>& probe)
{
    for (int b = 0; b < numBlocks; ++b)
    {
        // One block per call, so the probe misses no update and the trace has a fixed sampling
        // rate of rate / blockSize. Longer renders would let several blocks pass between two
        // readings.
        rig.render(signals::silence(blockSize));
        probe();
    }
}

/** The frequency of a trace sampled once per block, from the crossings of its mean. */
double crossingFrequency(const std::vector<float>& trace)
{
    // Measures against the mean because a delay trace stays positive and never crosses zero. Each
    // cycle crosses the mean twice, so n crossings span n - 1 half cycles: 33 crossings over 8
    // seconds give 32 / 2 / 8 = 2 Hz. The partial cycles before the first and after the last
    // crossing don't count.
    const double mean = measures::mean(trace);
    std::vector<size_t> crossings;
    for (size_t i = 1; i < trace.size(); ++i)
        if ((trace[i - 1] < mean) != (trace[i] < mean))
            crossings.push_back(i);
    // Fewer than three crossings don't hold one full cycle. The 0 returned then fails the callers'
    // comparisons, since they expect rates above zero; it also covers an empty or constant trace.
    if (crossings.size() < 3)
        return 0.0;
    const double seconds = (crossings.back() - crossings.front()) * blockSize / rate;
    return (crossings.size() - 1) / 2.0 / seconds;
}

TEST(EnsembleDSP, ParameterTable)
{
    // Order matters as much as content: several rows share the name "sync_speed", so only the
    // position tells them apart, and the row helpers count on it. The total is 15 common rows, 2 x
    // 9 for Ensemble, 2 x 13 for Dimension, 2 x 9 for Symphonic and the final Oversampling row,
    // which makes 78.
    expectParameterRows(EnsembleDSP::type,
                        {
                            {"Input Mode", nullptr, 0.0f, 2.0f, 2},
                            {"In Level", "dB", -15.0f, 15.0f, 0},
                            {"EQon", nullptr, 0.0f, 1.0f, 2},
                            {"EQ1 Gain", nullptr, -15.0f, 15.0f, 0},
                            {"EQ1 Freq", nullptr, 40.0f, 5000.0f, 1},
                            {"EQ1 Q", nullptr, 0.2f, 20.0f, 4},
                            {"EQ2 Gain", nullptr, -15.0f, 15.0f, 0},
                            {"EQ2 Freq", nullptr, 200.0f, 20000.0f, 1},
                            {"EQ2 Q", nullptr, 0.2f, 20.0f, 4},
                            {"Random", nullptr, 0.0f, 100.0f, 0},
                            {"Timeline Sync on/off", nullptr, 0.0f, 1.0f, 2},
                            {"Dual on/off", nullptr, 0.0f, 1.0f, 2},
                            {"Stereo", nullptr, -100.0f, 100.0f, 0},
                            {"Mix", "%", 0.0f, 100.0f, 0},
                            {"Out Level", "dB", -15.0f, 15.0f, 0},
                            {"Ensemble1 Speed", "Hz", 0.3f, 2.3f, 0},
                            {"sync_speed", nullptr, 0.0f, 15.0f, 2},
                            {"sync_speed", nullptr, 0.0f, 1.0f, 2},
                            {"Ensemble1 Speed Env", "%", -100.0f, 100.0f, 0},
                            {"Ensemble1 Depth", nullptr, 0.0f, 100.0f, 0},
                            {"Ensemble1 Depth Env", nullptr, -100.0f, 100.0f, 0},
                            {"Ensemble1 Shape", nullptr, -100.0f, 100.0f, 0},
                            {"Ensemble1 Amount", nullptr, 0.0f, 100.0f, 0},
                            {"Ensemble1 Amount Env", nullptr, -100.0f, 100.0f, 0},
                            {"Ensemble2 Speed", "Hz", 0.3f, 2.3f, 0},
                            {"sync_speed", nullptr, 0.0f, 15.0f, 2},
                            {"sync_speed", nullptr, 0.0f, 1.0f, 2},
                            {"Ensemble2 Speed Env", "%", -100.0f, 100.0f, 0},
                            {"Ensemble2 Depth", nullptr, 0.0f, 100.0f, 0},
                            {"Ensemble2 Depth Env", nullptr, -100.0f, 100.0f, 0},
                            {"Ensemble2 Shape", nullptr, -100.0f, 100.0f, 0},
                            {"Ensemble2 Amount", nullptr, 0.0f, 100.0f, 0},
                            {"Ensemble2 Amount Env", nullptr, -100.0f, 100.0f, 0},
                            {"Dimension1 Mode1", nullptr, 0.0f, 1.0f, 2},
                            {"Dimension1 Mode2", nullptr, 0.0f, 1.0f, 2},
                            {"Dimension1 Mode3", nullptr, 0.0f, 1.0f, 2},
                            {"Dimension1 Mode4", nullptr, 0.0f, 1.0f, 2},
                            {"Dimension1 Speed", "Hz", 0.1f, 2.5f, 1},
                            {"sync_speed", nullptr, 0.0f, 15.0f, 2},
                            {"sync_speed", nullptr, 0.0f, 1.0f, 2},
                            {"Dimension1 Speed Env", "%", -100.0f, 100.0f, 0},
                            {"Dimension1 Depth", nullptr, 0.0f, 100.0f, 0},
                            {"Dimension1 Depth Env", nullptr, -100.0f, 100.0f, 0},
                            {"Dimension1 Shape", nullptr, -100.0f, 100.0f, 0},
                            {"Dimension1 Amount", nullptr, 0.0f, 100.0f, 0},
                            {"Dimension1 Amount Env", nullptr, -100.0f, 100.0f, 0},
                            {"Dimension2 Mode1", nullptr, 0.0f, 1.0f, 2},
                            {"Dimension2 Mode2", nullptr, 0.0f, 1.0f, 2},
                            {"Dimension2 Mode3", nullptr, 0.0f, 1.0f, 2},
                            {"Dimension2 Mode4", nullptr, 0.0f, 1.0f, 2},
                            {"Dimension2 Speed", "Hz", 0.1f, 2.5f, 1},
                            {"sync_speed", nullptr, 0.0f, 15.0f, 2},
                            {"sync_speed", nullptr, 0.0f, 1.0f, 2},
                            {"Dimension2 Speed Env", "%", -100.0f, 100.0f, 0},
                            {"Dimension2 Depth", nullptr, 0.0f, 100.0f, 0},
                            {"Dimension2 Depth Env", nullptr, -100.0f, 100.0f, 0},
                            {"Dimension2 Shape", nullptr, -100.0f, 100.0f, 0},
                            {"Dimension2 Amount", nullptr, 0.0f, 100.0f, 0},
                            {"Dimension2 Amount Env", nullptr, -100.0f, 100.0f, 0},
                            {"Symphonic1 Speed", "Hz", 0.1f, 5.0f, 1},
                            {"sync_speed", nullptr, 0.0f, 15.0f, 2},
                            {"sync_speed", nullptr, 0.0f, 1.0f, 2},
                            {"Symphonic1 Speed Env", "%", -100.0f, 100.0f, 0},
                            {"Symphonic1 Depth", nullptr, 0.0f, 100.0f, 0},
                            {"Symphonic1 Depth Env", nullptr, -100.0f, 100.0f, 0},
                            {"Symphonic1 Shape", nullptr, -100.0f, 100.0f, 0},
                            {"Symphonic1 Amount", nullptr, 0.0f, 100.0f, 0},
                            {"Symphonic1 Amount Env", nullptr, -100.0f, 100.0f, 0},
                            {"Symphonic2 Speed", "Hz", 0.1f, 5.0f, 1},
                            {"sync_speed", nullptr, 0.0f, 15.0f, 2},
                            {"sync_speed", nullptr, 0.0f, 1.0f, 2},
                            {"Symphonic2 Speed Env", "%", -100.0f, 100.0f, 0},
                            {"Symphonic2 Depth", nullptr, 0.0f, 100.0f, 0},
                            {"Symphonic2 Depth Env", nullptr, -100.0f, 100.0f, 0},
                            {"Symphonic2 Shape", nullptr, -100.0f, 100.0f, 0},
                            {"Symphonic2 Amount", nullptr, 0.0f, 100.0f, 0},
                            {"Symphonic2 Amount Env", nullptr, -100.0f, 100.0f, 0},
                            {"Oversampling", nullptr, 0.0f, 1.0f, 2},
                        });

    ModelRig rig(EnsembleDSP::type);
    expectInfo(rig.info(), {78, 1, true, 0});
}

TEST(EnsembleDSP, BadIndexesAndNonFiniteValuesAreRefused)
{
    ModelRig rig(EnsembleDSP::type);
    // The valid indexes are 0 to 77, so 78 is the first one past the end. The rig's set answers -1
    // for these, while setParameterNormalised below answers 0 for an unknown index.
    for (int index : {-1, 78, 99, 100})
        EXPECT_EQ(rig.set(index, 0.5f), -1.0f) << index;
    EXPECT_EQ(rig.model().setParameterNormalised(400, false, 0.5f), 0.0f);
    EXPECT_EQ(rig.set(P::inputMode, std::nanf("")), 0.0f);
    // An infinity is refused with 0 and is not clamped to the top of the range. The finite 400 on
    // Mix is clamped, and the answer of 1 is its normalised maximum.
    EXPECT_EQ(rig.set(ensembleRow(0, Row::noteLength), INFINITY), 0.0f);
    EXPECT_EQ(rig.set(P::mix, 400.0f), 1.0f);
    rig.facade().setBpm(std::nanf(""));

    const auto out = rig.render(signals::noise(oneSecond / 2, 0.3f));
    EXPECT_TRUE(measures::isFiniteAndNormal(out[0]) && measures::isFiniteAndNormal(out[1]));
}

TEST(EnsembleDSP, WetImpulsePeaksAtEachKindsBaseDelay)
{
    // Random 0, Shape 0, Depth 0 and no envelope rows: the voices sit at their base delays.
    struct Case
    {
        int mode;
        int depthRow;
        double baseDelaySeconds;
    };
    for (const auto& c : {Case{EnsembleDSP::dimensionMode, dimensionRow(0, Row::depth), 0.0041},
                          Case{EnsembleDSP::ensembleMode, ensembleRow(0, Row::depth), 0.0005},
                          Case{EnsembleDSP::symphonicMode, symphonicRow(0, Row::depth), 0.0039}})
    {
        ModelRig rig(EnsembleDSP::type, 1, 2);
        // Mix has to be 100 here: with any dry signal in the output, the impulse itself would be
        // the peak at sample 0 and hide the delay.
        rig.set({{P::inputMode, (float)c.mode}, {P::mix, 100.0f}, {c.depthRow, 0.0f}});
        // Symphonic's depth row sets a floor of 0.3; its delay then sits within 0.3 x 3.5 ms.
        rig.render(signals::silence(oneSecond / 2));
        // The half second of silence before this lets the delays settle on the new depth. The
        // impulse sits at sample 0, so the index of the output's peak is the delay itself: 4.1 ms
        // is about sample 181, and the tolerance of 0.2 ms is about 9 samples.
        const auto out = rig.render(signals::impulse(4096, 0, 1.0f));
        const double peakSeconds = measures::peakIndex(out[0]) / rate;
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        const double tolerance = c.mode == EnsembleDSP::symphonicMode ? 0.0012 : 0.0002;
        EXPECT_NEAR(peakSeconds, c.baseDelaySeconds, tolerance);
    }
}

TEST(EnsembleDSP, DimensionSweepsTwoVoicesInOppositionAtItsModesRate)
{
    struct Case
    {
        int flag; // -1 none
        float speedHz;
        double expectedHz;
        double baseDelaySeconds;
    };
    // With no flag set, and with flag 3, the sweep follows the Speed row. Flags 0 and 1 bring
    // their own rate and base delay: flag 0 runs at 0.96 Hz although Speed says 2, and its delay
    // starts at 6.576 ms, or 290 samples, where the plain sweep starts at 181.
    for (const auto& c : {Case{-1, 2.0f, 2.0, 0.0041}, Case{0, 2.0f, 0.96, 0.006576},
                          Case{1, 1.0f, 0.53, 0.003265}, Case{3, 2.5f, 2.5, 0.0041}})
    {
        ModelRig rig(EnsembleDSP::type);
        rig.set(dimensionRow(0, Row::speed), c.speedHz);
        if (c.flag >= 0)
            rig.set(P::dimension1Rows + c.flag, 1.0f);
        auto& model = ensembleOf(rig);
        std::vector<float> a, b;
        // Eight seconds hold about four cycles of the slowest case, 0.53 Hz, which is enough
        // crossings for the 5 % tolerance. Both voices are read in the same probe, so a[i] and
        // b[i] belong to the same block and may be added below.
        renderBlocks(rig, static_cast<int>(8.0 * rate / blockSize),
                     [&]
                     {
                         a.push_back(model.getDimension(0).voiceDelaySamples(0));
                         b.push_back(model.getDimension(0).voiceDelaySamples(1));
                     });

        SCOPED_TRACE("flag " + std::to_string(c.flag));
        EXPECT_NEAR(crossingFrequency(a), c.expectedHz, 0.05 * c.expectedHz);
        EXPECT_NEAR(crossingFrequency(b), c.expectedHz, 0.05 * c.expectedHz);
        // p and 1 - p: the two delays always add up to the sweep's two ends.
        const float lowest = *std::min_element(a.begin(), a.end());
        const float highest = *std::max_element(a.begin(), a.end());
        // Leaves out the first 100 blocks, where the delays may still be moving to their settings,
        // and then samples the trace sparsely.
        for (size_t i = 100; i < a.size(); i += 97)
            EXPECT_NEAR(a[i] + b[i], lowest + highest, 2.0f);
        EXPECT_NEAR(lowest, c.baseDelaySeconds * rate, 3.0);
    }
}

TEST(EnsembleDSP, DimensionSyncFollowsTheTempoAndIgnoresTheSpeed)
{
    ModelRig rig(EnsembleDSP::type);
    rig.set({{dimensionRow(0, Row::sync), 1.0f},
             {dimensionRow(0, Row::noteLength), 3.0f}, // one whole note
             {dimensionRow(0, Row::speed), 2.5f}});
    // At 240 beats per minute a beat lasts 0.25 s, so a whole note of four beats lasts 1 s and the
    // sweep runs at 1 Hz. Were the Speed row still in force, the trace would show 2.5 Hz.
    rig.facade().setBpm(240.0f);
    auto& model = ensembleOf(rig);
    std::vector<float> trace;
    renderBlocks(rig, static_cast<int>(8.0 * rate / blockSize),
                 [&] { trace.push_back(model.getDimension(0).voiceDelaySamples(0)); });
    EXPECT_NEAR(crossingFrequency(trace), 1.0, 0.05);
}

TEST(EnsembleDSP, EnsembleRunsSixVoicesAtThreeRatesStartingATenthApart)
{
    ModelRig rig(EnsembleDSP::type);
    rig.set(P::inputMode, (float)EnsembleDSP::ensembleMode);
    auto& model = ensembleOf(rig);

    // After a reset each LFO starts at (0.5 + 0.1 k) cycles and has ticked once (at the rate
    // of the block before).
    rig.render(signals::silence(blockSize));
    // The render before the reset gives the LFOs their increments, which the restart tick then
    // uses. The render after it adds one more tick at the same rate, so the phase is the start
    // plus two equal increments.
    rig.reset();
    rig.render(signals::silence(blockSize));
    // The phase is a 32-bit fraction of a cycle, with 0x80000000 as one half. The entries are
    // close to 0.5, 0.6, 0.7, 0.8 and 0.9 of a cycle, and the sixth reaches a full cycle and wraps
    // to 0. The comparison is exact, so the low bits count, and it is unsigned so that wrapping is
    // well defined.
    const uint32_t starts[6] = {0x80008000u, 0x999A0000u, 0xB3338000u,
                                0xCCCD0040u, 0xE6668020u, 0u};
    for (int k = 0; k < 6; ++k)
    {
        const auto& lfo = model.getEnsemble(0).getLfo(k);
        EXPECT_EQ(static_cast<uint32_t>(lfo.phase),
                  starts[k] + 2u * static_cast<uint32_t>(lfo.increment))
            << k; // the restart tick and this block's tick
    }

    rig.set(ensembleRow(0, Row::speed), 1.0f);
    std::vector<float> traces[6];
    renderBlocks(rig, static_cast<int>(10.0 * rate / blockSize),
                 [&]
                 {
                     for (int k = 0; k < 6; ++k)
                         traces[k].push_back(model.getEnsemble(0).voiceDelaySamples(k));
                 });
    // With Speed at 1.0 the three rates are about 3.88, 4.8 and 1.3 Hz. Voices 3 to 5 repeat the
    // rates of voices 0 to 2, hence k % 3; ten seconds give even the slowest voice 13 cycles.
    const double expected[3] = {5.04 / 1.3, 6.24 / 1.3, 1.3};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(crossingFrequency(traces[k]), expected[k % 3], 0.04 * expected[k % 3]) << k;
    // Same rates, different starting phases: the channels' voices differ.
    EXPECT_GT(std::abs(traces[0][10] - traces[3][10]), 1.0f);
}

TEST(EnsembleDSP, SymphonicRunsThreeVoicesOnFourLines)
{
    ModelRig rig(EnsembleDSP::type);
    rig.set(
        {{P::inputMode, (float)EnsembleDSP::symphonicMode}, {symphonicRow(0, Row::speed), 2.0f}});
    auto& model = ensembleOf(rig);
    std::vector<float> traces[4];
    renderBlocks(rig, static_cast<int>(8.0 * rate / blockSize),
                 [&]
                 {
                     for (int k = 0; k < 4; ++k)
                         traces[k].push_back(model.getSymphonic(0).lineDelaySamples(k));
                 });

    // An exact match is right here because the two lines share one voice's delay; two voices that
    // merely ran at the same rate could differ in phase.
    EXPECT_EQ(traces[3], traces[1]); // the right channel reuses voice 2
    EXPECT_GT(std::abs(traces[0][50] - traces[1][50]) + std::abs(traces[0][50] - traces[2][50]),
              2.0f);

    // The trace holds the fast saw's rate (2 Hz) and the slow one's (2 / 7.42 Hz); a rate in
    // between is far weaker.
    const double blockRate = rate / blockSize;
    std::vector<float> centred(traces[0]);
    // The mean delay is far from zero, and over a window that does not hold whole cycles it would
    // leak into the low frequencies measured next. It is removed from a copy, so the traces
    // themselves stay as recorded.
    const double mean = measures::mean(centred);
    for (auto& x : centred)
        x -= (float)mean;
    // The trace has one value per block, so the measurement takes blockRate as its sampling rate
    // and not the audio rate. The slow component is at 0.27 Hz, which completes just over two
    // cycles in the eight seconds, and 1.1 Hz lies between the two.
    const double fast = measures::goertzelAmplitude(centred, 2.0, blockRate);
    const double slow = measures::goertzelAmplitude(centred, 2.0 / 7.42, blockRate);
    const double between = measures::goertzelAmplitude(centred, 1.1, blockRate);
    EXPECT_GT(fast, 5.0 * between);
    EXPECT_GT(slow, 5.0 * between);
}

TEST(EnsembleDSP, CombDelaysStayInsideTheLinesUnderEveryShapeAndDepth)
{
    // Random 100 % and a loud input drive the delays furthest; the Dimension's second voice
    // would fall below zero in mode 2 without the floor.
    for (float sampleRate : {8000.0f, 44100.0f, 192000.0f})
        for (int mode : {0, 1, 2})
            for (float shape : {-100.0f, 0.0f, 100.0f})
                for (float depth : {0.0f, 100.0f})
                {
                    // Each of the 54 combinations gets a new rig, so no delay or envelope carries
                    // over from the previous settings. Dual is on to bring in the second section
                    // of each kind.
                    ModelRig rig(EnsembleDSP::type, 2, 2, sampleRate);
                    rig.set({{P::inputMode, (float)mode}, {P::random, 100.0f}, {P::dualOn, 1.0f}});
                    rig.set(P::dimension1Rows + 1, 1.0f);
                    for (int s = 0; s < 2; ++s)
                    {
                        // Each value is the start of a section's shared rows, to which the Row
                        // offsets are added. All three kinds are set in each mode, because the
                        // delays of all three are read back below whichever mode is selected.
                        for (int row : {dimensionRow(s, 0), ensembleRow(s, 0), symphonicRow(s, 0)})
                            rig.set({{row + Row::shape, shape},
                                     {row + Row::depth, depth},
                                     {row + Row::depthEnv, 100.0f},
                                     {row + Row::speedEnv, 100.0f}});
                    }

                    auto& model = ensembleOf(rig);
                    float lowest = 1e9f, highest = 0.0f;
                    const auto note = [&](float d)
                    {
                        lowest = std::min(lowest, d);
                        highest = std::max(highest, d);
                    };
                    const auto input = signals::noise(static_cast<int>(sampleRate / 4), 0.9f);
                    bool finite = true;
                    // Two seconds of noise in quarter-second pieces. The delays are read after
                    // each piece, so the limits are taken from eight moments of the sweep and not
                    // from every block.
                    for (int repeat = 0; repeat < 8; ++repeat)
                    {
                        const auto out = rig.render(input);
                        finite = finite && measures::isFiniteAndNormal(out[0]) &&
                                 measures::isFiniteAndNormal(out[1]);
                        for (int s = 0; s < 2; ++s)
                        {
                            for (int v = 0; v < 2; ++v)
                                note(model.getDimension(s).voiceDelaySamples(v));
                            for (int v = 0; v < 6; ++v)
                                note(model.getEnsemble(s).voiceDelaySamples(v));
                            for (int v = 0; v < 4; ++v)
                                note(model.getSymphonic(s).lineDelaySamples(v));
                        }
                    }

                    SCOPED_TRACE("rate " + std::to_string(sampleRate) + " mode " +
                                 std::to_string(mode) + " shape " + std::to_string(shape) +
                                 " depth " + std::to_string(depth));
                    EXPECT_TRUE(finite);
                    EXPECT_GE(lowest, 1.0f);
                    // The upper limit grows with the sample rate: 400 + 16384 = 16784 samples at 8
                    // kHz and 9600 + 16384 = 25984 at 192 kHz. The lower limit of one sample keeps
                    // the read position behind the write position.
                    EXPECT_LE(highest, 0.05f * sampleRate + 16384.0f);
                }
}

TEST(EnsembleDSP, StereoControlSpreadsTheVoices)
{
    const auto sideToMid = [](float stereoValue)
    {
        ModelRig rig(EnsembleDSP::type, 1, 2);
        rig.set({{P::inputMode, (float)EnsembleDSP::ensembleMode},
                 {P::mix, 100.0f},
                 {P::stereo, stereoValue}});
        const auto out = rig.render(signals::noise(2 * oneSecond, 0.3f));
        // The ratio of the difference signal to the sum measures width without depending on level:
        // identical channels give 0, and unrelated channels of equal level give about 1.
        std::vector<float> mid(out[0].size()), side(out[0].size());
        for (size_t i = 0; i < mid.size(); ++i)
        {
            mid[i] = out[0][i] + out[1][i];
            side[i] = out[0][i] - out[1][i];
        }
        // The first second is left out, so that the settling of the controls and the filling of
        // the delay lines don't count.
        const size_t settled = static_cast<size_t>(rate);
        return measures::rms(side, settled) / measures::rms(mid, settled);
    };

    EXPECT_LT(sideToMid(-100.0f), 1.0e-6); // mono
    const double normal = sideToMid(0.0f), wide = sideToMid(100.0f);
    EXPECT_GT(normal, 0.1);
    EXPECT_GT(wide, 1.5 * normal);
}

TEST(EnsembleDSP, MixBalancesDryAndWet)
{
    const auto input = signals::noise(oneSecond, 0.3f);
    const auto renderAt = [&input](float mixPercent)
    {
        ModelRig rig(EnsembleDSP::type);
        rig.set(P::mix, mixPercent);
        return rig.render(input);
    };
    const size_t settled = 8192;

    const auto dry = renderAt(0.0f);
    std::vector<float> difference(input.size());
    for (size_t i = 0; i < input.size(); ++i)
        difference[i] = dry[0][i] - input[i];
    EXPECT_LT(measures::rms(difference, settled), 1.0e-4);

    const auto wet = renderAt(100.0f);
    const auto half = renderAt(50.0f);
    // Subtracting the wet render and the input from the 50 % render must leave almost nothing.
    // Were Mix a plain crossfade, half of each would be missing. The subtraction works only if
    // separate rigs given the same input produce the same wet signal, modulation included.
    for (size_t i = 0; i < input.size(); ++i)
        difference[i] = half[0][i] - wet[0][i] - input[i];
    EXPECT_LT(measures::rms(difference, settled), 1.0e-4); // both at full level
}

TEST(EnsembleDSP, SwitchingOffFadesToTheDryInputOverThreeAndAHalfSeconds)
{
    ModelRig rig(EnsembleDSP::type);
    rig.set(P::mix, 100.0f);
    const auto input = signals::noise(oneSecond, 0.3f);
    rig.render(input);
    rig.facade().setActive(0);

    // The 4096 samples are about 93 ms, a small part of the fade, so the wet signal must still be
    // clearly audible in them. A largest error is used because a single differing sample is enough
    // to prove it.
    const auto early = rig.render(std::vector<float>(input.begin(), input.begin() + 4096));
    double earlyError = 0.0;
    for (size_t i = 0; i < early[0].size(); ++i)
        earlyError = std::max(earlyError, (double)std::abs(early[0][i] - input[i]));
    EXPECT_GT(earlyError, 0.05); // not dry at once

    // Together with the 4096 samples already rendered this makes exactly 5000 blocks since the
    // switch-off. The fade must be complete by then, as the next render is held to 1e-6 of its
    // input.
    rig.render(signals::noise(5000 * blockSize - 4096, 0.3f));
    const auto late = rig.render(input);
    double lateError = 0.0;
    for (size_t i = 0; i < late[0].size(); ++i)
        lateError = std::max(lateError, (double)std::abs(late[0][i] - input[i]));
    EXPECT_LT(lateError, 1.0e-6);
}

TEST(EnsembleDSP, TimelineSyncAndDualSwitchTheSameDualState)
{
    const auto input = signals::noise(oneSecond, 0.3f);
    const auto renderWith = [&input](std::initializer_list<std::pair<int, float>> rows)
    {
        ModelRig rig(EnsembleDSP::type);
        // Gives the second Dimension section a speed of its own, so that switching it in changes
        // the right channel, which is the one compared below.
        rig.set({{P::mix, 100.0f}, {dimensionRow(1, Row::speed), 2.5f}});
        rig.set(rows);
        return rig.render(input);
    };

    const auto plain = renderWith({});
    const auto dual = renderWith({{P::dualOn, 1.0f}});
    const auto timeline = renderWith({{P::timelineSync, 1.0f}});
    // Rows are applied in the order listed. Both switches write the same state, so turning
    // Timeline Sync off also undoes the earlier Dual; the result must then equal the plain render
    // sample for sample.
    const auto switchedBack = renderWith({{P::dualOn, 1.0f}, {P::timelineSync, 0.0f}});

    EXPECT_EQ(dual[1], timeline[1]);
    EXPECT_NE(dual[1], plain[1]);
    EXPECT_EQ(switchedBack[1], plain[1]); // the later switch wins
}

TEST(EnsembleDSP, MetersShowLevelsAndEnvelopeScaledControls)
{
    ModelRig rig(EnsembleDSP::type);
    // An index without a meter answers -1000, while a level meter in silence reads -10000, so the
    // two cases can be told apart.
    EXPECT_EQ(rig.facade().getMeter(150), -1000.0f);
    EXPECT_EQ(rig.facade().getMeter(-1), -1000.0f);
    rig.render(signals::silence(oneSecond / 2));
    EXPECT_EQ(rig.facade().getMeter(0), -10000.0f);

    rig.set(P::stereo, 0.0f);
    rig.render(signals::noise(oneSecond, 0.5f));
    EXPECT_EQ(rig.facade().getMeter(P::stereo), 0.0f);
    EXPECT_GT(rig.facade().getMeter(0), -30.0f);

    // Nothing is rendered between these reads, so the envelope keeps the value the noise left
    // behind and only the control changes. That is why -100 must give the exact negative of the
    // reading at 100.
    rig.set(P::stereo, 100.0f);
    const float envelopeScaled = rig.facade().getMeter(P::stereo);
    EXPECT_GT(envelopeScaled, 0.1f);
    rig.set(P::stereo, -100.0f);
    EXPECT_FLOAT_EQ(rig.facade().getMeter(P::stereo), -envelopeScaled);
}

TEST(EnsembleDSP, EqualiserQEndsGiveShelvesAndResonantPasses)
{
    struct Case
    {
        int qRow;
        float q;
        double probeHz, expectedDb;
    };
    // eq1 at 400 Hz, eq2 at 2 kHz, both +12 dB (the resonant passes are then less damped):
    // the shelves lift by 12 dB, the passes fall at 12 dB per octave beyond their corners.
    for (const auto& c : {Case{P::eq1Q, 0.2f, 50.0, 12.0}, Case{P::eq1Q, 20.0f, 40.0, -40.0},
                          Case{P::eq2Q, 0.2f, 15000.0, 12.0}, Case{P::eq2Q, 20.0f, 6000.0, -19.0}})
    {
        ModelRig rig(EnsembleDSP::type);
        rig.set({{P::mix, 0.0f}, {P::eqOn, 0.0f}});
        const double flat = rig.sineGainDb(c.probeHz);
        rig.set({{P::eqOn, 1.0f}, {P::eq1Gain, 12.0f}, {P::eq2Gain, 12.0f}, {c.qRow, c.q}});
        // The EQ shapes the wet signal only; at Mix 0 the model is dry, so listen at 100 %.
        rig.set(P::mix, 100.0f);
        const double shaped = rig.sineGainDb(c.probeHz, 0.1f, 0, 0.5, 0.25);
        rig.set(P::eqOn, 0.0f);
        // The wet path has a frequency response of its own from the delays. Measuring it again
        // with nothing changed but the EQ switch, and subtracting, leaves the response of the EQ
        // alone. The 3 dB tolerance leaves room for the moving delays and the other band.
        const double wetFlat = rig.sineGainDb(c.probeHz, 0.1f, 0, 0.5, 0.25);
        SCOPED_TRACE("row " + std::to_string(c.qRow) + " q " + std::to_string(c.q));
        EXPECT_NEAR(flat, 0.0, 0.1);
        EXPECT_NEAR(shaped - wetFlat, c.expectedDb, 3.0);
    }
}

TEST(EnsembleDSP, SilenceInGivesSilenceOutAfterTheTail)
{
    for (int mode : {0, 1, 2})
    {
        ModelRig rig(EnsembleDSP::type);
        rig.set({{P::inputMode, (float)mode}, {P::mix, 100.0f}, {P::random, 60.0f}});
        for (int row : {dimensionRow(0, 0), ensembleRow(0, 0), symphonicRow(0, 0)})
            rig.set(row + Row::shape, 100.0f); // the most feedback
        rig.render(signals::noise(oneSecond / 2, 0.5f));
        // Three seconds let the feedback die away before the measured second begins. A steady
        // offset or an oscillation kept alive by the feedback would still be there afterwards and
        // fail the limits.
        rig.render(signals::silence(3 * oneSecond));
        const auto out = rig.render(signals::silence(oneSecond));
        for (const auto& channel : out)
        {
            EXPECT_TRUE(measures::isFiniteAndNormal(channel)) << mode;
            EXPECT_LT(measures::peak(channel), 1.0e-6f) << mode;
            EXPECT_LT(std::abs(measures::mean(channel)), 1.0e-7) << mode;
        }
    }
}

TEST(EnsembleDSP, MonoInputFeedsBothVoicesAndTheOutputsStillDiffer)
{
    ModelRig rig(EnsembleDSP::type, 1, 2);
    rig.set(P::mix, 100.0f);
    const auto out = rig.render(signals::noise(oneSecond, 0.3f));
    EXPECT_GT(measures::rms(out[0]), 0.01);
    EXPECT_GT(measures::rms(out[1]), 0.01);
    // Both channels receive the same input, so a difference can come only from the voices behind
    // each output.
    EXPECT_NE(out[0], out[1]);

    ModelRig single(EnsembleDSP::type, 1, 1);
    const auto one = single.render(signals::noise(single.samplesForSeconds(0.2), 0.3f));
    // Stops the test if there is not exactly one channel, since the next line reads element 0.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_TRUE(measures::isFiniteAndNormal(one[0]));
}

TEST(EnsembleDSPConcurrency, ControlsTempoAndMetersFromTheMessageThreadWhileProcessing)
{
    ModelRig rig(EnsembleDSP::type);
    // The callback runs on the second thread while the helper renders, with i as a running count
    // that selects what to change. It captures the rig by reference, which is sound because the
    // rig lives until the helper returns. Finite output is all that is asked, because the timing
    // of the changes differs from run to run.
    expectFiniteWhileControlledFromAnotherThread(
        rig, [&](int i) { setRowTempoAndReadMeters(rig, EnsembleDSP::numParameters, i); });
}

TEST(EnsembleDSP, ProcessingAllocatesNothingWhileEveryControlChanges)
{
    ModelRig rig(EnsembleDSP::type);
    // Passing numParameters makes the check grow with the table, so a new row is covered without a
    // change here. A row whose change allocates during processing fails the test.
    expectProcessingAllocatesNothingWhileEveryRowChanges(rig, EnsembleDSP::numParameters);
}
} // namespace
