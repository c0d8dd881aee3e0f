#pragma once

#include <atomic>

/** A meter reading that the audio thread updates once per block and the message thread reads,
    and may itself move (a query that lets a gain-reduction reading fall back, for example).

    Both sides change it through update(), an atomic read-modify-write, so neither loses the
    other's change and no access races. Lock-free; real-time safe on both threads.
*/
class SharedReading
{
public:
    explicit SharedReading(float initial = 0.0f) noexcept : reading(initial) {}

    float load() const noexcept { return reading.load(std::memory_order_relaxed); }

    void store(float newReading) noexcept { reading.store(newReading, std::memory_order_relaxed); }

    /** Replaces the reading r by next(r) atomically; returns the reading it replaced. */
    template <typename Next> float update(Next&& next) noexcept
    {
        float old = reading.load(std::memory_order_relaxed);
        while (!reading.compare_exchange_weak(old, next(old), std::memory_order_relaxed))
        {
        }
        return old;
    }

private:
    std::atomic<float> reading;
};
