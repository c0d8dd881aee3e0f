#pragma once

namespace zeltest
{
/** Counts the heap operations that the thread which created it makes while it lives: operator
    new and delete of any form and, outside sanitizer builds, malloc, calloc, realloc, the
    aligned allocations and free. Create it on the thread under test, e.g. inside an audio
    callback loop; nested counters on one thread are not supported. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    long getCount() const noexcept { return count; }

private:
    long count = 0;

    ScopedAllocationCounter(const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator=(const ScopedAllocationCounter&) = delete;
};
} // namespace zeltest
