/*
 * Checks an aligned allocator's result address, writable size and hidden bookkeeping pointer,
 * pairing each non-null block with a free.
 */
#include "dsp/core/AlignedMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

TEST(AlignedMemory, ReturnsUsableBlocksAtEveryPowerOfTwoAlignment)
{
    for (size_t alignment : {1u, 2u, 4u, 8u, 16u, 32u, 64u, 4096u})
    {
        for (size_t size : {0u, 1u, 100u, 24576u * 4u})
        {
            auto* p = static_cast<unsigned char*>(alignedMalloc(size, alignment));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u)
                << "alignment " << alignment << ", size " << size;
            std::memset(p, 0xab, size); // the sanitizer catches a block that is too small
            alignedFree(p);
        }
    }
}

TEST(AlignedMemory, KeepsTheAllocatorPointerJustBelowTheAlignedAddress)
{
    auto* p = static_cast<unsigned char*>(alignedMalloc(32, 16));
    ASSERT_NE(p, nullptr);

    void* kept = nullptr;
    // The pointer is copied out of the 8 bytes below p. If it is a multiple of 16, the offset is
    // 16; if it ends 8 past one, adding 8 lands exactly on a multiple, and the strict rule moves
    // on to offset 24.
    std::memcpy(&kept, p - 8, sizeof(kept));
    const auto offset = reinterpret_cast<uintptr_t>(p) - reinterpret_cast<uintptr_t>(kept);
    EXPECT_GT(offset, 8u);       // strictly above the allocator pointer + 8
    EXPECT_LE(offset, 8u + 16u); // the first such multiple of 16

    alignedFree(p);
    alignedFree(nullptr);
}
