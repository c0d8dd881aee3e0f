#include "dsp/models/echo/RecordLanes.h"

#include "dsp/core/CpuFeatures.h"
#include "dsp/core/SampleBlock.h"
#include "dsp/filters/SeriesFirstOrderLanes.h"
#include "dsp/filters/HalfbandAllpass.h"
#include "dsp/models/echo/KneeClip.h"

#include <algorithm>
#include <iterator>

// The lanes hold [first, second, -, -] at the base rate ("pairs") and [first even, second even,
// first odd, second odd] at twice the rate ("quads"). The upper lanes of pairs have zero
// coefficients or are masked, and stay finite.
namespace
{
constexpr int blockSize = SampleBlock::numSamples;

using Channel = RecordLanes::Channel;
using Pairs = float[2 * blockSize];

/** [a, b, 0, 0]. */
__m128 pairOf(float a, float b) noexcept
{
    return _mm_unpacklo_ps(_mm_set_ss(a), _mm_set_ss(b));
}

/** [a, b, a, b]. */
__m128 twiceOf(float a, float b) noexcept
{
    const auto pair = pairOf(a, b);
    return _mm_movelh_ps(pair, pair);
}

/** out[2j] = a[j] * gainA and out[2j + 1] = b[j] * gainB; a null signal gives zeros. */
void interleaveScaled(float* out, const float* a, float gainA, const float* b, float gainB) noexcept
{
    const auto load = [](const float* s, int j, float gain) {
        return s != nullptr ? _mm_mul_ps(_mm_loadu_ps(s + j), _mm_set1_ps(gain)) : _mm_setzero_ps();
    };

    for (int j = 0; j < blockSize; j += 4)
    {
        const auto x = load(a, j, gainA), y = load(b, j, gainB);
        _mm_storeu_ps(out + 2 * j, _mm_unpacklo_ps(x, y));
        _mm_storeu_ps(out + 2 * j + 4, _mm_unpackhi_ps(x, y));
    }
}

/** a[j] = in[2j] and b[j] = in[2j + 1]. */
void deinterleave(float* a, float* b, const Pairs& in) noexcept
{
    for (int j = 0; j < blockSize; j += 4)
    {
        const auto low = _mm_load_ps(in + 2 * j), high = _mm_load_ps(in + 2 * j + 4);
        _mm_storeu_ps(a + j, _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm_storeu_ps(b + j, _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
    }
}

/** The upper pair of x in the lower lanes. */
__m128 upperPair(__m128 x) noexcept
{
    return _mm_movehl_ps(x, x);
}

/** The feedback filters of both channels: the part on the inputs for two samples per
    operation, the recursion one sample per step. Each lane does the float operations of
    BiquadSection::processSample. */
class FeedbackFilterPairs
{
public:
    static constexpr int historySize = 4;

    /** The inputs times the feedback scales as pairs, behind the pairs of x2 and x1. */
    using Inputs = float[historySize + 2 * blockSize];

    /** Fills inputs (16-byte aligned) from the channels. */
    FeedbackFilterPairs(const Channel& first, const Channel& second, Inputs& inputs) noexcept
        : inputs(inputs), b0(twice(first, second, &BiquadSection::b0)),
          b1(twice(first, second, &BiquadSection::b1)),
          b2(twice(first, second, &BiquadSection::b2)), a1(pair(first, second, &BiquadSection::a1)),
          a2(pair(first, second, &BiquadSection::a2)), y1(pair(first, second, &BiquadSection::y1)),
          y2(pair(first, second, &BiquadSection::y2))
    {
        const auto& a = first.feedbackFilter;
        const auto& b = second.feedbackFilter;
        const float histories[] = {a.x2, b.x2, a.x1, b.x1};
        std::copy(std::begin(histories), std::end(histories), inputs);
        interleaveScaled(inputs + historySize, first.feedback, first.feedbackScale, second.feedback,
                         second.feedbackScale);
    }

    /** The outputs of samples j and j + 1 (j even), each in the lower lanes of its vector. */
    void process(int j, __m128& early, __m128& late) noexcept
    {
        const float* const x = inputs + 2 * j;
        const auto forward =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(b0, _mm_load_ps(x + historySize)),
                                  _mm_mul_ps(b1, _mm_loadu_ps(x + historySize - 2))),
                       _mm_mul_ps(b2, _mm_load_ps(x)));
        early = _mm_add_ps(_mm_add_ps(forward, _mm_mul_ps(a1, y1)), _mm_mul_ps(a2, y2));
        late =
            _mm_add_ps(_mm_add_ps(upperPair(forward), _mm_mul_ps(a1, early)), _mm_mul_ps(a2, y1));
        y2 = early;
        y1 = late;
    }

    /** Writes the histories back to the filter of each channel that keeps them. */
    void storeHistories(const Channel& first, const Channel& second) const noexcept
    {
        alignas(16) float lastOutputs[4], olderOutputs[4];
        _mm_store_ps(lastOutputs, y1);
        _mm_store_ps(olderOutputs, y2);
        const float* const lastInputs = inputs + 2 * blockSize;

        for (int c = 0; c < 2; ++c)
        {
            const auto& channel = c == 0 ? first : second;
            if (channel.muted)
                continue;

            auto& filter = channel.feedbackFilter;
            filter.x1 = lastInputs[2 + c];
            filter.x2 = lastInputs[c];
            filter.y1 = lastOutputs[c];
            filter.y2 = olderOutputs[c];
        }
    }

private:
    static __m128 pair(const Channel& first, const Channel& second,
                       float BiquadSection::*field) noexcept
    {
        return pairOf(first.feedbackFilter.*field, second.feedbackFilter.*field);
    }

    static __m128 twice(const Channel& first, const Channel& second,
                        float BiquadSection::*field) noexcept
    {
        return twiceOf(first.feedbackFilter.*field, second.feedbackFilter.*field);
    }

    const Inputs& inputs;
    const __m128 b0, b1, b2, a1, a2;
    __m128 y1, y2;
};

/** The pairs of the record signal behind the pre-emphasis, after the upsamplers' last three
    inputs of both channels and one unused pair, so that the pairs of even samples are 16-byte
    aligned. */
class EmphasisedPairs
{
public:
    static constexpr int historySize = 3;

    /** Takes the histories (3 samples, oldest first) of the channels. */
    EmphasisedPairs(float* first, float* second) noexcept : histories{first, second}
    {
        for (int k = 0; k < historySize; ++k)
        {
            pairs[2 * (start - historySize + k)] = first[k];
            pairs[2 * (start - historySize + k) + 1] = second[k];
        }
    }

    /** Stores the pairs of samples j and j + 1 (j even). */
    void store(int j, __m128 x) noexcept { _mm_store_ps(at(j), x); }

    /** The pairs of samples j and j + 1, for j from -3 (the histories) on. */
    const float* at(int j) const noexcept { return pairs + 2 * (start + j); }

    /** Writes the last three samples back as the histories. */
    void storeHistories() const noexcept
    {
        for (int k = 0; k < historySize; ++k)
            for (int c = 0; c < 2; ++c)
                histories[c][k] = at(blockSize - historySize + k)[c];
    }

private:
    static constexpr int start = historySize + 1;

    float* at(int j) noexcept { return pairs + 2 * (start + j); }

    float* const histories[2];
    alignas(32) float pairs[2 * (start + blockSize)];
};

/** The 2x half-band decimators of both channels: chain A on the even lanes, chain B on the
    odd ones, each lane the float operations of allpassSection. */
class DecimatorLanes
{
public:
    /** Takes the 2x stages (HalfbandDecimator::stage2) of the channels. */
    DecimatorLanes(float* first, float* second) noexcept : stages{first, second}
    {
        using namespace halfband;

        for (int k = 0; k < chainALength; ++k)
        {
            const bool paired = k < chainBLength;
            const float b = paired ? rate2xChainB[k] : 0.0f;
            coefficients[k] = _mm_setr_ps(rate2xChainA[k], rate2xChainA[k], b, b);
            states[k] = _mm_setr_ps(first[k], second[k], paired ? first[chainBState + k] : 0.0f,
                                    paired ? second[chainBState + k] : 0.0f);
        }

        delayedB = pairOf(first[delayedBState], second[delayedBState]);
    }

    /** One base-rate output pair from one oversampled quad: the mean of chain A of the even
        samples and chain B of the previous odd ones. */
    __m128 process(__m128 x) noexcept
    {
        __m128 chainB = x;

        // Unrolled also where the build does not unroll by itself, so the states stay in
        // registers.
#pragma GCC unroll 3
        for (int k = 0; k < chainALength; ++k)
        {
            const auto y = _mm_add_ps(_mm_mul_ps(coefficients[k], x), states[k]);
            states[k] = _mm_sub_ps(x, _mm_mul_ps(coefficients[k], y));
            x = y;

            if (k == chainBLength - 1)
                chainB = x;
        }

        const auto out = _mm_mul_ps(_mm_add_ps(x, delayedB), _mm_set1_ps(0.5f));
        delayedB = _mm_movehl_ps(_mm_setzero_ps(), chainB);
        return out;
    }

    /** Writes the states back to the stages. */
    void storeStates() const noexcept
    {
        alignas(16) float lanes[4];

        for (int k = 0; k < chainALength; ++k)
        {
            _mm_store_ps(lanes, states[k]);
            for (int c = 0; c < 2; ++c)
            {
                stages[c][k] = lanes[c];
                if (k < chainBLength)
                    stages[c][chainBState + k] = lanes[2 + c];
            }
        }

        _mm_store_ps(lanes, delayedB);
        for (int c = 0; c < 2; ++c)
            stages[c][delayedBState] = lanes[c];
    }

private:
    static constexpr int chainALength = static_cast<int>(std::size(halfband::rate2xChainA));
    static constexpr int chainBLength = static_cast<int>(std::size(halfband::rate2xChainB));
    static constexpr int chainBState = 3;
    static constexpr int delayedBState = 5;

    float* const stages[2];
    __m128 coefficients[chainALength], states[chainALength], delayedB;
};

/** x + x^2 (0.25 + x (0.08 + 0.01 x)), the tape's soft bend behind the knee. */
__m128 bend(__m128 x) noexcept
{
    const auto inner = _mm_add_ps(_mm_set1_ps(0.08f), _mm_mul_ps(x, _mm_set1_ps(0.01f)));
    const auto outer = _mm_add_ps(_mm_set1_ps(0.25f), _mm_mul_ps(x, inner));
    return _mm_add_ps(x, _mm_mul_ps(_mm_mul_ps(x, x), outer));
}

/** bend() in eight lanes, with its operations in its order. */
__attribute__((target("avx2"))) __m256 bendEightLanes(__m256 x) noexcept
{
    const auto inner =
        _mm256_add_ps(_mm256_set1_ps(0.08f), _mm256_mul_ps(x, _mm256_set1_ps(0.01f)));
    const auto outer = _mm256_add_ps(_mm256_set1_ps(0.25f), _mm256_mul_ps(x, inner));
    return _mm256_add_ps(x, _mm256_mul_ps(_mm256_mul_ps(x, x), outer));
}

using Quads = float[4 * blockSize];

/** The saturation at twice the rate of a block: the 4-tap FIR of upsample2xFir4 for the even
    samples (the odd ones are the inputs one sample earlier), the knee and the bend, two
    base-rate samples (one quad each) per step. */
void saturate(Quads& out, const EmphasisedPairs& in, const QuadraticKneeLanes& clip) noexcept
{
    for (int j = 0; j < blockSize; j += 2)
    {
        const auto s0 = _mm_load_ps(in.at(j)), s1 = _mm_loadu_ps(in.at(j - 1));
        const auto s2 = _mm_load_ps(in.at(j - 2)), s3 = _mm_loadu_ps(in.at(j - 3));
        const auto even = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.5625f), _mm_add_ps(s2, s1)),
                                     _mm_mul_ps(_mm_set1_ps(0.0625f), _mm_add_ps(s3, s0)));
        _mm_store_ps(out + 4 * j, bend(clip(_mm_movelh_ps(even, s1))));
        _mm_store_ps(out + 4 * j + 4, bend(clip(_mm_movehl_ps(s1, even))));
    }
}

/** saturate() in the eight lanes of AVX2, four base-rate samples per step, each lane with
    the same operations. */
__attribute__((target("avx2"))) void saturateWithAvx2(Quads& out, const EmphasisedPairs& in,
                                                      const QuadraticKneeLanes& clip) noexcept
{
    const QuadraticKneeEightLanes clipEight(clip);

    for (int j = 0; j < blockSize; j += 4)
    {
        // Samples j and j + 1 in the lower half, j + 2 and j + 3 in the upper one.
        const auto s0 = _mm256_load_ps(in.at(j)), s1 = _mm256_loadu_ps(in.at(j - 1));
        const auto s2 = _mm256_loadu_ps(in.at(j - 2)), s3 = _mm256_loadu_ps(in.at(j - 3));
        const auto even =
            _mm256_sub_ps(_mm256_mul_ps(_mm256_set1_ps(0.5625f), _mm256_add_ps(s2, s1)),
                          _mm256_mul_ps(_mm256_set1_ps(0.0625f), _mm256_add_ps(s3, s0)));
        const auto early =
            bendEightLanes(clipEight(_mm256_shuffle_ps(even, s1, _MM_SHUFFLE(1, 0, 1, 0))));
        const auto late =
            bendEightLanes(clipEight(_mm256_shuffle_ps(even, s1, _MM_SHUFFLE(3, 2, 3, 2))));
        _mm256_store_ps(out + 4 * j, _mm256_permute2f128_ps(early, late, 0x20));
        _mm256_store_ps(out + 4 * j + 8, _mm256_permute2f128_ps(early, late, 0x31));
    }
}

/** All bits set in the lanes of the live channels. */
__m128 liveLanes(const Channel& first, const Channel& second) noexcept
{
    const auto bits = [](bool live) { return live ? -1 : 0; };
    return _mm_castsi128_ps(_mm_setr_epi32(bits(!first.muted), bits(!second.muted), 0, 0));
}

/** The pairs of samples j - 2 and j - 1 from the upper lanes of a series stage's outputs. */
__m128 laggingPairs(__m128 early, __m128 late) noexcept
{
    return _mm_movehl_ps(late, early);
}

/** The recursions from the feedback filter to the pre-emphasis of a block. The pairs behind
    the input highpass go to metered, those behind the pre-emphasis to emphasised. */
template <bool withHum>
[[gnu::always_inline]] inline void recordInputs(const Channel& first, const Channel& second,
                                                Pairs& metered,
                                                EmphasisedPairs& emphasised) noexcept
{
    alignas(16) FeedbackFilterPairs::Inputs feedbackInputs;
    FeedbackFilterPairs feedbackFilter(first, second, feedbackInputs);
    SeriesFirstOrderLanes inputStages(first.inputHighpass, second.inputHighpass, first.preEmphasis,
                                      second.preEmphasis);

    alignas(16) Pairs input, hum;
    interleaveScaled(input, first.input, first.inputGain, second.input, second.inputGain);
    if constexpr (withHum)
        interleaveScaled(hum, first.hum, 1.0f, second.hum, 1.0f);

    // A muted lane starts from silence; its feedback filter runs on and is dropped.
    const auto live = liveLanes(first, second);

    for (int j = 0; j < blockSize; j += 2)
    {
        __m128 early, late;
        feedbackFilter.process(j, early, late);
        const auto added = _mm_load_ps(input + 2 * j);
        early = _mm_and_ps(_mm_add_ps(early, added), live);
        late = _mm_and_ps(_mm_add_ps(late, upperPair(added)), live);

        __m128 earlyOut, lateOut;
        if (j == 0)
            inputStages.start(early, late, earlyOut, lateOut);
        else
            inputStages.step(early, late, earlyOut, lateOut);

        if constexpr (withHum)
        {
            const auto humPairs = _mm_load_ps(hum + 2 * j);
            inputStages.addToInputsOfB(humPairs, upperPair(humPairs));
        }

        _mm_store_ps(metered + 2 * j, _mm_movelh_ps(earlyOut, lateOut));
        if (j > 0)
            emphasised.store(j - 2, laggingPairs(earlyOut, lateOut));
    }

    __m128 earlyOut, lateOut;
    inputStages.finish(earlyOut, lateOut);
    emphasised.store(blockSize - 2, laggingPairs(earlyOut, lateOut));

    feedbackFilter.storeHistories(first, second);
    inputStages.storeHistories();
}

/** The recursions from the decimation to the de-emphasis of a block, into record. */
[[gnu::always_inline]] inline void recordOutputs(const Channel& first, const Channel& second,
                                                 const Quads& oversampled, Pairs& record) noexcept
{
    DecimatorLanes decimator(first.decimator.stage2, second.decimator.stage2);
    SeriesFirstOrderLanes outputStages(first.outputHighpass, second.outputHighpass,
                                       first.deEmphasis, second.deEmphasis);

    for (int j = 0; j < blockSize; j += 2)
    {
        const auto early = decimator.process(_mm_load_ps(oversampled + 4 * j));
        const auto late = decimator.process(_mm_load_ps(oversampled + 4 * j + 4));
        __m128 earlyOut, lateOut;
        if (j == 0)
            outputStages.start(early, late, earlyOut, lateOut);
        else
            outputStages.step(early, late, earlyOut, lateOut);

        if (j > 0)
            _mm_store_ps(record + 2 * (j - 2), laggingPairs(earlyOut, lateOut));
    }

    __m128 earlyOut, lateOut;
    outputStages.finish(earlyOut, lateOut);
    _mm_store_ps(record + 2 * (blockSize - 2), laggingPairs(earlyOut, lateOut));

    decimator.storeStates();
    outputStages.storeHistories();
}

/** How the saturation of a block runs. */
enum class Saturation
{
    fourLanes,
    eightLanes
};

/** The whole block of two channels, inlined into each processor's build below. Three passes:
    the recursions up to the pre-emphasis, the saturation at twice the rate (no recursion: all
    lanes of it per operation), the recursions from the decimation on. Short chains of stages
    per sample let the processor overlap many samples. */
template <bool withHum, Saturation saturation>
[[gnu::always_inline]] inline void runLanes(const Channel& first, const Channel& second) noexcept
{
    alignas(16) Pairs metered, record;
    alignas(32) Quads oversampled;
    EmphasisedPairs emphasised(first.upsamplerHistory, second.upsamplerHistory);
    recordInputs<withHum>(first, second, metered, emphasised);
    emphasised.storeHistories();

    const QuadraticKneeLanes clip(
        {&first.clipper, &second.clipper, &first.clipper, &second.clipper});
    if constexpr (saturation == Saturation::eightLanes)
        saturateWithAvx2(oversampled, emphasised, clip);
    else
        saturate(oversampled, emphasised, clip);

    recordOutputs(first, second, oversampled, record);

    deinterleave(first.metered, second.metered, metered);
    deinterleave(first.record, second.record, record);
}

template <bool withHum> void runLanesWithSse2(const Channel& first, const Channel& second) noexcept
{
    runLanes<withHum, Saturation::fourLanes>(first, second);
}

// Built twice and picked by the processor at run time (not by the loader: a resolver running
// before a sanitizer's start crashes it). With AVX2 the same lane operations take three
// operands and need fewer register copies, and the saturation runs in eight lanes. No fused
// multiply-add: the products round as in the stages run block by block.
template <bool withHum>
__attribute__((target("avx2"))) void runLanesWithAvx2(const Channel& first,
                                                      const Channel& second) noexcept
{
    runLanes<withHum, Saturation::eightLanes>(first, second);
}

template <bool withHum> void run(const Channel& first, const Channel& second) noexcept
{
    if (cpufeatures::hasAvx2())
        runLanesWithAvx2<withHum>(first, second);
    else
        runLanesWithSse2<withHum>(first, second);
}

void runPair(const Channel& first, const Channel& second) noexcept
{
    if (first.hum != nullptr || second.hum != nullptr)
        run<true>(first, second);
    else
        run<false>(first, second);
}

/** The second lanes' stages and signals when one section runs alone: silence, and its results
    are dropped. */
struct SilentSection
{
    explicit SilentSection(const Clipper& clipper) noexcept
        : channel{feedbackFilter, inputHighpass,  preEmphasis, clipper, upsamplerHistory,
                  decimator,      outputHighpass, deEmphasis,  zeros,   0.0f,
                  zeros,          0.0f,           nullptr,     true,    dropped,
                  dropped}
    {
    }

    BiquadSection feedbackFilter;
    FirstOrderSection inputHighpass, preEmphasis, outputHighpass, deEmphasis;
    float upsamplerHistory[EmphasisedPairs::historySize] = {};
    HalfbandDecimator decimator;
    const float zeros[blockSize] = {};
    float dropped[blockSize];
    const Channel channel;
};
} // namespace

void RecordLanes::process(const Channel& first, const Channel* second) noexcept
{
    if (second != nullptr)
    {
        runPair(first, *second);
    }
    else
    {
        SilentSection silent(first.clipper);
        runPair(first, silent.channel);
    }
}
