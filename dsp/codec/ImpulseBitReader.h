#pragma once

#include <cstdint>

/** Reads bits least significant first from consecutive 32-bit words, never past its end: a read
    beyond the last word gives zero bits and marks the reader overrun. A plain record;
    allocation-free.
*/
struct ImpulseBitReader
{
    const uint32_t* next = nullptr; ///< the next word to load
    const uint32_t* end = nullptr;  ///< one past the last readable word
    uint64_t buffer = 0;            ///< loaded bits not read yet, the next one in bit 0
    int bitsLeft = 0;               ///< how many bits of buffer are loaded
    bool overrun = false;           ///< a read went past end

    /** Starts reading at the first bit of first; words from end on are not read. */
    void start(const uint32_t* first, const uint32_t* last) noexcept;

    /** The next numBits bits (1 to 32), the first one read in bit 0. */
    uint32_t read(int numBits) noexcept;

    /** The next single bit. */
    bool readBit() noexcept { return read(1) != 0; }
};
