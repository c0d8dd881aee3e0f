#include "dsp/models/companders/LogChannel.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/companders/CompanderMix.h"

#include <algorithm>
#include <cmath>
#include <xmmintrin.h>

namespace
{
constexpr int blockSize = 32;

using companders::smoothingCoefficient;
} // namespace

void LogChannel::prepare(float sampleRate) noexcept
{
    inputHighpass1.sampleRate = sampleRate;
    for (auto* section : {&inputHighpass2, &preEmphasis, &detectorHighpass, &detectorWeighting})
        section->sampleRate = sampleRate;

    inputHighpass2.setHighpass(16.0f, 1.2f);
    inputHighpass1.setHighpass(16.0f);
    detectorHighpass.setHighpass(16.0f, 1.2f);
    // +12 dB shelf between about 380 Hz and 1.5 kHz, with a pole at 20 kHz
    preEmphasis.setFirstOrderProduct(0.42, 1000.0, 0.42, 4000.0, 0.0, 125660.0, 1.0, 125660.0);
    // +18.6 dB shelf between about 1.6 kHz and 13.7 kHz, with a 50 Hz high-pass
    detectorWeighting.setFirstOrderProduct(0.0396, 400.0, 0.0396, 3400.0, 1.0, 0.0, 1.0, 314.15);

    attack = smoothingCoefficient(0.015f, sampleRate);
    release = smoothingCoefficient(0.15f, sampleRate);
}

void LogChannel::reset() noexcept
{
    inputHighpass1.clearHistory();
    for (auto* section : {&inputHighpass2, &preEmphasis, &detectorHighpass, &detectorWeighting})
        section->clearHistory();

    gain = restingGain;
    envelope = envelopeFloor;
}

inline LogChannel::GainLoop::GainLoop(LogChannel& c) noexcept : channel(c), g(c.gain), e(c.envelope)
{
}

inline float LogChannel::GainLoop::step(float x) noexcept
{
    const float y = x * g;

    const float d =
        channel.detectorWeighting.processSample(channel.detectorHighpass.processSample(y));
    const float power = std::max(envelopeFloor, std::log(d * d + 1.0e-7f));

    // A select rather than a branch: on noise the detector's power lies above and below the
    // envelope at random.
    const __m128 p = _mm_set_ss(power), current = _mm_set_ss(e);
    const __m128 rise = _mm_sub_ss(p, current);
    const __m128 attackStep = _mm_mul_ss(_mm_mul_ss(rise, rise), _mm_set_ss(channel.attack));
    const __m128 releaseStep = _mm_mul_ss(rise, _mm_set_ss(channel.release));
    const __m128 attacking = _mm_cmpgt_ss(p, current);
    e = _mm_cvtss_f32(_mm_add_ss(current, _mm_or_ps(_mm_and_ps(attacking, attackStep),
                                                    _mm_andnot_ps(attacking, releaseStep))));

    g = std::exp(-0.5f * e);
    return y;
}

inline void LogChannel::GainLoop::finish() noexcept
{
    channel.gain = g;
    channel.envelope = e;
}

void LogChannel::process(float* out, const float* in, float inputGain, float outputGain) noexcept
{
    inputHighpass2.processBlockTo(out, in);
    inputHighpass1.processBlock(out);
    preEmphasis.processBlock(out);
    blockScaleInPlace(out, 4.0f * inputGain);

    GainLoop loop(*this);
    for (int i = 0; i < blockSize; ++i)
        out[i] = loop.step(out[i]);
    loop.finish();

    blockScaleInPlace(out, 0.08f * outputGain);
}

void LogChannel::processTwo(LogChannel& first, float* firstOut, const float* firstIn,
                            LogChannel& second, float* secondOut, const float* secondIn,
                            float inputGain, float outputGain) noexcept
{
    BiquadSection::processTwoBlocksTo(first.inputHighpass2, firstOut, firstIn,
                                      second.inputHighpass2, secondOut, secondIn);
    FirstOrderSection::processTwoBlocksTo(first.inputHighpass1, firstOut, firstOut,
                                          second.inputHighpass1, secondOut, secondOut);
    BiquadSection::processTwoBlocksTo(first.preEmphasis, firstOut, firstOut, second.preEmphasis,
                                      secondOut, secondOut);
    blockScaleInPlace(firstOut, 4.0f * inputGain);
    blockScaleInPlace(secondOut, 4.0f * inputGain);

    // The two gain loops interleaved: each sample's chain depends on the last, so the two
    // channels' chains overlap.
    GainLoop firstLoop(first), secondLoop(second);
    for (int i = 0; i < blockSize; ++i)
    {
        firstOut[i] = firstLoop.step(firstOut[i]);
        secondOut[i] = secondLoop.step(secondOut[i]);
    }
    firstLoop.finish();
    secondLoop.finish();

    blockScaleInPlace(firstOut, 0.08f * outputGain);
    blockScaleInPlace(secondOut, 0.08f * outputGain);
}
