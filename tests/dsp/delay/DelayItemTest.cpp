/*
 * Drives a ring-buffer delay line through its plain, linear, cubic and comb paths and checks the
 * samples, positions and ring state that result. In the simpler tests render() writes a signal
 * block by block and calls a BlockReader after each write, so delays count back from the block
 * just written. The spline, tap-mix and two-line tests fill the ring with noise, set writeIndex by
 * hand and compare with a formula or with separate reads. Lines are cleared before processing,
 * because construction and a new length leave ready at 0. A gliding read returns the position it
 * reached, which is the start for the next block.
 */
#include "dsp/delay/BasicDelay.h"
#include "dsp/interpolators/CatmullRom.h"
#include "dsp/delay/CombVariable.h"
#include "dsp/delay/DelayItem.h"
#include "dsp/core/SampleBlock.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace
{
// Several expectations spell the block out as 32, such as 1024 - 32 or a blockPosition of 64 after
// two blocks, so they hold only for blocks of 32 samples.
constexpr int blockSize = SampleBlock::numSamples;
// Reader positions carry 13 fraction bits: 10.25 samples are 10.25 * 8192 = 83968. The comb keeps
// its own position on a different scale.
constexpr float fixedScale = 8192.0f;

/** Reads one block from the line after the block was written. */
using BlockReader = std::function<void(DelayItem&, float* out)>;

/** Writes signal block by block into a cleared line and collects what reader returns after
    each write. */
std::vector<float> render(DelayItem& line, const std::vector<float>& signal,
                          const BlockReader& reader)
{
    // A tail shorter than one block is neither written nor read and stays zero here, so callers
    // pass whole blocks. The line is used as it stands: clearing it or moving writeIndex has to
    // happen before the call.
    std::vector<float> output(signal.size());
    SampleBlock out;

    for (size_t start = 0; start + blockSize <= signal.size(); start += blockSize)
    {
        line.writeBlock(signal.data() + start);
        reader(line, out.data);
        std::copy(out.data, out.data + blockSize, output.begin() + (long)start);
    }

    return output;
}

std::vector<float> impulse(int numBlocks)
{
    std::vector<float> signal((size_t)(numBlocks * blockSize), 0.0f);
    signal[0] = 1.0f;
    return signal;
}

struct DelayCase
{
    // Becomes part of the gtest name, so it has to be unique in the suite and made of letters,
    // digits and underscores.
    const char* name;
    BlockReader reader;
    std::vector<std::pair<int, float>> expectedTaps; // output index, value; all else 0
};

class DelayReadTest : public testing::TestWithParam<DelayCase>
{
};

DelayItem::ReaderDelay fixedDelay(float samples)
{
    // The cast truncates: 100.3 samples become 821657, not 821657.6. Scaling by a power of two
    // adds no rounding of its own.
    return (DelayItem::ReaderDelay)(samples * fixedScale);
}

BlockReader plainRead(int delay)
{
    return [delay](DelayItem& line, float* out) { line.readBlock(out, delay); };
}

BlockReader scaledRead(int delay, float gain)
{
    return [delay, gain](DelayItem& line, float* out)
    {
        // The read adds to what out holds, and render() reuses one block for the whole signal, so
        // without this the previous output would stay in the sum.
        std::fill(out, out + blockSize, 0.0f);
        line.readBlockAddScaled(out, delay, gain);
    };
}

BlockReader linearRead(float delay, float gain)
{
    // Start and target are the same delay, so the step is zero and the whole block is read at a
    // steady delay.
    return [delay, gain](DelayItem& line, float* out)
    { line.readBlockLinear(out, fixedDelay(delay), delay, gain); };
}

BlockReader linearAddRead(float delay)
{
    return [delay](DelayItem& line, float* out)
    {
        // Starting from ones tells adding from overwriting: a read that overwrote would leave
        // silent samples at 0, which the subtraction below would turn into -1.
        std::fill(out, out + blockSize, 1.0f);
        line.readBlockLinearAdd(out, fixedDelay(delay), delay, 1.0f);
        for (int i = 0; i < blockSize; ++i)
            out[i] -= 1.0f;
    };
}

/** Clears the line and fills its ring with seeded noise in -1..1. */
void fillWithNoise(DelayItem& line, unsigned seed)
{
    // The ring is filled directly and not through writeBlock, so writeIndex stays where clear()
    // put it. Tests can then place it anywhere, since each position holds noise.
    line.clear();
    std::minstd_rand random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (int n = 0; n < line.length; ++n)
        line.buffer[n] = uniform(random);
}

BlockReader cubicRead(float delay, float gain)
{
    // The cubic read comes out 3 samples later than the delay asked for: with a delay of 40 an
    // impulse appears at output 43. Expected values in the tests include this lag.
    return [delay, gain](DelayItem& line, float* out)
    { line.readBlockCubic(out, fixedDelay(delay), delay, gain); };
}
} // namespace

TEST(DelayItemTest, LengthIsTheRequestRoundedUpToAPowerOfTwo)
{
    // A request of 0 still gives one sample, with mask 0 and write index 0. 33 goes up to 64,
    // while 32 is already a power of two and stays.
    const std::pair<int, int> cases[] = {{0, 1},   {1, 1},       {2, 2},          {32, 32},
                                         {33, 64}, {1000, 1024}, {262144, 262144}};

    for (const auto& [requested, expected] : cases)
    {
        BasicDelay line(requested);
        EXPECT_EQ(line.length, expected) << requested;
        EXPECT_EQ(line.mask, expected - 1) << requested;
        EXPECT_EQ(line.initialWriteIndex, expected / 2) << requested;
        EXPECT_EQ(line.writeIndex, expected / 2) << requested;
        EXPECT_EQ(line.ready, 0);
        EXPECT_EQ(line.feedback, 0.5f);
        EXPECT_NE(line.buffer, nullptr);
        EXPECT_EQ(line.buffer2, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(line.buffer) % 16, 0u);
    }
}

TEST(DelayItemTest, ClearZeroesBothRingsAndRewinds)
{
    // The second argument asks for the second ring, which a BasicDelay does not have.
    DelayItem line(64, true);
    ASSERT_NE(line.buffer2, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(line.buffer2) % 16, 0u);
    std::fill(line.buffer, line.buffer + 64, 1.0f);
    std::fill(line.buffer2, line.buffer2 + 64, 1.0f);
    // These fields are moved off their cleared values so that the checks below notice if clear()
    // leaves one alone. The write index goes back to half the length, 64 / 2 = 32, and not to 0.
    line.ownerValue = 3.0f;
    line.writeIndex = 7;
    line.blockPosition = 32;

    line.clear();

    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(line.buffer[i], 0.0f);
        EXPECT_EQ(line.buffer2[i], 0.0f);
    }
    EXPECT_EQ(line.ownerValue, 0.0f);
    EXPECT_EQ(line.writeIndex, 32);
    EXPECT_EQ(line.blockPosition, 0);
    EXPECT_EQ(line.ready, 1);
}

TEST(DelayItemTest, PlainReadsReturnTheBlocksWritten)
{
    BasicDelay line(1000);
    line.clear();
    SampleBlock a, b, out;
    for (int i = 0; i < blockSize; ++i)
    {
        a.data[i] = (float)i;
        b.data[i] = (float)(100 + i);
    }

    line.writeBlock(a.data);
    line.writeBlock(b.data);
    // The position counts samples, so two blocks give 2 * 32 = 64.
    EXPECT_EQ(line.blockPosition, 64);

    line.readBlock(out.data, 0);
    EXPECT_TRUE(std::equal(out.data, out.data + blockSize, b.data));
    // A delay of one block steps back over b exactly, so a comes out whole.
    line.readBlock(out.data, 32);
    EXPECT_TRUE(std::equal(out.data, out.data + blockSize, a.data));
}

TEST(DelayItemTest, BlocksWrapAroundTheRingEnd)
{
    BasicDelay line(64);
    line.clear();
    line.writeIndex = 48; // every second block written crosses the ring's end
    std::vector<float> ramp(6 * blockSize);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = (float)i;

    // With a delay of 17, writes and reads cross the ring's end on different blocks. The first
    // block goes to 48..63 and 0..15 and is read from 31..62; the second goes to 16..47 and is
    // read from 63 and 0..30.
    const auto output = render(line, ramp, plainRead(17));

    // The first 17 outputs lie before the start of the ramp and are not compared.
    for (size_t n = 17; n < ramp.size(); ++n)
        EXPECT_EQ(output[n], ramp[n - 17]) << n;
}

// The longest cases use up the ring. A plain read can go back 1024 - 32, as the newest block takes
// 32 places; linear needs one older sample, so 1024 - 33; cubic needs its lag of 3 and two older
// taps, so 1024 - 37. One sample more would wrap onto the newest data. In linearGain a delay of
// 3.5 splits the impulse into 0.5 and 0.5, and the gain of 2 makes both 1.
INSTANTIATE_TEST_SUITE_P(
    Delays, DelayReadTest,
    testing::Values(DelayCase{"plain0", plainRead(0), {{0, 1.0f}}},
                    DelayCase{"plain1", plainRead(1), {{1, 1.0f}}},
                    DelayCase{"plain31", plainRead(31), {{31, 1.0f}}},
                    DelayCase{"plain100", plainRead(100), {{100, 1.0f}}},
                    DelayCase{"plainLongest", plainRead(1024 - 32), {{1024 - 32, 1.0f}}},
                    DelayCase{"scaled45", scaledRead(45, 0.5f), {{45, 0.5f}}},
                    DelayCase{"linear10", linearRead(10.0f, 1.0f), {{10, 1.0f}}},
                    DelayCase{
                        "linear10quarter", linearRead(10.25f, 1.0f), {{10, 0.75f}, {11, 0.25f}}},
                    DelayCase{"linearGain", linearRead(3.5f, 2.0f), {{3, 1.0f}, {4, 1.0f}}},
                    DelayCase{"linearAdd", linearAddRead(7.75f), {{7, 0.25f}, {8, 0.75f}}},
                    DelayCase{"linearLongest", linearRead(1024 - 33, 1.0f), {{1024 - 33, 1.0f}}},
                    DelayCase{"cubic0", cubicRead(0.0f, 1.0f), {{3, 1.0f}}},
                    DelayCase{"cubic40", cubicRead(40.0f, 0.5f), {{43, 0.5f}}},
                    DelayCase{"cubicHalf",
                              cubicRead(0.5f, 1.0f),
                              {{2, -0.0625f}, {3, 0.5625f}, {4, 0.5625f}, {5, -0.0625f}}},
                    DelayCase{"cubicLongest", cubicRead(1024 - 37, 1.0f), {{1024 - 34, 1.0f}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(DelayReadTest, ImpulseAppearsAtTheDelay)
{
    BasicDelay line(1024);
    line.clear();

    // 40 blocks are 1280 samples, more than the ring's 1024, so the run also shows that the
    // impulse does not come back after a full turn.
    const auto output = render(line, impulse(40), GetParam().reader);

    std::vector<float> expected(output.size(), 0.0f);
    for (const auto& [index, value] : GetParam().expectedTaps)
        expected[(size_t)index] = value;

    for (size_t n = 0; n < output.size(); ++n)
        EXPECT_NEAR(output[n], expected[n], 1.0e-6f) << "sample " << n;
}

TEST(DelayItemTest, GlidingReadsMoveTheDelayAcrossTheBlock)
{
    // Linear interpolation of a ramp is exact, so the output shows the delay of each sample.
    BasicDelay line(1024);
    line.clear();
    SampleBlock block, out;

    for (int k = 0; k < 4; ++k)
    {
        for (int i = 0; i < blockSize; ++i)
            block.data[i] = (float)(k * blockSize + i);
        line.writeBlock(block.data);
    }

    // The step is 8192 / 32 = 256, so sample i is read at 10 + i / 32 and the last one at about
    // 10.97. The target is not used within the block; it is returned as the next block's start.
    const DelayItem::ReaderDelay reached = line.readBlockLinear(out.data, 10 * 8192, 11.0f, 1.0f);
    EXPECT_EQ(reached, 11 * 8192u);
    for (int i = 0; i < blockSize; ++i)
        EXPECT_NEAR(out.data[i], block.data[i] - (10.0f + (float)i / 32.0f), 1.0e-3f) << i;

    // A falling delay glides down as well (the step is signed).
    EXPECT_EQ(line.readBlockLinear(out.data, 11 * 8192, 10.0f, 1.0f), 10 * 8192u);
    for (int i = 0; i < blockSize; ++i)
        EXPECT_NEAR(out.data[i], block.data[i] - (11.0f - (float)i / 32.0f), 1.0e-3f) << i;

    // The glide ends within 31/8192 sample of a target that is not a multiple of the step.
    const DelayItem::ReaderDelay near = line.readBlockCubic(out.data, 0, 100.3f, 1.0f);
    EXPECT_LE(std::abs((int64_t)near - (int64_t)(100.3f * 8192.0f)), 31);
    EXPECT_EQ(near % 32u, 0u);
}

TEST(DelayItemTest, GlidingCubicReadHasNoClicks)
{
    // A sine read while the delay sweeps up and back down: the largest step between
    // neighbouring output samples stays that of a Doppler-shifted sine, no jump at block edges.
    constexpr double rate = 44100.0;
    constexpr double frequency = 440.0;
    constexpr int numBlocks = 400;
    BasicDelay line(4096);
    line.clear();

    std::vector<float> sine(numBlocks * blockSize);
    for (size_t n = 0; n < sine.size(); ++n)
        sine[n] = (float)std::sin(2.0 * M_PI * frequency * (double)n / rate);

    DelayItem::ReaderDelay position = fixedDelay(100.0f);
    int block = 0;
    // The closure holds references, so position and block carry on from one call to the next even
    // though std::function keeps its own copy of the closure.
    const auto output = render(line, sine,
                               [&](DelayItem& l, float* out)
                               {
                                   // 100 -> 1300 samples over 200 blocks and back: 0.19 samples of
                                   // delay per sample.
                                   const float target = block < 200
                                                            ? 100.0f + 6.0f * (float)block
                                                            : 1300.0f - 6.0f * (float)(block - 200);
                                   // Each block starts at the position the last one reached. Any
                                   // other start would shift the read point at the block edge and
                                   // show up as a click.
                                   position = l.readBlockCubic(out, position, target, 1.0f);
                                   ++block;
                               });

    // The steepest step of the written sine, about 0.0627 per sample. While the delay falls by 6 /
    // 32 sample per sample, the read runs 1.1875 times as fast, so steps up to about 0.0744 are
    // expected, plus 5 % of margin.
    const double sineStep = 2.0 * M_PI * frequency / rate;
    float largestStep = 0.0f;
    // Starts at block 200, whose target is the 1300 sample peak, so the measured part holds the
    // falling sweep, where the steps are largest.
    for (size_t n = 200 * 32; n < output.size(); ++n)
        largestStep = std::max(largestStep, std::abs(output[n] - output[n - 1]));

    // The lower bound keeps a silent or nearly silent output from passing.
    EXPECT_GT(largestStep, 0.5 * sineStep);
    EXPECT_LT(largestStep, sineStep * (1.0 + 6.0 / 32.0) * 1.05);
}

TEST(DelayItemTest, CubicReadEqualsThePerSampleSplineAtEveryRingPosition)
{
    // The reader takes a contiguous path where the block's taps do not cross the ring's end;
    // at every write position, and for glides up, down, fast and to the ring's longest delay,
    // each sample must be the spline through its four masked taps.
    struct Glide
    {
        float fromSamples, toSamples;
    };
    // 219 is the longest cubic delay of this ring: 256 - 32 - 3 - 2. The last pair is only 8 units
    // apart, less than the 32 needed for a step of 1, so its step is 0 and the delay stays at 100.
    const Glide glides[] = {{0.0f, 0.0f},   {10.25f, 10.25f},  {40.0f, 41.5f},   {41.5f, 40.0f},
                            {3.0f, 150.0f}, {150.0f, 3.0f},    {200.0f, 219.0f}, {219.0f, 219.0f},
                            {0.0f, 219.0f}, {100.0f, 100.001f}};
    constexpr float gain = 0.75f;

    BasicDelay line(256);
    fillWithNoise(line, 7);

    for (const auto& glide : glides)
    {
        const auto from = fixedDelay(glide.fromSamples);
        const auto to = (int64_t)(glide.toSamples * fixedScale);
        // Signed arithmetic keeps falling glides negative: 150 to 3 samples gives (24576 -
        // 1228800) / 32 = -37632. The division cuts towards zero, so the position reached can stop
        // short of the target.
        const int64_t step = (to - (int64_t)from) / blockSize;

        for (int w = 0; w < line.length; ++w)
        {
            line.writeIndex = w;
            SampleBlock out;
            const auto reached = line.readBlockCubic(out.data, from, glide.toSamples, gain);
            ASSERT_EQ((int64_t)reached, (int64_t)from + blockSize * step);

            for (int i = 0; i < blockSize; ++i)
            {
                const int64_t delay = (int64_t)from + i * step;
                // w - blockSize is where the newest block starts, and 3 is the cubic read's lag.
                // With w = 0, i = 0 and no delay, p is -35, which the mask below turns into index
                // 221.
                const int p = w - blockSize - 3 + i - (int)(delay >> 13);
                const auto tap = [&](int k) { return line.buffer[(p + k) & line.mask]; };
                // The low 13 bits are the fraction: 83968 is 10 * 8192 + 2048, so t is 0.25. At t
                // = 0 the spline gives tap(0), and a growing t moves towards the older tap(-1).
                const float t = (float)(delay & 8191) / fixedScale;
                const float expected = gain * catmullRom(tap(1), tap(0), tap(-1), tap(-2), t);
                ASSERT_NEAR(out.data[i], expected, 1.0e-6f)
                    << glide.fromSamples << " -> " << glide.toSamples << ", write position " << w
                    << ", sample " << i;
            }
        }
    }
}

TEST(DelayItemTest, CubicTapsMixAsSeparateReadsWould)
{
    // Ten taps (more than wait for one pass) at every write position, some crossing the ring's
    // end, mix into two sums as separate reads added up in order would: the first tap to each
    // sum writes over what it held.
    const float glides[][2] = {
        {10.25f, 10.25f}, {40.0f, 41.5f}, {150.0f, 3.0f}, {0.0f, 219.0f}, {100.0f, 100.001f}};
    constexpr int numTaps = 10;
    constexpr float scale = 0.55f;
    // NaN survives addition and is not equal to itself, so a tap that added to an unwritten sum,
    // or a sample left unwritten, fails the exact comparison.
    constexpr float garbage = std::numeric_limits<float>::quiet_NaN();

    BasicDelay line(256);
    fillWithNoise(line, 11);

    for (int w = 0; w < line.length; ++w)
    {
        line.writeIndex = w;
        SampleBlock sum, scaledSum, expectedSum, expectedScaledSum;
        std::fill(std::begin(sum.data), std::end(sum.data), garbage);
        std::fill(std::begin(scaledSum.data), std::end(scaledSum.data), garbage);

        DelayItem::ReaderDelay delays[numTaps], expectedDelays[numTaps];
        DelayItem::CubicTap taps[numTaps];
        DelayItem::CubicMix mix;
        mix.scale = scale;

        for (int k = 0; k < numTaps; ++k)
        {
            const float fromSamples = glides[k % 5][0], toSamples = glides[k % 5][1];
            const float gain = 0.5f + 0.1f * (float)k;
            // The taps cycle through sum only, both sums, and scaled sum only. The scaled sum
            // therefore gets its first write from tap 1, not tap 0.
            const bool toSum = k % 3 != 2, toScaledSum = k % 3 != 0;

            SampleBlock alone;
            expectedDelays[k] =
                line.readBlockCubic(alone.data, fixedDelay(fromSamples), toSamples, gain);

            for (int i = 0; i < blockSize; ++i)
            {
                const float h = alone.data[i];
                // The comparison is exact, so the order of operations matters: gain inside the
                // read, then scale, then the additions in tap order.
                if (toSum)
                    expectedSum.data[i] = mix.addToSum ? expectedSum.data[i] + h : h;
                if (toScaledSum)
                    expectedScaledSum.data[i] =
                        mix.addToScaledSum ? expectedScaledSum.data[i] + h * scale : h * scale;
            }

            // The tap gets a pointer to this position, which the read replaces with the one
            // reached. The array therefore has to stay in place until readBlockCubicTaps returns.
            delays[k] = fixedDelay(fromSamples);
            mix.sum = toSum ? sum.data : nullptr;
            mix.scaledSum = toScaledSum ? scaledSum.data : nullptr;
            taps[k] = {&delays[k], toSamples, gain, mix};
            // The flags go up only after the tap has been set up, so the first tap to a sum
            // overwrites it and later taps add.
            mix.addToSum = mix.addToSum || toSum;
            mix.addToScaledSum = mix.addToScaledSum || toScaledSum;
        }

        line.readBlockCubicTaps(taps, numTaps);

        for (int k = 0; k < numTaps; ++k)
            ASSERT_EQ(delays[k], expectedDelays[k]) << "write position " << w << ", tap " << k;

        for (int i = 0; i < blockSize; ++i)
        {
            ASSERT_EQ(sum.data[i], expectedSum.data[i])
                << "write position " << w << ", sample " << i;
            ASSERT_EQ(scaledSum.data[i], expectedScaledSum.data[i])
                << "write position " << w << ", sample " << i;
        }
    }
}

TEST(DelayItemTest, TwoLinesReadInStepAsEachAlone)
{
    // At every write position (some blocks cross the ring's end) and for steady, rising and
    // falling glides, the shared read gives each line's own read and delay.
    const float glides[][2] = {
        {10.25f, 10.25f}, {40.0f, 41.5f}, {150.0f, 3.0f}, {0.0f, 219.0f}, {100.0f, 100.001f}};
    constexpr float gain = 0.8f;

    BasicDelay first(256), second(256);
    fillWithNoise(first, 3);
    fillWithNoise(second, 4);

    for (const auto& glide : glides)
    {
        for (int w = 0; w < first.length; ++w)
        {
            // Both lines get the same write index, as the shared read steps through the two rings
            // together.
            first.writeIndex = second.writeIndex = w;
            const auto from = fixedDelay(glide[0]);
            SampleBlock firstAlone, secondAlone, firstOut, secondOut;
            const auto reachedAlone = first.readBlockCubic(firstAlone.data, from, glide[1], gain);
            second.readBlockCubic(secondAlone.data, from, glide[1], gain);

            // One position serves both lines, so a single value comes back and is checked against
            // the first line's own read.
            const auto reached = DelayItem::readTwoBlocksCubic(
                first, firstOut.data, second, secondOut.data, from, glide[1], gain);

            ASSERT_EQ(reached, reachedAlone) << "write position " << w;
            for (int i = 0; i < blockSize; ++i)
            {
                ASSERT_EQ(firstOut.data[i], firstAlone.data[i])
                    << glide[0] << " -> " << glide[1] << ", write position " << w << ", sample "
                    << i;
                ASSERT_EQ(secondOut.data[i], secondAlone.data[i])
                    << glide[0] << " -> " << glide[1] << ", write position " << w << ", sample "
                    << i;
            }
        }
    }
}

TEST(DelayItemTest, CombRepeatsAnImpulseAtHalfHeight)
{
    for (const int delay : {1, 7, 32, 100})
    {
        BasicDelay line(1024);
        line.clear();
        // Setting the position to the target beforehand leaves nothing to glide, so the repeats
        // fall on whole samples.
        line.combDelay = delay << DelayItem::combFractionBits;

        std::vector<float> signal = impulse(20), output(signal.size());
        for (size_t start = 0; start < signal.size(); start += blockSize)
            line.processCombBlock(output.data() + start, signal.data() + start, (float)delay);

        EXPECT_EQ(line.combDelay, delay << DelayItem::combFractionBits);
        // Unlike writeBlock, the comb leaves blockPosition where it was.
        EXPECT_EQ(line.blockPosition, 0);
        for (size_t n = 0; n < output.size(); ++n)
        {
            // The input itself is not in the output. The first repeat has full height and each
            // later one is halved by the feedback of 0.5: for a delay of 7, sample 7 is 1, 14 is
            // 0.5 and 21 is 0.25. Delays below 32 feed back within the same block.
            const bool repeat = n > 0 && n % (size_t)delay == 0;
            const float expected =
                repeat ? std::pow(0.5f, (float)(n / (size_t)delay) - 1.0f) : 0.0f;
            ASSERT_NEAR(output[n], expected, 1.0e-7f) << "delay " << delay << " sample " << n;
        }
    }
}

TEST(DelayItemTest, CombGlidesTowardsANewDelay)
{
    CombVariable line(4096, false);
    // The comb position has 4096 units per sample, so a new line starts at 0x640000 / 4096 = 1600
    // samples.
    EXPECT_EQ(line.combDelay, 0x640000);
    line.clear();
    SampleBlock in, out;
    std::fill(in.data, in.data + blockSize, 0.0f);

    // Going from 1600 to 1632 over 32 outputs is one whole sample per output, so no remainder
    // keeps the end off the target.
    line.processCombBlock(out.data, in.data, 1632.0f);
    EXPECT_EQ(line.combDelay, 1632 * 4096);
}

TEST(DelayItemTest, UnusableDelaysStayInsideTheRing)
{
    // NaN makes ordered comparisons false, and converting a float that does not fit the integer
    // type is undefined in C++, so such delays have to be dealt with before they become an index.
    const float delays[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), -5.0f, 1.0e12f};

    for (const float delay : delays)
    {
        BasicDelay line(256);
        line.clear();
        SampleBlock block, out;
        std::fill(block.data, block.data + blockSize, 1.0f);
        line.writeBlock(block.data);

        line.readBlockCubic(out.data, 0, delay, 1.0f);
        line.readBlockLinear(out.data, 0, delay, 1.0f);
        line.processCombBlock(out.data, block.data, delay);
        for (const float x : out.data)
            EXPECT_TRUE(std::isfinite(x)) << delay;
    }
}

TEST(DelayItemTest, LineSizedFromTheSampleRateKeepsLongDelaysAtEveryRate)
{
    constexpr float longestSeconds = 1.4f;

    for (const double rate : {8000.0, 44100.0, 96000.0, 192000.0, 384000.0, 768000.0})
    {
        BasicDelay line(262144);
        // The 37 extra samples are the block, the lag and the two older taps of the cubic read.
        // clear() has to follow, because a new length leaves the line not ready.
        line.setLength((int)std::ceil(longestSeconds * rate) + 37);
        line.clear();
        ASSERT_GE(line.length, longestSeconds * rate + 37);

        const float delay = (float)std::floor(longestSeconds * rate);
        // Two extra blocks make room for the lag. At 8000 Hz the delay is 11199, or 349 whole
        // blocks; 351 blocks give 11232 outputs, enough for the peak at 11202, while 350 would end
        // at 11200.
        const int numBlocks = (int)(delay / blockSize) + 2;
        // At 768000 Hz the position is 1075199 * 8192 = 8808030208, which does not fit in 32 bits,
        // so ReaderDelay has to be wider than that.
        const auto output = render(line, impulse(numBlocks), cubicRead(delay, 1.0f));

        const auto peak = std::max_element(output.begin(), output.end());
        EXPECT_EQ(peak - output.begin(), (long)delay + 3) << rate;
        EXPECT_FLOAT_EQ(*peak, 1.0f) << rate;
    }
}

TEST(DelayItemTest, SetLengthReallocatesOnlyForANewLength)
{
    CombVariable line(1000, true);
    // Differs from the 0.5 a BasicDelay starts with, so a reallocation that put that default back
    // would be noticed below.
    line.feedback = 0.0f;
    line.clear();
    SampleBlock block{};
    // Moves blockPosition off 0, so that the reset after the second setLength can be seen.
    line.writeBlock(block.data);
    const float* const ring = line.buffer;

    // The request of 1000 already gave 1024 samples, so the ring and its ready state are kept.
    line.setLength(1024);
    EXPECT_EQ(line.buffer, ring);
    EXPECT_EQ(line.ready, 1);

    line.setLength(5000);
    EXPECT_EQ(line.length, 8192);
    EXPECT_EQ(line.mask, 8191);
    EXPECT_EQ(line.writeIndex, 4096);
    EXPECT_EQ(line.blockPosition, 0);
    EXPECT_EQ(line.ready, 0);
    EXPECT_NE(line.buffer2, nullptr);
    EXPECT_EQ(line.feedback, 0.0f);
    EXPECT_EQ(line.combDelay, 0x640000);
}

TEST(DelayItemTest, ProcessingAllocatesNothing)
{
    BasicDelay line(262144);
    line.clear();
    SampleBlock block, out;
    std::fill(block.data, block.data + blockSize, 0.25f);

    // Counting starts after the line has been built and cleared, so the ring's own allocation is
    // left out. The clear() after the loop is counted.
    zeltest::ScopedAllocationCounter counter;
    DelayItem::ReaderDelay position = 0;
    for (int k = 0; k < 100; ++k)
    {
        line.writeBlock(block.data);
        line.readBlock(out.data, 300);
        line.readBlockAddScaled(out.data, 300, 0.5f);
        position = line.readBlockCubic(out.data, position, 1000.0f, 1.0f);
        line.readBlockLinearAdd(out.data, position, 1000.0f, 1.0f);
        line.processCombBlock(out.data, block.data, 200.0f);
    }
    line.clear();

    EXPECT_EQ(counter.getCount(), 0);
}
