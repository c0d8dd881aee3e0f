#include "dsp/models/echo/RecordLanes.h"

#include "dsp/core/CpuFeatures.h"
#include "dsp/core/SampleBlock.h"
#include "dsp/filters/BiquadLanes.h"
#include "dsp/filters/FirstOrderLanes.h"
#include "dsp/filters/HalfbandAllpass.h"
#include "dsp/models/echo/KneeClip.h"

#include <iterator>
#include <type_traits>

// The lanes hold [first, second, 0, 0] at the base rate and [first even, second even, first
// odd, second odd] at twice the rate. Unused lanes have zero coefficients and stay finite.
namespace
{
constexpr int blockSize = SampleBlock::numSamples;

using Pairs = float[2 * blockSize];

/** out[2j] = a[j] * gainA and out[2j + 1] = b[j] * gainB; a null signal gives zeros. */
void interleaveScaled(Pairs& out, const float* a, float gainA, const float* b, float gainB) noexcept
{
    const auto load = [](const float* s, int j, float gain) {
        return s != nullptr ? _mm_mul_ps(_mm_loadu_ps(s + j), _mm_set1_ps(gain)) : _mm_setzero_ps();
    };

    for (int j = 0; j < blockSize; j += 4)
    {
        const auto x = load(a, j, gainA), y = load(b, j, gainB);
        _mm_store_ps(out + 2 * j, _mm_unpacklo_ps(x, y));
        _mm_store_ps(out + 2 * j + 4, _mm_unpackhi_ps(x, y));
    }
}

/** a[j] = in[2j] and, when b is not nullptr, b[j] = in[2j + 1]. */
void deinterleave(float* a, float* b, const Pairs& in) noexcept
{
    for (int j = 0; j < blockSize; j += 4)
    {
        const auto low = _mm_load_ps(in + 2 * j), high = _mm_load_ps(in + 2 * j + 4);
        _mm_storeu_ps(a + j, _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0)));
        if (b != nullptr)
            _mm_storeu_ps(b + j, _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1)));
    }
}

__m128 loadPair(const Pairs& pairs, int j) noexcept
{
    return _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(pairs + 2 * j)));
}

void storePair(float* pair, __m128 x) noexcept
{
    _mm_storel_pi(reinterpret_cast<__m64*>(pair), x);
}

/** The 2x half-band decimators of both channels: chain A on the even lanes, chain B on the
    odd ones, each lane the float operations of allpassSection. */
class DecimatorLanes
{
public:
    /** Takes the 2x stages (HalfbandDecimator::stage2) of the channels; second may be nullptr. */
    DecimatorLanes(float* first, float* second) noexcept : stages{first, second}
    {
        using namespace halfband;

        for (int k = 0; k < chainALength; ++k)
        {
            const bool paired = k < chainBLength;
            const float b = paired ? rate2xChainB[k] : 0.0f;
            coefficients[k] = _mm_setr_ps(rate2xChainA[k], rate2xChainA[k], b, b);
            states[k] = _mm_setr_ps(stateOf(0, k), stateOf(1, k),
                                    paired ? stateOf(0, chainBState + k) : 0.0f,
                                    paired ? stateOf(1, chainBState + k) : 0.0f);
        }

        delayedB = _mm_setr_ps(stateOf(0, delayedBState), stateOf(1, delayedBState), 0.0f, 0.0f);
    }

    /** One base-rate output pair from one oversampled quadruple: the mean of chain A of the
        even samples and chain B of the previous odd ones. */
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
                setState(c, k, lanes[c]);
                if (k < chainBLength)
                    setState(c, chainBState + k, lanes[2 + c]);
            }
        }

        _mm_store_ps(lanes, delayedB);
        for (int c = 0; c < 2; ++c)
            setState(c, delayedBState, lanes[c]);
    }

private:
    static constexpr int chainALength = static_cast<int>(std::size(halfband::rate2xChainA));
    static constexpr int chainBLength = static_cast<int>(std::size(halfband::rate2xChainB));
    static constexpr int chainBState = 3;
    static constexpr int delayedBState = 5;

    float stateOf(int c, int place) const noexcept
    {
        return stages[c] != nullptr ? stages[c][place] : 0.0f;
    }

    void setState(int c, int place, float value) const noexcept
    {
        if (stages[c] != nullptr)
            stages[c][place] = value;
    }

    float* const stages[2];
    __m128 coefficients[chainALength], states[chainALength], delayedB;
};

/** The pairs of the record signal behind the pre-emphasis, after the upsamplers' last three
    inputs of both channels. */
class EmphasisedPairs
{
public:
    static constexpr int historySize = 3;

    /** Takes the histories (3 samples, oldest first) of the channels; second may be nullptr. */
    EmphasisedPairs(float* first, float* second) noexcept : histories{first, second}
    {
        for (int k = 0; k < historySize; ++k)
        {
            pairs[2 * k] = first[k];
            pairs[2 * k + 1] = second != nullptr ? second[k] : 0.0f;
        }
    }

    void store(int j, __m128 x) noexcept { storePair(pairs + 2 * (historySize + j), x); }

    /** The pairs of samples j and j + 1, for j from -3 (the histories) on. */
    __m128 loadFrom(int j) const noexcept { return _mm_loadu_ps(pairs + 2 * (historySize + j)); }

    /** Writes the last three samples back as the histories. */
    void storeHistories() const noexcept
    {
        for (int k = 0; k < historySize; ++k)
            for (int c = 0; c < 2; ++c)
                if (histories[c] != nullptr)
                    histories[c][k] = pairs[2 * (blockSize + k) + c];
    }

private:
    float* const histories[2];
    alignas(16) float pairs[2 * (historySize + blockSize)];
};

/** x + x^2 (0.25 + x (0.08 + 0.01 x)), the tape's soft bend behind the knee. */
__m128 bend(__m128 x) noexcept
{
    const auto inner = _mm_add_ps(_mm_set1_ps(0.08f), _mm_mul_ps(x, _mm_set1_ps(0.01f)));
    const auto outer = _mm_add_ps(_mm_set1_ps(0.25f), _mm_mul_ps(x, inner));
    return _mm_add_ps(x, _mm_mul_ps(_mm_mul_ps(x, x), outer));
}

/** A stage of both channels as lanes: the first's in lane 0, the second's (if any) in lane 1. */
template <typename Section> struct LanePointers
{
    Section* pointers[4];
};

template <typename Select>
auto lanesOf(const RecordLanes::Channel& first, const RecordLanes::Channel* second,
             Select select) noexcept
{
    using Section = std::remove_reference_t<decltype(select(first))>;
    return LanePointers<Section>{
        {&select(first), second != nullptr ? &select(*second) : nullptr, nullptr, nullptr}};
}

/** All bits set in the lanes of the live channels. */
__m128 liveLanes(const RecordLanes::Channel& first, const RecordLanes::Channel* second) noexcept
{
    const auto bits = [](bool live) { return live ? -1 : 0; };
    return _mm_castsi128_ps(
        _mm_setr_epi32(bits(!first.muted), bits(second != nullptr && !second->muted), 0, 0));
}

/** The whole block, inlined into each processor's build below. */
[[gnu::always_inline]] inline void runLanes(const RecordLanes::Channel& first,
                                            const RecordLanes::Channel* second) noexcept
{
    using Channel = RecordLanes::Channel;

    auto feedbackFilters = lanesOf(
        first, second, [](const Channel& c) -> auto& { return c.feedbackFilter; });
    const auto inputHighpasses = lanesOf(
        first, second, [](const Channel& c) -> auto& { return c.inputHighpass; });
    const auto preEmphases = lanesOf(
        first, second, [](const Channel& c) -> auto& { return c.preEmphasis; });
    const auto outputHighpasses = lanesOf(
        first, second, [](const Channel& c) -> auto& { return c.outputHighpass; });
    const auto deEmphases = lanesOf(
        first, second, [](const Channel& c) -> auto& { return c.deEmphasis; });

    BiquadLanes feedbackFilter(feedbackFilters.pointers);
    FirstOrderLanes inputHighpass(inputHighpasses.pointers);
    FirstOrderLanes preEmphasis(preEmphases.pointers);
    FirstOrderLanes outputHighpass(outputHighpasses.pointers);
    FirstOrderLanes deEmphasis(deEmphases.pointers);
    EmphasisedPairs emphasised(first.upsamplerHistory,
                               second != nullptr ? second->upsamplerHistory : nullptr);
    DecimatorLanes decimator(first.decimator.stage2,
                             second != nullptr ? second->decimator.stage2 : nullptr);

    const Clipper& secondClipper = second != nullptr ? second->clipper : first.clipper;
    const QuadraticKneeLanes clip({&first.clipper, &secondClipper, &first.clipper, &secondClipper});

    alignas(16) Pairs feedback, input, hum, metered, record;
    interleaveScaled(feedback, first.feedback, first.feedbackScale,
                     second != nullptr ? second->feedback : nullptr,
                     second != nullptr ? second->feedbackScale : 0.0f);
    interleaveScaled(input, first.input, first.inputGain,
                     second != nullptr ? second->input : nullptr,
                     second != nullptr ? second->inputGain : 0.0f);
    interleaveScaled(hum, first.hum, 1.0f, second != nullptr ? second->hum : nullptr, 1.0f);

    // A muted lane starts from silence; its feedback filter runs on and is dropped.
    const auto live = liveLanes(first, second);

    // Three passes: the recursions up to the pre-emphasis, the saturation at twice the rate
    // (no recursion: four lanes of it per operation), the recursions from the decimation on.
    // Short chains of stages per sample let the processor overlap many samples.
    for (int j = 0; j < blockSize; ++j)
    {
        auto x = _mm_and_ps(
            _mm_add_ps(feedbackFilter.process(loadPair(feedback, j)), loadPair(input, j)), live);
        x = inputHighpass.process(x);
        storePair(metered + 2 * j, x);
        emphasised.store(j, preEmphasis.process(_mm_add_ps(x, loadPair(hum, j))));
    }

    alignas(16) float oversampled[4 * blockSize];

    for (int j = 0; j < blockSize; j += 2)
    {
        // The 4-tap FIR of upsample2xFir4 for the even samples; the odd ones are the inputs
        // one sample earlier.
        const auto s0 = emphasised.loadFrom(j), s1 = emphasised.loadFrom(j - 1);
        const auto s2 = emphasised.loadFrom(j - 2), s3 = emphasised.loadFrom(j - 3);
        const auto even = _mm_sub_ps(_mm_mul_ps(_mm_set1_ps(0.5625f), _mm_add_ps(s2, s1)),
                                     _mm_mul_ps(_mm_set1_ps(0.0625f), _mm_add_ps(s3, s0)));
        _mm_store_ps(oversampled + 4 * j, bend(clip(_mm_movelh_ps(even, s1))));
        _mm_store_ps(oversampled + 4 * j + 4, bend(clip(_mm_movehl_ps(s1, even))));
    }

    for (int j = 0; j < blockSize; ++j)
    {
        const auto x = decimator.process(_mm_load_ps(oversampled + 4 * j));
        storePair(record + 2 * j, deEmphasis.process(outputHighpass.process(x)));
    }

    for (int c = 0; c < 2; ++c)
        if (feedbackFilters.pointers[c] != nullptr && (c == 0 ? first : *second).muted)
            feedbackFilters.pointers[c] = nullptr;

    feedbackFilter.storeHistories(feedbackFilters.pointers);
    inputHighpass.storeHistories(inputHighpasses.pointers);
    preEmphasis.storeHistories(preEmphases.pointers);
    outputHighpass.storeHistories(outputHighpasses.pointers);
    deEmphasis.storeHistories(deEmphases.pointers);
    emphasised.storeHistories();
    decimator.storeStates();

    deinterleave(first.metered, second != nullptr ? second->metered : nullptr, metered);
    deinterleave(first.record, second != nullptr ? second->record : nullptr, record);
}

// Built twice and picked by the processor at run time (not by the loader: a resolver running
// before a sanitizer's start crashes it). With AVX2 the same lane operations take three
// operands and need fewer register copies. No fused multiply-add: the products round as in
// the stages run block by block.
__attribute__((target("avx2"))) void runLanesWithAvx2(const RecordLanes::Channel& first,
                                                      const RecordLanes::Channel* second) noexcept
{
    runLanes(first, second);
}

void runLanesWithSse2(const RecordLanes::Channel& first,
                      const RecordLanes::Channel* second) noexcept
{
    runLanes(first, second);
}
} // namespace

void RecordLanes::process(const Channel& first, const Channel* second) noexcept
{
    if (cpufeatures::hasAvx2())
        runLanesWithAvx2(first, second);
    else
        runLanesWithSse2(first, second);
}
