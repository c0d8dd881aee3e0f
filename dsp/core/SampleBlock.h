#pragma once

/** One channel's block of 32 float samples, 16-byte aligned, carrying its own storage.

    Models process audio in such blocks (8 vectors of 4 lanes). Blocks are copied only through
    the block operations (blockCopy, blockCopyFromArray), never as records, so copying is
    disabled. The samples are not initialised on construction.
*/
struct alignas(16) SampleBlock
{
    /** Number of samples in every block. */
    static constexpr int numSamples = 32;

    SampleBlock() noexcept = default;
    SampleBlock(const SampleBlock&) = delete;
    SampleBlock& operator=(const SampleBlock&) = delete;

    /** The 32 samples, 16-byte aligned. */
    float data[numSamples];
};
