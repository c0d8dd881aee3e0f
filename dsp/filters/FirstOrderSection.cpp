/*
 * Designs first-order sections and runs them over 32-sample blocks. The shelves and the matched
 * lowpass go through setAnalogMatched, the plain lowpass and highpass compute their coefficients
 * directly. Block processing copies pass-through sections and otherwise splits the recursion into
 * a feed-forward pass and a vectorised feedback pass. Histories live in the section, so they carry
 * over from block to block and across redesigns.
 */
#include "dsp/filters/FirstOrderSection.h"

#include "dsp/filters/FourLanes.h"
#include "dsp/filters/SectionPairLanes.h"
#include "dsp/core/CpuFeatures.h"
#include "dsp/filters/SectionRunWeights.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;
constexpr float matchedLowpassTwoPi = 6.283f; // the matched lowpass uses this shorter constant
// Strict bound on the linear gain: 1.005 gives pass-through, which the block functions then only
// copy.
constexpr float passThroughGainTolerance = 0.01f;

/** One section's run over a 32-sample block. The constructor takes the feed-forward sums
    b0 x + b1 x1 of the whole block, four samples at a time, before any output is written (so
    out may be in); step() then runs the feedback for the next four samples (see
    FirstOrderRunWeights; the shifted adds stay off the critical path). */
class FirstOrderBlockRun
{
public:
    FirstOrderBlockRun(FirstOrderSection& s, const float* in) noexcept : section(s)
    {
        const __m128 gain0 = _mm_set1_ps(s.b0), gain1 = _mm_set1_ps(s.b1);
        // The first group takes its delayed input from the section's history, as in[-1] is outside
        // the block; later groups load from in + i - 1.
        _mm_store_ps(forward,
                     _mm_add_ps(_mm_mul_ps(gain0, _mm_loadu_ps(in)),
                                _mm_mul_ps(gain1, _mm_setr_ps(s.x1, in[0], in[1], in[2]))));
        for (int i = 4; i < 32; i += 4)
            _mm_store_ps(forward + i, _mm_add_ps(_mm_mul_ps(gain0, _mm_loadu_ps(in + i)),
                                                 _mm_mul_ps(gain1, _mm_loadu_ps(in + i - 1))));
        // Saved now, since an in-place run overwrites in[31], and only after the old x1 has been
        // used above. The section's y1 stays old until finish().
        s.x1 = in[31];

        const FirstOrderRunWeights weights(s);
        feedback = _mm_set1_ps(weights.feedback);
        feedbackSquared = _mm_set1_ps(weights.feedbackSquared);
        powers = _mm_loadu_ps(weights.powers);
        previous = _mm_set1_ps(s.y1);
    }

    /** The next four outputs, into out[0..3]. */
    void step(float* out) noexcept
    {
        __m128 sums = _mm_load_ps(forward + position);
        // Two shifted adds give each lane its sum of earlier feed-forward terms weighted by powers
        // of the feedback. With feedback 0.5 and sums 1, 0, 0, 0, this line gives 1, 0.5, 0, 0 and
        // the next 1, 0.5, 0.25, 0.125.
        sums = _mm_add_ps(sums, _mm_mul_ps(feedback, fourLanes::shiftUp<1>(sums)));
        sums = _mm_add_ps(sums, _mm_mul_ps(feedbackSquared, fourLanes::shiftUp<2>(sums)));
        // Adds the decaying contribution of the last output before this group, which all four
        // lanes of previous hold.
        const __m128 y = _mm_add_ps(sums, _mm_mul_ps(powers, previous));
        _mm_storeu_ps(out, y);
        previous = fourLanes::broadcast<3>(y);
        position += 4;
    }

    /** Stores the last output in the section. */
    void finish() noexcept { section.y1 = _mm_cvtss_f32(previous); }

private:
    FirstOrderSection& section;
    alignas(16) float forward[32];
    __m128 feedback, feedbackSquared, powers, previous;
    // Offset of the next group in forward; eight steps use up the block.
    int position = 0;
};

/** Asked once, when the library is loaded, so that the audio thread only reads it. */
const bool hasAvx2 = cpufeatures::hasAvx2();
} // namespace

void FirstOrderSection::processBlock(float* data) noexcept
{
    processBlockTo(data, data);
}

void FirstOrderSection::processBlockTo(float* out, const float* in) noexcept
{
    if (isPassThrough())
    {
        if (out != in)
            std::copy(in, in + 32, out);

        // Output equals input here, so both histories take the last sample, and a later design
        // continues from the true signal.
        x1 = y1 = in[31];
        return;
    }

    FirstOrderBlockRun run(*this, in);
    for (int i = 0; i < 32; i += 4)
        run.step(out + i);
    run.finish();
}

void FirstOrderSection::processTwoBlocksTo(FirstOrderSection& first, float* firstOut,
                                           const float* firstIn, FirstOrderSection& second,
                                           float* secondOut, const float* secondIn) noexcept
{
    if (first.isPassThrough() || second.isPassThrough())
    {
        // The first section writes all its outputs before the second reads its input, so firstOut
        // must not be secondIn.
        first.processBlockTo(firstOut, firstIn);
        second.processBlockTo(secondOut, secondIn);
        return;
    }

    if (hasAvx2)
    {
        // The two sections in the halves of AVX2 vectors: the same floats, half the operations.
        sectionPairLanes::runBlocks<sectionPairLanes::FirstOrderPair>(first, firstOut, firstIn,
                                                                      second, secondOut, secondIn);
        return;
    }

    FirstOrderBlockRun firstRun(first, firstIn), secondRun(second, secondIn);
    fourLanes::runSideBySide(firstRun, firstOut, secondRun, secondOut);
}

float FirstOrderSection::magnitudeAt(float f) const noexcept
{
    const auto c = std::cos(twoPi * f / sampleRate);
    // The a1 term is subtracted because the denominator is 1 - a1 z^-1 with this sign convention.
    // At f = 0 the result is |b0 + b1| / |1 - a1|.
    return std::sqrt((b0 * b0 + b1 * b1 + 2.0f * b0 * b1 * c) / (1.0f + a1 * a1 - 2.0f * a1 * c));
}

void FirstOrderSection::setLowpass(float f) noexcept
{
    const auto k = 2.0 * sampleRate;
    const auto w = static_cast<double>(twoPi) * f;
    const auto c = 1.0 / (k + w);
    // Equal b0 and b1 put a zero at the Nyquist frequency, and the DC gain is 1. At 44100 Hz and f
    // = 1000, b0 is about 0.0665 and a1 about 0.867.
    b0 = static_cast<float>(w * c);
    b1 = b0;
    a1 = static_cast<float>((k - w) * c);
}

void FirstOrderSection::setHighpass(float f) noexcept
{
    const auto k = 2.0 * sampleRate;
    const auto w = static_cast<double>(twoPi) * f;
    const auto c = 1.0 / (k + w);
    b0 = static_cast<float>(k * c);
    // The opposite of b0, so that DC cancels; the gain at Nyquist is 1.
    b1 = static_cast<float>(-k * c);
    a1 = static_cast<float>((k - w) * c);
}

void FirstOrderSection::setLowpassMatched(float f) noexcept
{
    const auto w = static_cast<double>(matchedLowpassTwoPi) * f;
    setAnalogMatched(0.0, w, 1.0, w);
}

void FirstOrderSection::setHighShelf(float f, float gain) noexcept
{
    if (std::abs(gain - 1.0f) < passThroughGainTolerance)
    {
        setPassThrough();
        return;
    }

    auto w = static_cast<double>(twoPi) * f;

    // Keeps the higher of pole and zero at 2 pi f, so that cut mirrors boost: gain 4 has its pole
    // at w and zero at w / 4, gain 0.25 the reverse.
    if (gain <= 1.0f)
        w *= gain;

    setAnalogMatched(gain, w, 1.0, w);
}

void FirstOrderSection::setLowShelf(float f, float gain) noexcept
{
    if (std::abs(gain - 1.0f) < passThroughGainTolerance)
    {
        setPassThrough();
        return;
    }

    const auto w = static_cast<double>(twoPi) * f;
    const double g = gain;

    // Here the lower of the two corners stays at w: gain 4 has its pole at w and zero at 4 w, gain
    // 0.25 the reverse.
    if (g > 1.0)
        setAnalogMatched(1.0, g * w, 1.0, w);
    else
        setAnalogMatched(g, g * w, g, w);
}

// Reduces the design to (gain s + m) / (s + pole) and applies the bilinear transform to that. denS
// and den0 must be nonzero, as both are divisors.
void FirstOrderSection::setAnalogMatched(double numS, double num0, double denS,
                                         double den0) noexcept
{
    const auto k = 2.0 * sampleRate;
    const auto nyquist = static_cast<double>(pi) * sampleRate; // rad/s

    // Normalise by the larger of the high-frequency and the DC gain.
    const auto largerGain = std::max(numS / denS, num0 / den0);
    numS /= largerGain;
    num0 /= largerGain;

    // The floor keeps a lowpass (numS = 0) from dividing by zero; its zero becomes huge and
    // selects the last branch.
    const auto zero = num0 / (std::abs(numS) < 1.0e-8 ? 1.0e-8 : numS);
    // Normalised analog gain at the Nyquist frequency.
    auto h = std::sqrt(((numS * nyquist) * (numS * nyquist) + num0 * num0) /
                       ((denS * nyquist) * (denS * nyquist) + den0 * den0));
    auto pole = den0 / denS;
    double m;

    // Highpass case: m = 0 keeps the DC gain at zero, and h is lowered by at most a quarter.
    if (zero < 1.0e-6)
    {
        h *= std::max(0.75, 1.0 - 0.075 * pole / nyquist);
        m = 0.0;
        pole *= h;
    }
    else if (zero < pole)
    {
        // High frequencies are the louder end. The zero stays in place and the pole moves, so that
        // m / pole is still the requested DC gain.
        m = largerGain * zero * h;
        pole = zero * h / (num0 / den0);
    }
    else
    {
        // Low frequencies dominate, or the gains are equal. The pole shrinks as it nears Nyquist,
        // down to 0.35 of its value; m shrinks with it, preserving the DC gain.
        const auto t = std::max(0.35, 1.0 - 0.13 * pole / nyquist);
        m = (num0 / den0) * pole * t * largerGain;
        pole *= t;
    }

    // The bilinear transform maps infinite s to Nyquist, where only this leading coefficient
    // counts.
    const auto gain = largerGain * h;
    const auto norm = 1.0 / (k + pole);
    b0 = static_cast<float>((gain * k + m) * norm);
    b1 = static_cast<float>((m - gain * k) * norm);
    a1 = static_cast<float>((k - pole) * norm);
}
