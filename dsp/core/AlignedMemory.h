#pragma once

#include <cstddef>

/** Allocates size bytes at an address that is a multiple of alignment (a power of two).

    Takes size + alignment + 8 bytes from the allocator and keeps the allocator's pointer in the
    8 bytes just below the returned address. Returns null when the allocator fails. Not for the
    audio thread.
*/
void* alignedMalloc(size_t size, size_t alignment) noexcept;

/** Frees a block from alignedMalloc; null is ignored. Not for the audio thread. */
void alignedFree(void* p) noexcept;
