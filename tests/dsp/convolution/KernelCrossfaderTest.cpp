/*
 * Loads pairs of elements into a KernelCrossfader, runs blocks of constant input through it and
 * reads the current gain from the last output sample. The responses used as gains are single
 * impulses in real convolvers, while GainElement replaces the convolver where lifetimes and
 * threads matter. Loading builds and frees elements on the caller's side; process() may only take
 * them over, fade between them and retire them. The tests therefore count blocks to know where a
 * fade stands, and watch which thread deletes an element.
 */
#include "dsp/convolution/KernelCrossfader.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr float rate = 44100.0f;

/** A gain as the element; counts the live instances and notes a deletion on the thread that
    must never free. */
struct GainElement
{
    explicit GainElement(float g) : gain(g) { ++alive; }
    ~GainElement()
    {
        // The deleting thread is compared with the one marked as the audio thread, so a failure
        // shows as a count at the end of the test rather than as a crash.
        --alive;
        if (std::this_thread::get_id() == forbiddenThread.load())
            ++freedOnForbiddenThread;
    }

    void process(SampleBlock& out, const SampleBlock& in) noexcept
    {
        blockScale(out.data, in.data, gain);
    }
    void clearState() noexcept { ++clears; }

    float gain;
    int clears = 0;
    // Shared by all instances and atomic, because elements are created and deleted on one thread
    // while another one processes.
    static inline std::atomic<int> alive{0};
    static inline std::atomic<int> freedOnForbiddenThread{0};
    // A default thread id belongs to no running thread, so nothing is forbidden until a test sets
    // it.
    static inline std::atomic<std::thread::id> forbiddenThread{};
};

/** Runs one stereo block of constant input through the fader and returns channel 0's last
    sample and channel 1's. */
template <typename Element> std::pair<float, float> runBlock(KernelCrossfader<Element>& fader)
{
    SampleBlock in[2], out[2];
    // The inputs of opposite sign make the results read as gain and minus gain: gains 0.25 and 0.5
    // return 0.25 and -0.5.
    std::fill(in[0].data, in[0].data + blockSize, 1.0f);
    std::fill(in[1].data, in[1].data + blockSize, -1.0f);
    fader.process(out, in);
    return {out[0].data[blockSize - 1], out[1].data[blockSize - 1]};
}

/** Loads gain responses: channel 0 gain g, channel 1 gain 2g (32-sample impulses). */
juce::Result loadGains(KernelCrossfader<PartitionedConvolver>& fader, float g, bool instant)
{
    std::vector<float> left(32, 0.0f), right(32, 0.0f);
    left[0] = g;
    right[0] = 2.0f * g;
    const float* responses[2] = {left.data(), right.data()};
    return fader.loadImpulseResponse(responses, 32, instant, rate);
}

// Blocks in one default fade, rounded up so that this many blocks always complete it. At 0.2 s and
// 44100 Hz a fade lasts 8820 samples.
int fadeBlocks()
{
    return (int)std::ceil(rate * KernelCrossfader<GainElement>::defaultFadeSeconds / blockSize);
}

TEST(KernelCrossfader, LoadsPlayAtOnceFadeQueueAndReplaceThePending)
{
    KernelCrossfader<PartitionedConvolver> fader;
    fader.prepare(2, rate);

    EXPECT_EQ(runBlock(fader), std::make_pair(1.0f, -1.0f)); // empty: passes the input
    EXPECT_EQ(fader.getState(), fader.empty);

    // With nothing playing there is nothing to fade from, so even a load that is not instant is
    // heard in full from the next block.
    ASSERT_TRUE(loadGains(fader, 0.25f, false));
    EXPECT_EQ(runBlock(fader), std::make_pair(0.25f, -0.5f));
    EXPECT_EQ(fader.getState(), fader.single);

    ASSERT_TRUE(loadGains(fader, 0.75f, false));
    const auto start = runBlock(fader);
    EXPECT_EQ(fader.getState(), fader.fading);
    // Even the last sample of the first fading block has the old gain: the position holds for a
    // whole block and moves on after it.
    EXPECT_FLOAT_EQ(start.first, 0.25f);
    EXPECT_FLOAT_EQ(fader.getFadePosition(), blockSize / (rate * 0.2f));

    ASSERT_TRUE(loadGains(fader, 0.5f, false));  // waits as pending ...
    ASSERT_TRUE(loadGains(fader, -0.5f, false)); // ... and is replaced by this one
    // One block of the fade has run already, so the loop brings the count to half a fade and the
    // next block plays near position 0.5.
    for (int i = 1; i < fadeBlocks() / 2; ++i)
        runBlock(fader);
    EXPECT_NEAR(runBlock(fader).first, 0.5f, 0.01f); // halfway from 0.25 to 0.75

    for (int i = fadeBlocks() / 2 + 1; i < fadeBlocks(); ++i)
        runBlock(fader);
    // The first fade has just ended, and the state is not single in between because the waiting
    // pair starts at once, from 0.75.
    EXPECT_EQ(fader.getState(), fader.fading); // the pending pair fades in right after
    EXPECT_NEAR(runBlock(fader).first, 0.75f, 0.01f);

    for (int i = 0; i < fadeBlocks(); ++i)
        runBlock(fader);
    EXPECT_EQ(fader.getState(), fader.single);
    // The gains are -0.5 and -1, and channel 1's input is -1, hence 1.0. The replaced load of 0.5
    // was never played.
    EXPECT_EQ(runBlock(fader), std::make_pair(-0.5f, 1.0f));
}

TEST(KernelCrossfader, InstantLoadStartsNearTheEndOfTheFade)
{
    KernelCrossfader<PartitionedConvolver> fader;
    fader.prepare(2, rate);
    ASSERT_TRUE(loadGains(fader, 1.0f, false));
    runBlock(fader);

    ASSERT_TRUE(loadGains(fader, 0.0f, true));
    // An instant load still fades, over the last hundredth only: from gain 1 to 0 the first block
    // has 1 - 0.99 = 0.01. About 88 of the 8820 samples remain, which these four blocks cover.
    EXPECT_NEAR(runBlock(fader).first, 0.01f, 1e-6f); // position 0.99 for the first block
    for (int i = 0; i < 3; ++i)
        runBlock(fader);
    EXPECT_EQ(fader.getState(), fader.single);
}

TEST(KernelCrossfader, RefusesEmptyResponsesAndSilencesVeryShortOnes)
{
    KernelCrossfader<PartitionedConvolver> fader;
    // With one channel the second response may be null, and only the first result of runBlock
    // counts.
    fader.prepare(1, rate);
    const float one = 1.0f;
    const float* responses[2] = {&one, nullptr};
    const float* missing[2] = {nullptr, nullptr};

    EXPECT_TRUE(fader.loadImpulseResponse(missing, 32, false, rate).failed());
    EXPECT_TRUE(fader.loadImpulseResponse(responses, 0, false, rate).failed());
    EXPECT_TRUE(fader.loadImpulseResponse(responses, 1, false, 1.0f).failed()); // bad rate
    // The input still passes unchanged, as in the empty state, so the failed loads left no pair
    // behind.
    EXPECT_EQ(runBlock(fader).first, 1.0f); // nothing was handed over

    ASSERT_TRUE(fader.loadImpulseResponse(responses, 1, false, rate));
    // The single sample of 1.0 would pass the input if it were played; a response this short is
    // accepted but gives silence.
    EXPECT_EQ(runBlock(fader).first, 0.0f);
}

TEST(KernelCrossfader, FadeBetweenOpposedResponsesHasNoSteps)
{
    // From a sine to the same sine inverted and delayed: switching at once would jump by
    // about 2; the fade may step no more than the sine itself plus one block's change of the
    // two gains.
    KernelCrossfader<PartitionedConvolver> fader;
    fader.prepare(1, rate);
    std::vector<float> straight(64, 0.0f), inverted(64, 0.0f);
    straight[0] = 1.0f;
    inverted[37] = -1.0f;
    const float* first[2] = {straight.data(), nullptr};
    const float* second[2] = {inverted.data(), nullptr};
    ASSERT_TRUE(fader.loadImpulseResponse(first, 64, false, rate));

    constexpr double frequency = 440.0;
    // Phase advance per sample and also the bound on the sine's own step, about 0.063 at 440 Hz.
    const double sineStep = 2.0 * M_PI * frequency / rate;
    double largestStep = 0.0, previous = 0.0;
    SampleBlock in[2], out[2];
    // Two fade lengths leave room for the fade that starts at block 20 to finish.
    for (int block = 0; block < 2 * fadeBlocks(); ++block)
    {
        if (block == 20)
            ASSERT_TRUE(fader.loadImpulseResponse(second, 64, false, rate));
        for (int i = 0; i < blockSize; ++i)
            in[0].data[i] = (float)std::sin(sineStep * (block * blockSize + i));
        fader.process(out, in);
        for (int i = 0; i < blockSize; ++i)
        {
            if (block > 2)
                largestStep = std::max(largestStep, std::abs(out[0].data[i] - previous));
            // Kept up to date in the unmeasured blocks too, so the first measured step is taken
            // from the true previous sample.
            previous = out[0].data[i];
        }
    }
    EXPECT_EQ(fader.getState(), fader.single);
    // Each of the two gains changes by blockSize / 8820 from one block to the next, and the steps
    // may add up.
    EXPECT_LT(largestStep, sineStep + 2.0 * blockSize / (rate * 0.2));
}

TEST(KernelCrossfader, ClearEmptiesAndTheAudioThreadNeverAllocatesOrFrees)
{
    GainElement::forbiddenThread = std::this_thread::get_id();
    {
        KernelCrossfader<GainElement> fader;
        fader.prepare(2, rate);

        auto load = [&](float g)
        {
            // One thread plays both roles here. The mark is lifted while it loads, since a load
            // may free a pair that was never taken, and set again before it acts as the audio
            // thread.
            GainElement::forbiddenThread = std::thread::id();
            fader.loadElements(std::make_unique<GainElement>(g), std::make_unique<GainElement>(g),
                               false);
            GainElement::forbiddenThread = std::this_thread::get_id();
        };

        load(0.5f);
        load(0.25f); // replaces the first before the audio thread took it
        // Only the second pair is alive: the first was deleted by the load that replaced it.
        EXPECT_EQ(GainElement::alive, 2);
        {
            zeltest::ScopedAllocationCounter allocations;
            runBlock(fader);
            EXPECT_EQ(allocations.getCount(), 0);
        }
        EXPECT_EQ(runBlock(fader).first, 0.25f);

        load(1.0f);
        load(2.0f);
        load(3.0f);
        {
            zeltest::ScopedAllocationCounter allocations;
            // Long enough for the fade from 0.25 to 3 to end, so the old pair is retired inside
            // the counted scope. The state is cleared once in mid-fade.
            for (int i = 0; i < 3 * fadeBlocks(); ++i)
            {
                runBlock(fader);
                if (i == 0)
                    fader.clearState();
            }
            fader.requestClear();
            // The clear takes effect in the very next block, without a fade, and the input passes
            // again.
            EXPECT_EQ(runBlock(fader), std::make_pair(1.0f, -1.0f));
            EXPECT_EQ(allocations.getCount(), 0);
        }
        EXPECT_EQ(fader.getState(), fader.empty);

        GainElement::forbiddenThread = std::thread::id();
        // Retired elements wait for this call on the loading side, because the audio thread may
        // not delete them.
        fader.releaseRetired();
        EXPECT_EQ(GainElement::alive, 0);
    }
    EXPECT_EQ(GainElement::freedOnForbiddenThread, 0);
}

TEST(KernelCrossfaderConcurrency, LoadsWhileTheAudioThreadFadesLoseAndFreeNothingThere)
{
    // The counter is static and would otherwise carry over from an earlier test.
    GainElement::freedOnForbiddenThread = 0;
    {
        KernelCrossfader<GainElement> fader;
        fader.prepare(2, 8000.0f);
        // 0.02 s at 8000 Hz is 160 samples.
        fader.setFadeTime(0.02f); // a few blocks, so that fades end often

        std::atomic<bool> running{true};
        std::atomic<int> blocks{0};
        std::thread audio(
            [&]
            {
                GainElement::forbiddenThread = std::this_thread::get_id();
                while (running)
                {
                    const auto [left, right] = runBlock(fader);
                    // Both elements of a pair have the same gain, so the outputs mirror each other
                    // exactly. Channels from different pairs, or with different fade gains, would
                    // break this.
                    EXPECT_EQ(right, -left); // both channels from one pair
                    ++blocks;
                }
            });

        for (int i = 0; i < 2000; ++i)
        {
            fader.loadElements(std::make_unique<GainElement>((float)i),
                               std::make_unique<GainElement>((float)i), (i % 3) == 0);
            if (i % 50 == 0)
                fader.requestClear();
            // Wait for the audio thread to take part of the loads, never for a fixed time.
            const int seen = blocks;
            while (i % 10 == 0 && blocks == seen)
                std::this_thread::yield();
        }

        running = false;
        // The audio thread must have ended before the fader leaves its scope, where the remaining
        // elements are deleted on this thread.
        audio.join();
        GainElement::forbiddenThread = std::thread::id();
    }
    EXPECT_EQ(GainElement::alive, 0);
    EXPECT_EQ(GainElement::freedOnForbiddenThread, 0);
}
} // namespace
