#pragma once

#include <cstdint>

/** The library's linear congruential generator of white noise.

    One process-wide instance (shared()) feeds the noise blocks and the sample-and-hold LFO
    shape, so their sequences interleave. Its state starts at 1 and is constant-initialised, so
    it is valid during static initialisation. The shared instance is not thread-safe: only the
    audio thread (and static initialisation) may draw from it.
*/
class RandomGenerator
{
public:
    /** Creates a generator whose state is seed. */
    constexpr explicit RandomGenerator(uint32_t seed = 1) noexcept : state(seed) {}

    /** Steps the state (x = x * 1103515245 + 12345, modulo 2^32) and returns a sample in
        [-1, 1): (x AND 0x3fffffff) * 2^-29 - 1. */
    float nextSample() noexcept
    {
        state = state * 1103515245u + 12345u;
        return static_cast<float>(state & 0x3fffffffu) * sampleScale - 1.0f;
    }

    /** The generator shared by the whole library (defined with the library's static tables,
        whose noise block is its first user). */
    static RandomGenerator& shared() noexcept;

private:
    static constexpr float sampleScale = 1.0f / 536870912.0f; // 2^-29

    uint32_t state;
};
