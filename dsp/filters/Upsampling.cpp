#include "dsp/filters/Upsampling.h"

#include "dsp/interpolators/CatmullRom.h"
#include "dsp/filters/HalfbandAllpass.h"
#include "dsp/core/SampleBlock.h"

#include <algorithm>

namespace
{
// Places of the chains in a stage state: chain A from 0, chain B from 3.
constexpr int chainAState = 0;
constexpr int chainBState = 3;

template <size_t NA, size_t NB>
void upsample2x(const float (&chainA)[NA], const float (&chainB)[NB], float* state, float* out,
                const float* in, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        out[2 * i] = allpassChain(chainA, state + chainAState, in[i]);
        out[2 * i + 1] = allpassChain(chainB, state + chainBState, in[i]);
    }
}

/** upsample2x of two channels in one pass: the same results, the channels' chains
    overlapping. */
template <size_t NA, size_t NB>
void upsample2xTwo(const float (&chainA)[NA], const float (&chainB)[NB], float* firstState,
                   float* firstOut, const float* firstIn, float* secondState, float* secondOut,
                   const float* secondIn, int count) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        firstOut[2 * i] = allpassChain(chainA, firstState + chainAState, firstIn[i]);
        secondOut[2 * i] = allpassChain(chainA, secondState + chainAState, secondIn[i]);
        firstOut[2 * i + 1] = allpassChain(chainB, firstState + chainBState, firstIn[i]);
        secondOut[2 * i + 1] = allpassChain(chainB, secondState + chainBState, secondIn[i]);
    }
}

/** Reads the stream of the three history samples followed by in: s(k) for k >= -3. */
struct HistoryStream
{
    const float* history;
    const float* in;

    float operator()(int k) const noexcept
    {
        return k < 0 ? history[upsamplerHistorySize + k] : in[k];
    }
};

void keepHistory(float* history3, const float* in, int count) noexcept
{
    // The last three samples of the stream (history then in), oldest first.
    float last[upsamplerHistorySize];
    const HistoryStream s{history3, in};
    for (int k = 0; k < upsamplerHistorySize; ++k)
        last[k] = s(count - upsamplerHistorySize + k);
    std::copy(last, last + upsamplerHistorySize, history3);
}
} // namespace

void clearUpsamplerState(float* state) noexcept
{
    std::fill(state, state + upsamplerStateSize, 0.0f);
}

void halfbandUpsample2x(float* state, float* out, const float* in, int count) noexcept
{
    upsample2x(halfband::rate2xChainA, halfband::rate2xChainB, state, out, in, count);
}

void halfbandUpsample2xStage2(float* state, float* out, const float* in, int count) noexcept
{
    upsample2x(halfband::upsample4xChainA, halfband::upsample4xChainB, state, out, in, count);
}

void halfbandUpsample2xTwo(float* firstState, float* firstOut, const float* firstIn,
                           float* secondState, float* secondOut, const float* secondIn,
                           int count) noexcept
{
    upsample2xTwo(halfband::rate2xChainA, halfband::rate2xChainB, firstState, firstOut, firstIn,
                  secondState, secondOut, secondIn, count);
}

void halfbandUpsample2xStage2Two(float* firstState, float* firstOut, const float* firstIn,
                                 float* secondState, float* secondOut, const float* secondIn,
                                 int count) noexcept
{
    upsample2xTwo(halfband::upsample4xChainA, halfband::upsample4xChainB, firstState, firstOut,
                  firstIn, secondState, secondOut, secondIn, count);
}

void upsample2xFir4(float* history3, float* out, const float* in, int count) noexcept
{
    const auto tap = [out](int k, float s3, float s2, float s1, float s0)
    {
        out[2 * k] = 0.5625f * (s2 + s1) - 0.0625f * (s3 + s0);
        out[2 * k + 1] = s1;
    };

    // The first outputs reach into the history; the rest read in directly, without a branch
    // per sample.
    const HistoryStream s{history3, in};
    const int fromHistory = std::min(count, upsamplerHistorySize);

    for (int k = 0; k < fromHistory; ++k)
        tap(k, s(k - 3), s(k - 2), s(k - 1), s(k));

    for (int k = fromHistory; k < count; ++k)
        tap(k, in[k - 3], in[k - 2], in[k - 1], in[k]);

    keepHistory(history3, in, count);
}

void upsample4xCubic(float* history3, float* out128, const float* in32) noexcept
{
    const HistoryStream s{history3, in32};
    constexpr int factor = 4;

    for (int k = 0; k < SampleBlock::numSamples; ++k)
    {
        const float p0 = s(k - 3), p1 = s(k - 2), p2 = s(k - 1), p3 = s(k);
        for (int j = 0; j < factor; ++j)
            out128[factor * k + j] = catmullRom(p0, p1, p2, p3, (float)j / factor);
    }

    keepHistory(history3, in32, SampleBlock::numSamples);
}
