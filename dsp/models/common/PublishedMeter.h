#pragma once

#include "dsp/dynamics/MeterBallistics.h"

#include <algorithm>
#include <atomic>
#include <cmath>

/** A model's level meter whose reading any thread may read.

    The ballistics belong to the audio thread, which also applies the settings (the owner
    latches them once per block). After each block the owner publishes the reading as a relaxed
    atomic. decayForSilence requests come from any thread and are carried out by the audio
    thread at its next block (applyRequestedDecay), so the ballistics are never written by two
    threads.
*/
struct PublishedMeter
{
    MeterBallistics ballistics;

    /** Stores the ballistics' reading for reading(). Audio thread. */
    void publish() noexcept { published.store(ballistics.reading, std::memory_order_relaxed); }

    /** The last published reading (linear). Any thread. */
    float reading() const noexcept { return published.load(std::memory_order_relaxed); }

    /** Asks for the meter to fall as after that many milliseconds of silence; requests made
        before the next block add up (to at most an hour). Any thread. */
    void requestDecay(int milliseconds) noexcept
    {
        if (milliseconds <= 0)
            return;

        int pending = pendingDecayMs.load(std::memory_order_relaxed);
        while (!pendingDecayMs.compare_exchange_weak(
            pending, std::min(pending, maxDecayMs - milliseconds) + milliseconds,
            std::memory_order_relaxed))
        {
        }
    }

    /** Carries out the requested decay, if any, and publishes. Audio thread. */
    void applyRequestedDecay() noexcept
    {
        // A plain load first: the exchange is a locked instruction, which waits for every
        // earlier store of the block, and there is seldom a request.
        if (pendingDecayMs.load(std::memory_order_relaxed) == 0)
            return;

        const int milliseconds = pendingDecayMs.exchange(0, std::memory_order_relaxed);
        if (milliseconds > 0)
        {
            ballistics.decayForSilence(milliseconds);
            publish();
        }
    }

    /** A linear reading in dB less offsetDb; floorDb for a reading below 0.0001. */
    static float toDb(float linearReading, float offsetDb, float floorDb) noexcept
    {
        return linearReading < 1.0e-4f ? floorDb : 20.0f * std::log10(linearReading) - offsetDb;
    }

    /** getMeter of a model with one meter per channel: index 0 the first channel's, index 1
        the second's (the first's with one channel), in dB as toDb gives; 0 for any other
        index. Any thread. */
    static float channelDb(const PublishedMeter* meters, int numChannels, int index, float offsetDb,
                           float floorDb) noexcept
    {
        if (index != 0 && index != 1)
            return 0.0f;

        const auto& meter = meters[index == 1 && numChannels >= 2 ? 1 : 0];
        return toDb(meter.reading(), offsetDb, floorDb);
    }

private:
    static constexpr int maxDecayMs = 3600000; // an hour: every meter has fallen to its floor

    std::atomic<float> published{1.0e-6f};
    std::atomic<int> pendingDecayMs{0};
};
