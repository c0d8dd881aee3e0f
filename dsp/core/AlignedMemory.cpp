/*
 * Gets aligned blocks from malloc by over-allocating and storing the original pointer just below
 * the returned address, where alignedFree finds it.
 */
#include "dsp/core/AlignedMemory.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr size_t allocatorPointerBytes = 8;
static_assert(sizeof(void*) <= allocatorPointerBytes);
} // namespace

void* alignedMalloc(size_t size, size_t alignment) noexcept
{
    auto* raw = static_cast<char*>(std::malloc(size + alignment + allocatorPointerBytes));

    if (raw == nullptr)
        return nullptr;

    // The first multiple of alignment strictly above raw + 8 leaves room for the kept pointer.
    const auto above = reinterpret_cast<uintptr_t>(raw) + allocatorPointerBytes;
    // With raw = 1008 and alignment 64, above is 1016, rounded down to 960, plus 64 gives 1024;
    // the pointer sits at 1016.
    const auto aligned = (above & ~static_cast<uintptr_t>(alignment - 1)) + alignment;
    auto* result = raw + (aligned - reinterpret_cast<uintptr_t>(raw));

    std::memcpy(result - allocatorPointerBytes, &raw, sizeof(raw));
    return result;
}

void alignedFree(void* p) noexcept
{
    // Must come first, as the read below would otherwise access memory before null.
    if (p == nullptr)
        return;

    void* raw = nullptr;
    std::memcpy(&raw, static_cast<char*>(p) - allocatorPointerBytes, sizeof(raw));
    std::free(raw);
}
