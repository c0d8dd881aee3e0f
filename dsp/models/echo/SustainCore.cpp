#include "dsp/models/echo/SustainCore.h"

#include "dsp/core/BlockOps.h"
#include "dsp/core/CpuFeatures.h"
#include "dsp/filters/StereoBlockLanes.h"
#include "dsp/models/echo/EchoMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
constexpr float stateFloor = 1.0e-6f;

// Below it the series of e^step to step^3 is off by less than step^4 / 24 = 1.5e-16.
constexpr double largestSeriesStep = 1.0 / 4096.0;

/** The constants of the gain state's recursion over a block. */
struct GainLaw
{
    float release, attackStep, inputGain, threshold, detectorGain;
};

/** The samples (bit i for sample i) at which the gain state may attack. Elsewhere the
    detector's excess (level x gain - threshold) x detectorGain - state is not positive for any
    gain and state that the block can reach: under rounding to nearest the excess still rises
    with the gain and falls with the state, so it is taken at the largest gain and the smallest
    state. The state releases by at most release^32 in a block (its 32 roundings lose less than
    the margin) and an attack only raises it; the gain is e^-state times the input gain, with
    e^-state carried to within about 1e-13 (see followGain()). Out of these conditions every
    sample may attack. */
uint32_t samplesThatMayAttack(const float* level, float state, const GainLaw& law) noexcept
{
    constexpr double margin = 1.0 - 1.0 / 65536.0;
    constexpr double decayTolerance = 1.0 + 1.0e-12;
    constexpr double smallestNormalBound = 1.0e-30;

    if (!(state >= 0.0f && law.release >= 0.0f && law.release <= 1.0f && law.attackStep >= 0.0f &&
          law.inputGain >= 0.0f && law.detectorGain >= 0.0f))
        return ~0u;

    double releasePower = law.release; // to the 32nd, by five squarings

    for (int power = 1; power < SampleBlock::numSamples; power *= 2)
        releasePower *= releasePower;

    const double lowest = state * releasePower * margin;
    const float lowestState = lowest > smallestNormalBound ? static_cast<float>(lowest) : 0.0f;
    const float largestGain =
        static_cast<float>(std::exp(-static_cast<double>(lowestState)) * decayTolerance) *
        law.inputGain;

    const __m128 gain = _mm_set1_ps(largestGain), smallestState = _mm_set1_ps(lowestState);
    const __m128 threshold = _mm_set1_ps(law.threshold);
    const __m128 detectorGain = _mm_set1_ps(law.detectorGain);
    uint32_t samples = 0;

    for (int i = 0; i < SampleBlock::numSamples; i += 4)
    {
        const __m128 excess =
            _mm_sub_ps(_mm_mul_ps(_mm_sub_ps(_mm_mul_ps(_mm_load_ps(level + i), gain), threshold),
                                  detectorGain),
                       smallestState);
        samples |= static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(excess, _mm_setzero_ps())))
                   << i;
    }

    return samples;
}

/** Runs the gain state over the block's detector levels from state; writes the gain of each
    sample and returns the state after the block. Inlined, so that it is compiled for the
    processor of each caller. */
[[gnu::always_inline]] inline float followGain(float* gain, const float* level, float state,
                                               const GainLaw& law) noexcept
{
    // e^-state is carried in double from sample to sample: the next one is this one times
    // e^(state - next state), whose argument is exact in double and, while the state
    // releases, small enough for four terms of its series. The error stays near 1e-15, so
    // that rounded to float it gives std::exp(-state) but where that lies within about 1e-15
    // of the middle between two floats. Larger steps (attacks, mostly) take a whole exp.
    float s = state;
    double decay = std::exp(-static_cast<double>(s));

    // The test for the samples that may attack depends on the input alone, so that its branch
    // is resolved long before the chain from one state to the next reaches it. A branch on the
    // excess rather than a select: attacks are rare, and a predicted branch keeps the
    // detector's arithmetic off that chain.
    const uint32_t mayAttack = samplesThatMayAttack(level, s, law);

    for (int i = 0; i < SampleBlock::numSamples; ++i)
    {
        const float g = static_cast<float>(decay) * law.inputGain;
        gain[i] = g;

        float next = s * law.release;

        if ((mayAttack & (1u << i)) != 0)
        {
            const float d = (level[i] * g - law.threshold) * law.detectorGain - s;

            if (d > 0.0f)
                next = s + d * law.attackStep;
        }

        const double step = static_cast<double>(s) - static_cast<double>(next);
        decay = std::abs(step) < largestSeriesStep
                    ? decay * (1.0 + step * (1.0 + step * (0.5 + step * (1.0 / 6.0))))
                    : std::exp(-static_cast<double>(next));
        s = next;
    }

    return s;
}

// Both channels side by side in the halves of AVX2 registers, with the float operations of the
// stages in process(); no fused multiply-add.

/** The two-channel process() from the detector filters to the output gain, returning the
    state after the block. */
__attribute__((target("avx2"))) float processPairWithAvx2(SustainCore& core, SampleBlock* out,
                                                          const SampleBlock* in,
                                                          const GainLaw& law) noexcept
{
    StereoBlockLanes block;
    block.load(in[0].data, in[1].data);
    block.runFirstOrder(core.detectorFilter[0], core.detectorFilter[1]);

    // level = (|left| + |right|) / 2
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 half = _mm_set1_ps(0.5f);
    alignas(16) float level[SampleBlock::numSamples];

    for (int k = 0; k < StereoBlockLanes::numGroups; ++k)
    {
        const __m128 left = _mm_and_ps(_mm256_castps256_ps128(block.groups[k]), magnitude);
        const __m128 right = _mm_and_ps(_mm256_extractf128_ps(block.groups[k], 1), magnitude);
        _mm_store_ps(level + 4 * k, _mm_mul_ps(_mm_add_ps(left, right), half));
    }

    alignas(16) float gain[SampleBlock::numSamples];
    const float state = followGain(gain, level, core.state, law);

    // out = filters(in x gain) x outputGain
    block.load(in[0].data, in[1].data);

    for (int k = 0; k < StereoBlockLanes::numGroups; ++k)
    {
        const __m128 g = _mm_load_ps(gain + 4 * k);
        block.groups[k] = _mm256_mul_ps(block.groups[k], sectionPairLanes::pairOf(g, g));
    }

    block.runBiquad(core.outputFilter[0], core.outputFilter[1]);
    block.scale(core.outputGain);
    block.store(out[0].data, out[1].data);
    return state;
}
} // namespace

void SustainCore::init() noexcept
{
    channels = 2;
    sampleRate = 44100.0f;

    for (int c = 0; c < 2; ++c)
    {
        outputFilter[c].sampleRate = detectorFilter[c].sampleRate = sampleRate;
        outputFilter[c].setPassThrough();
        detectorFilter[c].setPassThrough();
    }

    inputGain = outputGain = 1.0f;
    inputGainTarget.store(1.0f, std::memory_order_relaxed);
    outputGainTarget.store(1.0f, std::memory_order_relaxed);
    slope.store(-3.0f, std::memory_order_relaxed);
    reset();
}

void SustainCore::prepare(int numChannels, float newSampleRate) noexcept
{
    channels = numChannels;

    if (newSampleRate != sampleRate)
    {
        sampleRate = newSampleRate;

        for (auto& filter : detectorFilter)
            filter.sampleRate = sampleRate;
    }
}

void SustainCore::setDetectorMode(int mode) noexcept
{
    detectorMode = mode;

    if (mode == 0)
        state = stateFloor;
}

void SustainCore::reset() noexcept
{
    state = 0.0f;

    for (int c = 0; c < 2; ++c)
    {
        outputFilter[c].clearHistory();
        detectorFilter[c].clearHistory();
    }
}

void SustainCore::process(SampleBlock out[2], const SampleBlock* in) noexcept
{
    inputGain = glideControl(inputGain, inputGainTarget.load(std::memory_order_relaxed));
    outputGain = glideControl(outputGain, outputGainTarget.load(std::memory_order_relaxed));
    const GainLaw law{releaseCoefficient.load(std::memory_order_relaxed), 1.0f - attackCoefficient,
                      inputGain, threshold, -slope.load(std::memory_order_relaxed)};

    if (channels == 2 && cpufeatures::hasAvx2())
    {
        state = std::max(processPairWithAvx2(*this, out, in, law), stateFloor);
        return;
    }

    // The detector filters see the input before the gain, so they run ahead over the block;
    // only the gain state is sample by sample.
    alignas(16) float level[SampleBlock::numSamples];

    if (channels == 2)
    {
        alignas(16) float right[SampleBlock::numSamples];
        FirstOrderSection::processTwoBlocksTo(detectorFilter[0], level, in[0].data,
                                              detectorFilter[1], right, in[1].data);
        blockAbsInPlace(level);
        blockAbsInPlace(right);
        blockAddInPlace(level, right);
        blockScaleInPlace(level, 0.5f);
    }
    else
    {
        detectorFilter[0].processBlockTo(level, in[0].data);
        blockAbsInPlace(level);
    }

    alignas(16) float gain[SampleBlock::numSamples];
    state = std::max(followGain(gain, level, state, law), stateFloor);

    for (int c = 0; c < channels; ++c)
        blockMultiply(out[c].data, in[c].data, gain);

    if (channels == 2)
        BiquadSection::processTwoBlocksTo(outputFilter[0], out[0].data, out[0].data,
                                          outputFilter[1], out[1].data, out[1].data);
    else
        outputFilter[0].processBlock(out[0].data);

    for (int c = 0; c < channels; ++c)
        blockScaleInPlace(out[c].data, outputGain);
}
