#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// Replaces the global allocation functions for the whole test program. The counter of the
// current thread, if any, sees every allocation; memory still comes from malloc so that the
// sanitizers keep watching it.
namespace
{
thread_local long* activeCounter = nullptr;

void* allocate(std::size_t size)
{
    if (activeCounter != nullptr)
        ++*activeCounter;

    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (activeCounter != nullptr)
        ++*activeCounter;

    const auto align = static_cast<std::size_t>(alignment);
    const auto rounded = (size + align - 1) / align * align;

    if (void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

namespace zeltest
{
ScopedAllocationCounter::ScopedAllocationCounter() noexcept { activeCounter = &count; }
ScopedAllocationCounter::~ScopedAllocationCounter() noexcept { activeCounter = nullptr; }
} // namespace zeltest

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

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
