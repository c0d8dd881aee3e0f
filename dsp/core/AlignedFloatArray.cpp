/*
 * Manages the lifetime of one aligned float block: allocation, zeroing, transfer by move and
 * release. An empty array is a null pointer with count 0, a state that release() and clear()
 * accept.
 */
#include "dsp/core/AlignedFloatArray.h"

#include "dsp/core/AlignedMemory.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

AlignedFloatArray::AlignedFloatArray(size_t numElements)
{
    allocate(numElements);
}

AlignedFloatArray::~AlignedFloatArray()
{
    release();
}

AlignedFloatArray::AlignedFloatArray(AlignedFloatArray&& other) noexcept
    : elements(std::exchange(other.elements, nullptr)), count(std::exchange(other.count, 0))
{
}

AlignedFloatArray& AlignedFloatArray::operator=(AlignedFloatArray&& other) noexcept
{
    // Without this test a self-move would free the block it is meant to keep.
    if (this != &other)
    {
        release();
        elements = std::exchange(other.elements, nullptr);
        count = std::exchange(other.count, 0);
    }
    return *this;
}

void AlignedFloatArray::allocate(size_t numElements)
{
    // Freed first, so if a throw follows, the array is empty rather than holding its old contents.
    release();

    if (numElements == 0)
        return;

    // Keeps the byte count, plus the padding alignedMalloc adds, from wrapping round size_t.
    if (numElements > std::numeric_limits<size_t>::max() / sizeof(float) - alignmentBytes)
        throw std::bad_alloc();

    auto* p = static_cast<float*>(alignedMalloc(numElements * sizeof(float), alignmentBytes));
    if (p == nullptr)
        throw std::bad_alloc();

    elements = p;
    count = numElements;
    clear();
}

void AlignedFloatArray::clear() noexcept
{
    std::fill(elements, elements + count, 0.0f);
}

void AlignedFloatArray::release() noexcept
{
    alignedFree(elements);
    elements = nullptr;
    count = 0;
}
