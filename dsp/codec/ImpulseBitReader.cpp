/*
 * Holds at most 63 loaded bits, so a single refill is enough for a read of up to 32.
 */
#include "dsp/codec/ImpulseBitReader.h"

#include <cassert>

void ImpulseBitReader::start(const uint32_t* first, const uint32_t* last) noexcept
{
    next = first;
    end = last;
    buffer = 0;
    bitsLeft = 0;
    overrun = false;
}

uint32_t ImpulseBitReader::read(int numBits) noexcept
{
    assert(numBits >= 1 && numBits <= 32);

    if (bitsLeft < numBits)
    {
        uint64_t word = 0;

        if (next < end)
            word = *next++;
        else
            overrun = true;

        // New bits go above the unread ones: with 5 left, a read of 9 loads up to 37 and leaves
        // 28.
        buffer |= word << bitsLeft;
        bitsLeft += 32;
    }

    const auto value = static_cast<uint32_t>(buffer & ((uint64_t{1} << numBits) - 1));
    buffer >>= numBits;
    bitsLeft -= numBits;
    return value;
}
