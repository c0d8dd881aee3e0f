#include "dsp/filters/Upsampling.h"

#include "dsp/interpolators/CatmullRom.h"
#include "dsp/filters/HalfbandAllpass.h"
#include "dsp/core/SampleBlock.h"

#include <algorithm>

#include <xmmintrin.h>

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

/** One 2x stage of two channels in the lanes of SSE vectors: chain A of the first channel in
    lane 0, its chain B in lane 1, the second channel's in lanes 2 and 3. Each lane does the float
    operations of allpassChain(); where chain A is the longer, the lanes of chain B run its
    further sections with zero coefficients and keep their own result. */
template <size_t NA, size_t NB> class UpsamplerPair
{
public:
    UpsamplerPair(const float (&chainA)[NA], const float (&chainB)[NB], float* firstState,
                  float* secondState) noexcept
        : first(firstState), second(secondState)
    {
        static_assert(NA >= NB, "chain A is the longer");
        for (size_t k = 0; k < NA; ++k)
        {
            const bool paired = k < NB;
            const float b = paired ? chainB[k] : 0.0f;
            c[k] = _mm_setr_ps(chainA[k], b, chainA[k], b);
            s[k] = _mm_setr_ps(first[chainAState + k], paired ? first[chainBState + k] : 0.0f,
                               second[chainAState + k], paired ? second[chainBState + k] : 0.0f);
        }
    }

    /** From an input of each channel ([first, first, second, second]), the two outputs of
        each: [first even, first odd, second even, second odd]. */
    __m128 step(__m128 x) noexcept
    {
        for (size_t k = 0; k < NB; ++k)
            x = section(k, x);

        if constexpr (NA > NB)
        {
            const auto chainB = x;
            for (size_t k = NB; k < NA; ++k)
                x = section(k, x);
            const auto mixed = _mm_shuffle_ps(x, chainB, _MM_SHUFFLE(3, 1, 2, 0));
            x = _mm_shuffle_ps(mixed, mixed, _MM_SHUFFLE(3, 1, 2, 0));
        }
        return x;
    }

    /** Stores the states in the two channels' stage states. */
    void finish() const noexcept
    {
        for (size_t k = 0; k < NA; ++k)
        {
            alignas(16) float lanes[4];
            _mm_store_ps(lanes, s[k]);
            first[chainAState + k] = lanes[0];
            second[chainAState + k] = lanes[2];
            if (k < NB)
            {
                first[chainBState + k] = lanes[1];
                second[chainBState + k] = lanes[3];
            }
        }
    }

private:
    __m128 section(size_t k, __m128 x) noexcept
    {
        const auto y = _mm_add_ps(_mm_mul_ps(c[k], x), s[k]);
        s[k] = _mm_sub_ps(x, _mm_mul_ps(c[k], y));
        return y;
    }

    __m128 c[NA], s[NA];
    float* first;
    float* second;
};

/** Lane k of each channel's pair ([first, first, second, second]). */
template <int k> __m128 eachChannelsLane(__m128 lanes) noexcept
{
    return _mm_shuffle_ps(lanes, lanes, _MM_SHUFFLE(k + 2, k + 2, k, k));
}

/** The first channel's two outputs from lanes 0 and 1, the second's from lanes 2 and 3. */
void storeOutputPairs(__m128 lanes, float* first, float* second) noexcept
{
    _mm_storel_pi(reinterpret_cast<__m64*>(first), lanes);
    _mm_storeh_pi(reinterpret_cast<__m64*>(second), lanes);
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
    UpsamplerPair stage(halfband::rate2xChainA, halfband::rate2xChainB, firstState, secondState);
    for (int i = 0; i < count; ++i)
        storeOutputPairs(stage.step(_mm_setr_ps(firstIn[i], firstIn[i], secondIn[i], secondIn[i])),
                         firstOut + 2 * i, secondOut + 2 * i);
    stage.finish();
}

void halfbandUpsample4xTwo(float* firstStates[2], float* firstOut, const float* firstIn,
                           float* secondStates[2], float* secondOut, const float* secondIn,
                           int count) noexcept
{
    // The two stages in one pass: each output of the first feeds the second at once.
    UpsamplerPair stage1(halfband::rate2xChainA, halfband::rate2xChainB, firstStates[0],
                         secondStates[0]);
    UpsamplerPair stage2(halfband::upsample4xChainA, halfband::upsample4xChainB, firstStates[1],
                         secondStates[1]);

    for (int i = 0; i < count; ++i)
    {
        const auto halfway =
            stage1.step(_mm_setr_ps(firstIn[i], firstIn[i], secondIn[i], secondIn[i]));
        storeOutputPairs(stage2.step(eachChannelsLane<0>(halfway)), firstOut + 4 * i,
                         secondOut + 4 * i);
        storeOutputPairs(stage2.step(eachChannelsLane<1>(halfway)), firstOut + 4 * i + 2,
                         secondOut + 4 * i + 2);
    }

    stage1.finish();
    stage2.finish();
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
