#pragma once

#include <cstddef>

// The first-order allpass sections and coefficients of the library's polyphase half-band
// filters. Each 2x stage splits into an even-sample chain A and an odd-sample chain B.

/** One section (c + z^-1) / (1 + c z^-1) with its state s: y = c x + s, then s = x - c y. */
inline float allpassSection(float c, float& s, float x) noexcept
{
    const float y = c * x + s;
    s = x - c * y;
    return y;
}

/** The sections of coefficients c in order, their states at states[0..N-1]. */
template <size_t N> inline float allpassChain(const float (&c)[N], float* states, float x) noexcept
{
    for (size_t k = 0; k < N; ++k)
        x = allpassSection(c[k], states[k], x);
    return x;
}

namespace halfband
{
/** The 2x stage between the base rate and twice it (first upsampling stage, last decimation
    stage). */
constexpr float rate2xChainA[] = {0.07472298f, 0.48801798f, 0.89916646f};
constexpr float rate2xChainB[] = {0.26194635f, 0.702383f};

/** The second upsampling stage of a 4x chain (2x to 4x). */
constexpr float upsample4xChainA[] = {0.07076595f, 0.51316756f};
constexpr float upsample4xChainB[] = {0.2578531f, 0.81731737f};

/** The first decimation stage of a 4x chain (4x to 2x). */
constexpr float decimate4xChainA[] = {0.09886188f, 0.7437546f};
constexpr float decimate4xChainB[] = {0.36036366f};
} // namespace halfband
