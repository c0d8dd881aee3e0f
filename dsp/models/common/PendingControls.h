#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/** Control values handed from the message thread to the audio thread.

    setParameter (message thread) stores a row's value and marks the row changed; process (audio
    thread) takes the set of changed rows once per block and reads their values. Every access is
    a lock-free atomic; a value stored twice before a block is applied once, with the later value.
    Tables of up to 32 rows take the changed rows as one word of bits (takeChanged); any table
    can visit them in row order (forEachChanged). A block without changes only loads the words:
    the exchange that clears them (a locked instruction, which waits for every earlier store of
    the block) runs only when a word has bits set.
*/
template <int numRows> class PendingControls
{
public:
    static_assert(numRows > 0);

    /** Stores value for row and marks the row changed. */
    void store(int row, float value) noexcept
    {
        values[static_cast<size_t>(row)].store(value, std::memory_order_relaxed);
        changed[static_cast<size_t>(row / 32)].fetch_or(bitOf(row), std::memory_order_release);
    }

    /** The latest value of row. */
    float load(int row) const noexcept
    {
        return values[static_cast<size_t>(row)].load(std::memory_order_relaxed);
    }

    /** The rows changed since the last call, as bits (row i is bit i), and clears them. */
    uint32_t takeChanged() noexcept
    {
        static_assert(numRows <= 32, "a table of more than 32 rows uses forEachChanged");
        return take(0);
    }

    /** Calls apply(row, value) for every row changed since the last call, in row order, and
        clears them. */
    template <typename Apply> void forEachChanged(Apply&& apply) noexcept
    {
        for (int word = 0; word < numWords; ++word)
        {
            auto bits = take(word);

            for (int bit = 0; bits != 0; ++bit, bits >>= 1)
                if ((bits & 1u) != 0)
                    apply(word * 32 + bit, load(word * 32 + bit));
        }
    }

    /** Marks every row changed, so that the next block applies them all. */
    void markAllChanged() noexcept
    {
        for (int word = 0; word < numWords; ++word)
        {
            const int rowsInWord = numRows - word * 32 >= 32 ? 32 : numRows - word * 32;
            changed[static_cast<size_t>(word)].store(
                rowsInWord == 32 ? ~0u : (1u << rowsInWord) - 1u, std::memory_order_release);
        }
    }

    static bool has(uint32_t bits, int row) noexcept { return (bits & (1u << row)) != 0; }

private:
    static constexpr int numWords = (numRows + 31) / 32;

    static uint32_t bitOf(int row) noexcept { return 1u << (row % 32); }

    /** A word's bits, cleared. A bit set after the load is taken by the next call. */
    uint32_t take(int word) noexcept
    {
        auto& bits = changed[static_cast<size_t>(word)];
        return bits.load(std::memory_order_relaxed) == 0 ? 0u
                                                          : bits.exchange(0, std::memory_order_acquire);
    }

    std::array<std::atomic<float>, static_cast<size_t>(numRows)> values{};
    std::array<std::atomic<uint32_t>, static_cast<size_t>(numWords)> changed{};
};
