#pragma once

#include <cstddef>

/** An owned array of floats, zeroed on allocation, starting on a 64-byte boundary (wide
    enough for every vector unit the FFT library may pick).

    Allocation belongs to the message thread and throws std::bad_alloc when memory runs out,
    as std::vector does; reading and writing the elements is real-time safe. Move-only.
*/
class AlignedFloatArray
{
public:
    static constexpr size_t alignmentBytes = 64;

    AlignedFloatArray() noexcept = default;
    explicit AlignedFloatArray(size_t count);
    ~AlignedFloatArray();

    AlignedFloatArray(AlignedFloatArray&& other) noexcept;
    AlignedFloatArray& operator=(AlignedFloatArray&& other) noexcept;
    AlignedFloatArray(const AlignedFloatArray&) = delete;
    AlignedFloatArray& operator=(const AlignedFloatArray&) = delete;

    /** Replaces the contents with count zeros (count 0 frees the array). */
    void allocate(size_t count);

    /** Sets every element to zero. Real-time safe. */
    void clear() noexcept;

    float* data() noexcept { return elements; }
    const float* data() const noexcept { return elements; }
    size_t size() const noexcept { return count; }

    float& operator[](size_t i) noexcept { return elements[i]; }
    float operator[](size_t i) const noexcept { return elements[i]; }

private:
    void release() noexcept;

    float* elements = nullptr;
    size_t count = 0;
};
