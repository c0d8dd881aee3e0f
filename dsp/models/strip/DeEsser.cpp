#include "dsp/models/strip/DeEsser.h"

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

    fullBand.processBlock(fullEnvelope, in);
    highBand.processBlock(highEnvelope, high);

    for (int i = 0; i < n; ++i)
    {
        const float a = fullEnvelope.data[i];
        const float b = highEnvelope.data[i];
        const float presence = std::min(1.0f, 40.0f * a);
        measure.data[i] = std::max(0.0f, presence * presence * b / (a + 1.0e-5f) - 0.1f);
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

    float c = cueCurrent;
    for (int i = 0; i < n; ++i)
    {
        auto& section = dip[0];
        section.b0 = dipB0.data[i];
        section.b1 = dipB1.data[i];
        section.b2 = dipB2.data[i];
        section.a1 = -section.b1;
        section.a2 = dipA2.data[i];
        dip[1].copyDesignFrom(section);

        for (int ch = 0; ch < channels; ++ch)
        {
            const float y = dip[ch].processSample(in[ch].data[i]);
            out[ch].data[i] = y * (1.0f - c) + c * high[ch].data[i];
        }
        c += step;
    }

    cueCurrent = step > 0.0f ? std::min(c, cueTarget) : (step < 0.0f ? std::max(c, cueTarget) : c);
    displayDip = 1.0f + amount * measure.data[0];
}
