/*
 * Drives the facade that cuts host blocks of whatever size into 32-sample model calls. Blocks that
 * are multiples of 32 go straight through; the first other size switches to a FIFO path that adds
 * 32 samples of delay and stays in use until a reset finds nothing pending. The tests compare the
 * output stream with the delayed input and with a directly driven reference, and read the probe
 * model's log to count calls and resets. They also cover side chains, deferred requests, ownership
 * of the model and allocation during processing.
 */
#include "dsp/core/TPublicEffect.h"

#include "support/AllocationCounter.h"
#include "dsp/support/ProbeModel.h"
#include "dsp/core/StaticTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using dsptest::ProbeLog;
using dsptest::ProbeModel;

namespace
{
constexpr int modelLatency = 5;
// The facade adds noise of up to about 1e-10 to the main inputs, so the output equals the input
// only to within a small bound, here ten times that level.
constexpr float noiseBound = 1.0e-9f;

/** A stereo signal with distinct channels and no repeating pattern. */
std::vector<std::vector<float>> makeSignal(int numSamples)
{
    std::vector<std::vector<float>> channels(2,
                                             std::vector<float>(static_cast<size_t>(numSamples)));
    for (int i = 0; i < numSamples; ++i)
    {
        channels[0][static_cast<size_t>(i)] =
            std::sin(0.01f * static_cast<float>(i)) + 0.001f * static_cast<float>(i % 7);
        channels[1][static_cast<size_t>(i)] = std::cos(0.023f * static_cast<float>(i)) - 0.5f;
    }
    return channels;
}

/** Drives a facade with host blocks of the given sizes (repeated until the signal ends). */
std::vector<std::vector<float>> runInBlocks(TPublicEffect& facade,
                                            const std::vector<std::vector<float>>& input,
                                            const std::vector<int>& blockSizes)
{
    const auto total = static_cast<int>(input[0].size());
    // The output starts at 99, a value the signal does not reach, so samples the facade failed to
    // write are noticed.
    std::vector<std::vector<float>> output(input.size(),
                                           std::vector<float>(input[0].size(), 99.0f));
    int position = 0;

    for (size_t k = 0; position < total; ++k)
    {
        // The sizes are used in rotation and the last block is cut to what remains. A size of 0 is
        // passed on as an empty call, but a list of nothing but zeros would loop forever.
        const auto n = std::min(blockSizes[k % blockSizes.size()], total - position);
        const float* ins[2] = {input[0].data() + position, input[1].data() + position};
        float* outs[2] = {output[0].data() + position, output[1].data() + position};
        facade.process(outs, ins, n);
        position += n;
    }

    return output;
}

// Holds a facade around a probe model, prepared for two inputs and two outputs, and keeps the last
// output for inspection.
struct Fixture
{
    explicit Fixture(int latency = modelLatency) : facade(new ProbeModel(log, latency))
    {
        facade.prepare(2, 2, 44100.0f);
    }

    void process(int numSamples, float value = 0.25f)
    {
        std::vector<float> in(static_cast<size_t>(numSamples), value);
        out.assign(2, std::vector<float>(static_cast<size_t>(numSamples), 99.0f));
        const float* ins[2] = {in.data(), in.data()};
        float* outs[2] = {out[0].data(), out[1].data()};
        facade.process(outs, ins, numSamples);
    }

    // The log must stay declared before the facade. The model is built with a reference to it and
    // still writes to it when destroyed, so the log has to be constructed first and destroyed
    // last.
    ProbeLog log;
    TPublicEffect facade;
    std::vector<std::vector<float>> out;
};

// A length of whole host blocks, so that the last block has the same size as the others.
int wholeBlocksLength(int blockSize)
{
    // Size 1 gives 5001 samples, 4097 gives three blocks or 12291, and 50001 gives 150003. A
    // shortened last block could switch a direct run to the FIFO partway through.
    return blockSize * std::max(3, 5000 / blockSize + 1);
}

class HostBlockSize : public ::testing::TestWithParam<int>
{
};

TEST_P(HostBlockSize, OutputIsTheInputDelayedByTheReportedLatency)
{
    const auto blockSize = GetParam();
    const auto input = makeSignal(wholeBlocksLength(blockSize));
    Fixture fixture;

    const auto output = runInBlocks(fixture.facade, input, {blockSize});
    const auto latency = fixture.facade.getLatencySamples(blockSize);

    // Sizes 32 and 512 report 5; the other sizes in the list report 5 + 32 = 37.
    EXPECT_EQ(latency, modelLatency + (blockSize % 32 == 0 ? 0 : 32));

    for (size_t c = 0; c < 2; ++c)
        for (int i = 0; i < static_cast<int>(input[c].size()); ++i)
        {
            const auto expected = i < latency ? 0.0f : input[c][static_cast<size_t>(i - latency)];
            ASSERT_NEAR(output[c][static_cast<size_t>(i)], expected, noiseBound)
                << "channel " << c << ", sample " << i;
        }
}

TEST_P(HostBlockSize, OutputEqualsDirectThirtyTwoSampleCallsShiftedByTheFifoDelay)
{
    const auto blockSize = GetParam();
    const auto input = makeSignal(wholeBlocksLength(blockSize));
    Fixture reference, fixture;

    const auto expected = runInBlocks(reference.facade, input, {32});
    const auto output = runInBlocks(fixture.facade, input, {blockSize});
    const auto shift = blockSize % 32 == 0 ? 0 : 32;

    // The match is exact, noise included, because both paths cut the stream at the same multiples
    // of 32, so the noise block falls on the same input samples.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = static_cast<size_t>(shift + modelLatency); i < output[c].size(); ++i)
            ASSERT_EQ(output[c][i], expected[c][i - static_cast<size_t>(shift)])
                << "channel " << c << ", sample " << i;
}

// 50001 is longer than the FIFOs: it is processed in several passes.
INSTANTIATE_TEST_SUITE_P(Sizes, HostBlockSize,
                         ::testing::Values(1, 31, 32, 33, 100, 512, 4097, 50001));

TEST(TPublicEffect, IrregularHostBlocksKeepTheStreamContinuous)
{
    const auto input = makeSignal(70000);
    Fixture reference, fixture;

    const auto expected = runInBlocks(reference.facade, input, {32});
    // The 64 runs directly, then the 1 forces the FIFO. The later 32 and 512 must not switch back,
    // as that would drop the delay and break the stream.
    const auto output =
        runInBlocks(fixture.facade, input, {64, 1, 100, 31, 0, 32, 33, 4097, 7, 30000, 512});

    // The first 64 samples ran directly; the switch to the FIFO inserted 32 zeros after them.
    for (size_t c = 0; c < 2; ++c)
    {
        for (size_t i = 0; i < 64; ++i)
            ASSERT_EQ(output[c][i], expected[c][i]) << "sample " << i;
        // The comparison resumes at 64 + 32 + 5 = 101, past the inserted zeros and the model's own
        // latency.
        for (size_t i = 64 + 32 + modelLatency; i < output[c].size(); ++i)
            ASSERT_EQ(output[c][i], expected[c][i - 32]) << "channel " << c << ", sample " << i;
    }
}

TEST(TPublicEffect, DirectModeMakesOneModelCallPerThirtyTwoSamplesWithoutDelay)
{
    // With a model latency of 0, whatever delay appears comes from the facade itself.
    Fixture fixture(0);
    fixture.process(512);

    EXPECT_EQ(fixture.log.processCalls, 16);
    EXPECT_EQ(fixture.facade.getLatencySamples(512), 0);
    EXPECT_NEAR(fixture.out[0][0], 0.25f, noiseBound);
    EXPECT_NEAR(fixture.out[1][511], 0.25f, noiseBound);
}

TEST(TPublicEffect, FifoModeDelaysByThirtyTwoAndStaysUntilReset)
{
    Fixture fixture(0);

    fixture.process(100);
    // Model calls follow the output demand. Delivering 100 samples takes four calls, or 128
    // samples, which leaves 28 pending; the next 20 and 8 use those up, and 512 more need 16
    // calls, making 20.
    EXPECT_EQ(fixture.log.processCalls, 4);
    EXPECT_NEAR(fixture.out[0][31], 0.0f, noiseBound);
    EXPECT_NEAR(fixture.out[0][32], 0.25f, noiseBound);

    fixture.process(20); // 28 samples pending: served without a model call
    EXPECT_EQ(fixture.log.processCalls, 4);

    fixture.process(8); // takes the last pending samples
    EXPECT_EQ(fixture.log.processCalls, 4);

    fixture.process(512);
    EXPECT_EQ(fixture.log.processCalls, 20);
    EXPECT_EQ(fixture.facade.getLatencySamples(512), 32);

    // Nothing is pending at this point, so the reset can return to the direct path. The next 512
    // samples add 16 calls to the 20 before.
    fixture.facade.reset();
    EXPECT_EQ(fixture.facade.getLatencySamples(512), 0);
    fixture.process(512);
    EXPECT_EQ(fixture.log.resets, 1);
    EXPECT_EQ(fixture.log.processCalls, 36);
    EXPECT_NEAR(fixture.out[0][0], 0.25f, noiseBound) << "direct again: no delay";
}

TEST(TPublicEffect, ResetWhileSamplesArePendingKeepsTheFifoPath)
{
    Fixture fixture(0);
    fixture.process(100); // 28 pending
    // With 28 samples still pending the reset must not leave the FIFO, so the delay stays at 32.
    // The next output continues with 0.25, where a newly entered FIFO would start with 32 zeros.
    fixture.facade.reset();
    fixture.process(512);

    EXPECT_EQ(fixture.facade.getLatencySamples(512), 32);
    EXPECT_NEAR(fixture.out[0][0], 0.25f, noiseBound) << "the pending samples come first";
    EXPECT_NEAR(fixture.out[0][511], 0.25f, noiseBound);
}

TEST(TPublicEffect, LatencyOfTheHostBlockSizeInDirectMode)
{
    Fixture fixture;

    // No block has been processed yet, so the answer depends on the size asked about. Sizes of 0
    // and below add nothing, like multiples of 32.
    for (const auto& [size, extra] :
         {std::pair{-1, 0}, {0, 0}, {32, 0}, {4096, 0}, {33, 32}, {1, 32}, {100, 32}})
        EXPECT_EQ(fixture.facade.getLatencySamples(size), modelLatency + extra) << size;
}

TEST(TPublicEffect, NoInputsZeroTheOutputsAndNoOutputsWriteNothing)
{
    Fixture fixture;
    // Preparing again replaces the fixture's two-in, two-out layout. Without inputs the outputs
    // are cleared, and without outputs the buffers keep their 99; the model is not called in
    // either case.
    fixture.facade.prepare(0, 2, 44100.0f);
    fixture.process(100);
    for (const auto& channel : fixture.out)
        for (float sample : channel)
            EXPECT_EQ(sample, 0.0f);

    fixture.facade.prepare(2, 0, 44100.0f);
    fixture.process(100);
    for (const auto& channel : fixture.out)
        for (float sample : channel)
            EXPECT_EQ(sample, 99.0f);

    EXPECT_EQ(fixture.log.processCalls, 0);
}

TEST(TPublicEffect, MainInputsGetTheNoiseBlockAndSideChainsArriveUnchanged)
{
    ProbeLog log;
    TPublicEffect facade(new ProbeModel(log));
    facade.prepare(1, 2, 44100.0f);
    // The side chain follows the main inputs in the pointer array and is not part of the input
    // count given to prepare, so the model still sees one prepared input.
    facade.numSideChain = 1;

    std::vector<float> main(64, 0.0f), side(64);
    for (size_t i = 0; i < side.size(); ++i)
        side[i] = 0.125f * static_cast<float>(i);

    std::vector<float> out0(64), out1(64);
    const float* ins[2] = {main.data(), side.data()};
    float* outs[2] = {out0.data(), out1.data()};
    facade.process(outs, ins, 64);

    const auto& noise = StaticTables::antiDenormalNoise();
    for (size_t i = 0; i < 64; ++i)
    {
        // The noise repeats with every 32-sample model call, hence i % 32. Silence plus noise is
        // the noise itself, so the comparison can be exact.
        EXPECT_EQ(out0[i], noise.data[i % 32]) << "silence plus noise, sample " << i;
        EXPECT_NE(out0[i], 0.0f);
        EXPECT_EQ(out1[i], side[i]) << "side chain, sample " << i;
    }
    EXPECT_EQ(log.preparedInputs, 1);
    EXPECT_EQ(log.preparedOutputs, 2);
    EXPECT_EQ(log.sideChainsSeenByLastProcess, 1) << "the model is told how many follow";
}

TEST(TPublicEffect, ActiveAndResetRequestsRunAtTheStartOfTheNextBlock)
{
    Fixture fixture;
    fixture.process(64);

    fixture.facade.setActive(0);
    EXPECT_EQ(fixture.log.activeSeenByLastProcess, 1);
    fixture.process(64);
    EXPECT_EQ(fixture.log.activeSeenByLastProcess, 0);

    fixture.facade.setActive(1);
    EXPECT_EQ(fixture.log.resets, 0) << "nothing happens before the next block";
    fixture.process(64);
    EXPECT_EQ(fixture.log.resets, 1);
    // The two earlier blocks of 64 made two calls apiece. A count of 4 at the reset shows it ran
    // ahead of this block's own calls.
    EXPECT_EQ(fixture.log.processCallsAtLastReset, 4) << "reset before the block's model calls";
    EXPECT_EQ(fixture.log.activeSeenByLastProcess, 1);

    fixture.facade.setActive(1);
    fixture.process(64);
    EXPECT_EQ(fixture.log.resets, 1) << "already active";

    // The model is on before and after this pair, so comparing the final state alone would miss
    // the reset. The request to switch on has to be remembered until the next block.
    fixture.facade.setActive(0);
    fixture.facade.setActive(1);
    fixture.process(64);
    EXPECT_EQ(fixture.log.resets, 2) << "off and on again before the next block";
    EXPECT_EQ(fixture.log.activeSeenByLastProcess, 1);

    // The last request decides the state, and a reset asked for in between is dropped when the
    // model ends up off.
    fixture.facade.setActive(1);
    fixture.facade.setActive(0);
    fixture.process(64);
    EXPECT_EQ(fixture.log.resets, 2) << "on and off again ends off";
    EXPECT_EQ(fixture.log.activeSeenByLastProcess, 0);
}

TEST(TPublicEffect, ForwardsControlsAndOwnsTheModel)
{
    ProbeLog log;
    {
        // The facade takes ownership of the raw pointer and deletes the model at the end of this
        // scope. The log lives outside it, so the destruction can still be read afterwards.
        TPublicEffect facade(new ProbeModel(log));
        facade.prepare(2, 1, 48000.0f);
        EXPECT_EQ(log.preparedSampleRate, 48000.0f);
        EXPECT_EQ(log.resets, 0) << "prepare resets nothing";
        EXPECT_EQ(facade.setParameter(0, false, 0.5f), -1.0f);
        EXPECT_EQ(facade.getMeter(0), 0.0f);
        EXPECT_FALSE(log.destroyed);
    }
    EXPECT_TRUE(log.destroyed);
}

TEST(TPublicEffect, ProcessDoesNotAllocate)
{
    const auto input = makeSignal(60000);
    Fixture fixture;
    std::vector<std::vector<float>> output(2, std::vector<float>(input[0].size()));
    long allocations = 0;

    {
        // Signal, fixture and output are allocated before counting starts, and the count is read
        // before the scope ends, so the setup and the check itself stay out of it.
        zeltest::ScopedAllocationCounter counter;
        int position = 0;
        // The 512 runs directly and the 100 makes the switch to the FIFO, so the switch itself is
        // measured along with small and large blocks on that path.
        for (int n : {512, 100, 1, 33, 4097, 30000})
        {
            const float* ins[2] = {input[0].data() + position, input[1].data() + position};
            float* outs[2] = {output[0].data() + position, output[1].data() + position};
            fixture.facade.process(outs, ins, n);
            position += n;
        }
        allocations = counter.getCount();
    }

    EXPECT_EQ(allocations, 0);
}
} // namespace
