#pragma once

#include <cstdint>
#include <vector>

/** Appends bits least significant first to 32-bit words: the writing side of ImpulseBitReader. */
class BitWriter
{
public:
    /** Appends the low numBits bits of value (0 to 32), bit 0 first. */
    void write(uint32_t value, int numBits)
    {
        for (int i = 0; i < numBits; ++i)
            writeBit(((value >> i) & 1u) != 0);
    }

    void writeBit(bool bit)
    {
        if (numBitsWritten % 32 == 0)
            words.push_back(0);

        if (bit)
            words.back() |= 1u << (numBitsWritten % 32);

        ++numBitsWritten;
    }

    /** The words written so far, the last one padded with zero bits. */
    const std::vector<uint32_t>& getWords() const { return words; }

private:
    std::vector<uint32_t> words;
    int64_t numBitsWritten = 0;
};
