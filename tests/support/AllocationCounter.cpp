/*
 * Counts heap operations by putting a check in front of the replaced allocation functions. A
 * counter object stores the address of its count in a thread-local pointer, and countOne() adds to
 * it while the pointer is set. The operators go through allocate(), allocateAligned() and
 * release() to the C functions, which forward to glibc where they are replaced. An operation is
 * counted at one level only: in the C functions where they are replaced, otherwise in those three
 * helpers.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// Replaces the global allocation functions for the whole test program. The counter of the
// current thread, if any, sees every allocation and every release: operator new and delete,
// and (outside sanitizer builds, whose runtimes own these functions) malloc, calloc, realloc,
// the aligned allocations and free, which JUCE's buffers and arrays use.
namespace
{
// Constant-initialised, so an allocation made before any constructor has run finds null here and
// goes uncounted.
thread_local long* activeCounter = nullptr;

void countOne() noexcept
{
    if (activeCounter != nullptr)
        ++*activeCounter;
}
} // namespace

namespace zeltest
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept { activeCounter = &count; }
// Clears the calling thread's pointer, so the object must end on the thread that made it;
// otherwise that thread would go on writing to a dead count.
ScopedAllocationCounter::~ScopedAllocationCounter() noexcept { activeCounter = nullptr; }
} // namespace zeltest

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  #define ZEL_COUNTS_C_ALLOCATIONS 0
#else
  #define ZEL_COUNTS_C_ALLOCATIONS 1
#endif

#if ZEL_COUNTS_C_ALLOCATIONS
// glibc's own entry points, which the replacements below forward to.
extern "C"
{
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size)
{
    countOne();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    countOne();
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size)
{
    countOne();
    return __libc_realloc(p, size);
}

void free(void* p)
{
    // Freeing null does no heap work, so it is not counted.
    if (p != nullptr)
        countOne();

    __libc_free(p);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    countOne();
    return __libc_memalign(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size)
{
    countOne();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    // The alignment must be a power of two no smaller than a pointer: 24 fails because 24 & 23 is
    // 16, and zero fails the size test.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;

    countOne();

    if (void* p = __libc_memalign(alignment, size))
    {
        *out = p;
        return 0;
    }

    return ENOMEM;
}
}
#endif

namespace
{
void* allocate(std::size_t size)
{
    // Counted by malloc itself where it is replaced.
    if (!ZEL_COUNTS_C_ALLOCATIONS)
        countOne();

    // A zero-size new must still give a non-null pointer, which malloc(0) need not, so one byte is
    // asked for.
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (!ZEL_COUNTS_C_ALLOCATIONS)
        countOne();

    const auto align = static_cast<std::size_t>(alignment);
    // Rounds up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at 16 become 35
    // / 16 * 16 = 32. Zero stays zero and is raised to one alignment unit below.
    const auto rounded = (size + align - 1) / align * align;

    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}

void release(void* p) noexcept
{
    if (!ZEL_COUNTS_C_ALLOCATIONS && p != nullptr)
        countOne();

    std::free(p);
}
} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAligned(size, a); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate(size); } catch (...) { return nullptr; }
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
