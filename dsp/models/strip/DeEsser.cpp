#include "dsp/models/strip/DeEsser.h"

#include "dsp/filters/BiquadLanes.h"
#include "dsp/models/common/SectionPairs.h"

#include <algorithm>
#include <cmath>

namespace
{
struct FollowerTimes
{
    float attackSeconds, releaseSeconds;
};

constexpr FollowerTimes modelTimes[6] = {{0.001f, 0.1f}, {0.001f, 0.1f}, {0.004f, 0.3f},
                                         {0.015f, 0.1f}, {0.001f, 0.1f}, {0.001f, 0.05f}};
} // namespace

void DeEsser::setModel(int model) noexcept
{
    const auto& times = modelTimes[std::clamp(model, 0, 5)];
    for (auto* follower : {&fullBand, &highBand})
    {
        follower->setAttack(times.attackSeconds);
        follower->setRelease(times.releaseSeconds);
    }
}

void DeEsser::prepare(int numChannels, float rate) noexcept
{
    channels = std::clamp(numChannels, 1, 2);
    sampleRate = rate;
    fullBand.prepare(channels, rate);
    highBand.prepare(channels, rate);
    highpass[0].sampleRate = dip[0].sampleRate = dip[1].sampleRate = rate;
    designHighpass();
    measureLowpass.sampleRate = rate;
    measureLowpass.setLowpass(700.0f);
    cueStep = 1.0f / (0.1f * rate);
}

void DeEsser::reset() noexcept
{
    fullBand.reset();
    highBand.reset();
    for (int c = 0; c < 2; ++c)
    {
        highpass[c].clearHistory();
        dip[c].clearHistory();
    }
    measureLowpass.clearHistory();
    cueCurrent = 0.0f;
    displayDip = 1.0f;
}

void DeEsser::setFrequency(float hz) noexcept
{
    frequency = hz;
    designHighpass();
}

void DeEsser::designHighpass() noexcept
{
    highpass[0].setHighpass(frequency, 1.42f);
    sectionpairs::copyToSecond(highpass);
}

void DeEsser::process(SampleBlock* out, const SampleBlock* in) noexcept
{
    constexpr int n = SampleBlock::numSamples;
    sectionpairs::processBlocks(highpass, high, in, channels);

    EnvelopeFollower::processTwoBlocks(fullBand, fullEnvelope, in, highBand, highEnvelope, high);

    // The measure, max(0, min(1, 40 a)^2 b / (a + 1e-5) - 0.1) of the envelopes a and b, four
    // samples at a time.
    const __m128 one = _mm_set1_ps(1.0f), presenceGain = _mm_set1_ps(40.0f);
    const __m128 guard = _mm_set1_ps(1.0e-5f), offset = _mm_set1_ps(0.1f);
    for (int i = 0; i < n; i += 4)
    {
        const __m128 a = _mm_load_ps(fullEnvelope.data + i);
        const __m128 b = _mm_load_ps(highEnvelope.data + i);
        const __m128 presence = _mm_min_ps(_mm_mul_ps(presenceGain, a), one);
        const __m128 ratio =
            _mm_div_ps(_mm_mul_ps(_mm_mul_ps(presence, presence), b), _mm_add_ps(a, guard));
        _mm_store_ps(measure.data + i, _mm_max_ps(_mm_sub_ps(ratio, offset), _mm_setzero_ps()));
    }
    measureLowpass.processBlock(measure.data);

    float step = 0.0f;
    if (std::abs(cueCurrent - cueTarget) > 0.001f)
        step = cueCurrent < cueTarget ? cueStep : -cueStep;
    else
        cueCurrent = cueTarget;

    // The dip's bilinear transform, with everything but the denominator's s term taken out of
    // the sample loop: the section (s^2 + D s + w^2) / (s^2 + (1 + A m) D s + w^2). Each
    // sample's design depends on the measure alone, so the designs of the block are made
    // first, side by side, and the sections then run on them.
    const double w = 2.0 * 3.141592653589793 * 1.8 * frequency;
    const double damping = w / 0.7;
    const double w2 = w * w;
    const double k = 2.0 * static_cast<double>(sampleRate);
    const double kk = k * k;
    const double outer = kk + w2;
    const double zeroSum = outer + damping * k, zeroDifference = outer - damping * k;
    const double middle = 2.0 * (w2 - kk);

    for (int i = 0; i < n; ++i)
    {
        const double poleTerm = (1.0 + amount * measure.data[i]) * damping * k;
        const double scale = 1.0 / (outer + poleTerm);
        dipB0.data[i] = static_cast<float>(zeroSum * scale);
        dipB1.data[i] = static_cast<float>(middle * scale);
        dipB2.data[i] = static_cast<float>(zeroDifference * scale);
        dipA2.data[i] = static_cast<float>((poleTerm - outer) * scale);
    }

    // The channels run in the lanes of the dip (a mono input fills the second lane with its
    // own samples, which are dropped).
    BiquadSection* const sections[4] = {&dip[0], channels > 1 ? &dip[1] : nullptr, nullptr,
                                        nullptr};
    BiquadLanes lanes(sections);
    const float* second = in[channels - 1].data;
    const float* secondHigh = high[channels - 1].data;
    float c = cueCurrent;

    for (int i = 0; i < n; ++i)
    {
        lanes.b0 = _mm_set1_ps(dipB0.data[i]);
        lanes.b1 = _mm_set1_ps(dipB1.data[i]);
        lanes.b2 = _mm_set1_ps(dipB2.data[i]);
        lanes.a1 = _mm_set1_ps(-dipB1.data[i]);
        lanes.a2 = _mm_set1_ps(dipA2.data[i]);

        const __m128 y = lanes.process(_mm_setr_ps(in[0].data[i], second[i], 0.0f, 0.0f));
        const __m128 highs = _mm_setr_ps(high[0].data[i], secondHigh[i], 0.0f, 0.0f);
        const __m128 mixed =
            _mm_add_ps(_mm_mul_ps(y, _mm_set1_ps(1.0f - c)), _mm_mul_ps(_mm_set1_ps(c), highs));
        out[0].data[i] = _mm_cvtss_f32(mixed);
        if (channels > 1)
            out[1].data[i] = _mm_cvtss_f32(_mm_shuffle_ps(mixed, mixed, 1));
        c += step;
    }
    lanes.storeHistories(sections);

    cueCurrent = step > 0.0f ? std::min(c, cueTarget) : (step < 0.0f ? std::max(c, cueTarget) : c);
    displayDip = 1.0f + amount * measure.data[0];
}
