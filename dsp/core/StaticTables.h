#pragma once

#include "dsp/core/SampleBlock.h"

#include <cstdint>

/** The library's process-wide constant objects, built during static initialisation and
    read-only afterwards, so any thread may read them without locking.
*/
class StaticTables
{
public:
    StaticTables() = delete;

    /** Four lanes with every bit but the sign bit set: AND-ing a vector of floats with it gives
        their magnitudes. */
    alignas(16) static constexpr uint32_t absoluteValueMask[4] = {0x7fffffffu, 0x7fffffffu,
                                                                  0x7fffffffu, 0x7fffffffu};

    /** Magnitude bound of the anti-denormal noise samples. */
    static constexpr float antiDenormalNoiseLevel = 1.0e-10f;

    /** White noise within +/- 1e-10 (the first 32 draws of the shared generator, scaled), added to
        input blocks so that silence does not decay into denormal numbers. */
    static const SampleBlock& antiDenormalNoise() noexcept;
};
