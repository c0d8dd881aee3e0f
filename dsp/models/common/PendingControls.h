#pragma once

#include <array>
#include <atomic>
#include <cstdint>

/** Control values handed from the message thread to the audio thread.

    setParameter (message thread) stores a row's value and marks the row changed; process (audio
    thread) takes the set of changed rows once per block and reads their values. Every access is
    a lock-free atomic; a value stored twice before a block is applied once, with the later value.
    Up to 32 rows.
*/
template <int numRows> class PendingControls
{
public:
    static_assert(numRows > 0 && numRows <= 32);

    /** Stores value for row and marks the row changed. */
    void store(int row, float value) noexcept
    {
        values[static_cast<size_t>(row)].store(value, std::memory_order_relaxed);
        changed.fetch_or(1u << row, std::memory_order_release);
    }

    /** The latest value of row. */
    float load(int row) const noexcept
    {
        return values[static_cast<size_t>(row)].load(std::memory_order_relaxed);
    }

    /** The rows changed since the last call, as bits (row i is bit i), and clears them. */
    uint32_t takeChanged() noexcept { return changed.exchange(0, std::memory_order_acquire); }

    /** Marks every row changed, so that the next block applies them all. */
    void markAllChanged() noexcept
    {
        changed.store(numRows == 32 ? ~0u : (1u << numRows) - 1u, std::memory_order_release);
    }

    static bool has(uint32_t bits, int row) noexcept { return (bits & (1u << row)) != 0; }

private:
    std::array<std::atomic<float>, static_cast<size_t>(numRows)> values{};
    std::atomic<uint32_t> changed{0};
};
