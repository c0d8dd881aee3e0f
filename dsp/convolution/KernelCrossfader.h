#pragma once

#include "dsp/convolution/PartitionedConvolver.h"
#include "dsp/core/BlockOps.h"
#include "dsp/core/SampleBlock.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** Holds the processing elements of one or two channels (impulse-response convolvers, or any
    Element with process (SampleBlock& out, const SampleBlock& in) noexcept and
    clearState() noexcept) and cross-fades from the current ones to newly loaded ones without
    clicks.

    A load into an empty fader plays at once; a load while one pair plays fades to the new pair
    over the fade time (an instant load starts the fade at 0.99); a load during a fade waits as
    pending and fades in right after, and a further load replaces the pending pair.

    Threading:
    - message thread: prepare() and releaseAll() (audio stopped, as in the destructor);
      setFadeTime(), the loads (which build the new pair) and releaseRetired();
    - any thread: requestClear();
    - audio thread: process() and clearState(), which never allocate, free or lock.
    A load hands its pair over through one atomic mailbox: a newer load takes back and deletes
    a pair that the audio thread has not taken yet. The audio thread alone installs pairs and
    moves the pairs it has finished with to a single-producer single-consumer queue, which the
    message thread empties (at every load, and in releaseRetired()).
*/
template <typename Element> class KernelCrossfader
{
public:
    static constexpr int maxChannels = 2;
    static constexpr float defaultFadeSeconds = 0.2f;
    static constexpr float instantStartPosition = 0.99f;

    enum State
    {
        empty = -1,
        single = 0, // the current pair only
        fading = 1  // from the current pair to the next
    };

    KernelCrossfader() : retiredQueue(retiredCapacity + 1) {}

    ~KernelCrossfader() { releaseAll(); }

    /** Stores the channel count (1 or 2) and the rate that new elements are built for. Message
        thread, audio stopped. */
    void prepare(int numChannels, float newSampleRate) noexcept
    {
        channels = juce::jlimit(1, maxChannels, numChannels);
        sampleRate = newSampleRate;
        setFadeTime(fadeSeconds);
    }

    /** The fade's length in seconds (0.2 by default); takes effect on the next block. */
    void setFadeTime(float seconds) noexcept
    {
        jassert(seconds > 0.0f);
        fadeSeconds = std::max(seconds, 1.0e-3f);
        step.store((float)SampleBlock::numSamples / (sampleRate * fadeSeconds),
                   std::memory_order_relaxed);
    }

    /** Builds convolvers of responses[0] and responses[1] (responses[0] again when the fader
        has one channel) for the prepared rate and hands them to the audio thread, cancelling a
        clear not yet carried out. A response shorter than 32 samples is replaced by 32 zeros.
        Fails, handing nothing over, for a missing or empty response or when a convolver
        refuses it. */
    juce::Result loadImpulseResponse(const float* const responses[2], int length, bool instant,
                                     float responseRate)
    {
        constexpr int shortest = SampleBlock::numSamples;
        if (responses == nullptr || responses[0] == nullptr || length <= 0)
            return juce::Result::fail("The impulse response is empty.");

        const std::vector<float> silence((size_t)shortest, 0.0f);
        std::unique_ptr<PartitionedConvolver> pair[maxChannels];
        for (int ch = 0; ch < maxChannels; ++ch)
        {
            const float* response = length < shortest                           ? silence.data()
                                    : ch < channels && responses[ch] != nullptr ? responses[ch]
                                                                                : responses[0];
            pair[ch] = std::make_unique<PartitionedConvolver>();
            const auto result =
                pair[ch]->load(response, std::max(length, shortest), sampleRate, responseRate);
            if (result.failed())
                return result;
        }

        clearRequested.store(false);
        loadElements(std::move(pair[0]), std::move(pair[1]), instant);
        return juce::Result::ok();
    }

    /** Hands a pair of ready elements (both present) to the audio thread. */
    void loadElements(std::unique_ptr<Element> left, std::unique_ptr<Element> right, bool instant)
    {
        jassert(left != nullptr && right != nullptr);
        releaseRetired();

        auto pair = std::make_unique<Pair>();
        pair->elements[0] = std::move(left);
        pair->elements[1] = std::move(right);
        pair->instant = instant;

        delete mailbox.exchange(pair.release(), std::memory_order_acq_rel);
    }

    /** Asks the audio thread to empty the fader at the start of its next block; a load before
        then cancels the request. */
    void requestClear() noexcept { clearRequested.store(true); }

    /** One block per channel. Empty, the input passes unchanged. */
    void process(SampleBlock* out, const SampleBlock* in) noexcept
    {
        if (clearRequested.load(std::memory_order_relaxed) && clearRequested.exchange(false))
        {
            retire(current);
            retire(next);
            retire(pending);
            state = empty;
        }

        // A plain load first: the exchange is a locked instruction, which waits for every
        // earlier store of the block, and a pair seldom arrives.
        if (mailbox.load(std::memory_order_relaxed) != nullptr)
            if (Pair* arrived = mailbox.exchange(nullptr, std::memory_order_acq_rel))
                install(arrived);

        switch (state)
        {
            case empty:
                for (int ch = 0; ch < channels; ++ch)
                    blockCopy(out[ch], in[ch]);
                return;

            case single:
                for (int ch = 0; ch < channels; ++ch)
                    current->elements[ch]->process(out[ch], in[ch]);
                return;

            case fading:
                fade(out, in);
                return;
        }
    }

    /** Zeroes the audio state of every element in use. Audio thread. */
    void clearState() noexcept
    {
        for (Pair* pair : {current, next, pending})
            if (pair != nullptr)
                for (auto& element : pair->elements)
                    element->clearState();
    }

    /** Deletes the pairs the audio thread has finished with. Message thread. */
    void releaseRetired()
    {
        const auto scope = retiredQueue.read(retiredQueue.getNumReady());
        for (int i = 0; i < scope.blockSize1; ++i)
            delete retiredSlots[(size_t)(scope.startIndex1 + i)];
        for (int i = 0; i < scope.blockSize2; ++i)
            delete retiredSlots[(size_t)(scope.startIndex2 + i)];
    }

    /** Deletes every pair and empties the fader. Message thread, audio stopped. */
    void releaseAll()
    {
        releaseRetired();
        delete mailbox.exchange(nullptr);
        for (Pair** pair : {&current, &next, &pending})
        {
            delete *pair;
            *pair = nullptr;
        }
        state = empty;
        position = 0.0f;
    }

    /** The audio thread's view: the state and the fade position (0 .. 1). */
    State getState() const noexcept { return state; }
    float getFadePosition() const noexcept { return position; }

private:
    struct Pair
    {
        std::unique_ptr<Element> elements[maxChannels];
        bool instant = false;
    };

    // Every load empties the queue before it hands over a pair, so between two loads at most
    // the three installed pairs and the one in the mailbox can be retired.
    static constexpr int retiredCapacity = 8;

    void install(Pair* pair) noexcept
    {
        switch (state)
        {
            case empty:
                current = pair;
                state = single;
                return;

            case single:
                next = pair;
                position = pair->instant ? instantStartPosition : 0.0f;
                state = fading;
                return;

            case fading:
                retire(pending);
                pending = pair;
                return;
        }
    }

    void fade(SampleBlock* out, const SampleBlock* in) noexcept
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            current->elements[ch]->process(out[ch], in[ch]);
            blockScaleInPlace(out[ch].data, 1.0f - position);
            next->elements[ch]->process(scratch, in[ch]);
            blockAddScaledInPlace(out[ch].data, scratch.data, position);
        }

        position += step.load(std::memory_order_relaxed);
        if (position < 1.0f)
            return;

        position = 0.0f;
        retire(current);
        current = next;
        next = pending;
        pending = nullptr;
        state = next != nullptr ? fading : single;
    }

    /** Hands a pair back to the message thread; never frees on the audio thread. */
    void retire(Pair*& pair) noexcept
    {
        if (pair == nullptr)
            return;

        const auto scope = retiredQueue.write(1);
        jassert(scope.blockSize1 + scope.blockSize2 == 1); // bounded above: cannot overflow
        if (scope.blockSize1 == 1)
            retiredSlots[(size_t)scope.startIndex1] = pair;
        else if (scope.blockSize2 == 1)
            retiredSlots[(size_t)scope.startIndex2] = pair;
        pair = nullptr;
    }

    float sampleRate = 1.0f;
    int channels = 1;
    float fadeSeconds = defaultFadeSeconds;
    std::atomic<float> step{0.0f};
    std::atomic<bool> clearRequested{false};
    std::atomic<Pair*> mailbox{nullptr};

    // Audio thread only (and releaseAll() with audio stopped).
    State state = empty;
    float position = 0.0f;
    Pair* current = nullptr;
    Pair* next = nullptr;
    Pair* pending = nullptr;
    SampleBlock scratch;

    juce::AbstractFifo retiredQueue;
    std::array<Pair*, retiredCapacity + 1> retiredSlots{};

    KernelCrossfader(const KernelCrossfader&) = delete;
    KernelCrossfader& operator=(const KernelCrossfader&) = delete;
};
