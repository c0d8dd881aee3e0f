/*
 * Runs a block through filters and a waveshaper whose strength and cutoff both follow the age.
 * Each change of rate or age goes through design(), which sets up channel 0 and copies the result
 * to channel 1. Filter, upsampler and decimator states are kept per channel, but the oversampled
 * buffer is shared scratch, so the channels must be processed one after the other.
 */
#include "dsp/models/delays/AgeColouring.h"

#include "dsp/models/common/SectionPairs.h"

#include <cmath>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;

/** w^2 / (s^2 + d w s + w^2) matched into section. */
void setMatchedLowpass(BiquadSection& section, double w, double damping) noexcept
{
    section.setAnalogMatched(0.0, 0.0, w * w, 1.0, damping * w, w * w);
}
} // namespace

AgeColouring::AgeColouring()
{
    saturation.setShape(Clipper::quadraticKnee, 0.85f, -0.8f, 0.5f, -0.35f);
    design();
}

void AgeColouring::setSampleRate(float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    design();
}

void AgeColouring::setAge(float newAge) noexcept
{
    age = newAge;
    design();
}

void AgeColouring::design() noexcept
{
    highpass[0].sampleRate = lowpassA[0].sampleRate = lowpassB[0].sampleRate = sampleRate;
    highpass[0].setHighpass(28.0f);

    // Cutoffs scale by 2.1 per unit of age: the first low-pass sits near 19.9 kHz at -1, 9.5 kHz
    // at 0 and 4.5 kHz at +1. Its damping falls from 1.25 to 0.667 at age 0, where both branches
    // meet.
    const double darkening = std::pow(2.1, -age);
    setMatchedLowpass(lowpassA[0], 59639.996 * darkening,
                      age <= 0.0f ? 1.0 / (0.7 * age + 1.5) : 0.6666667);
    setMatchedLowpass(lowpassB[0], 66601.766 * darkening, 1.6666666);

    sectionpairs::copyToSecond(highpass);
    sectionpairs::copyToSecond(lowpassA);
    sectionpairs::copyToSecond(lowpassB);
}

void AgeColouring::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        highpass[c].clearHistory();
        lowpassA[c].clearHistory();
        lowpassB[c].clearHistory();
        for (auto& sample : upsamplerHistory[c])
            sample = 0.0f;
        decimators[c] = HalfbandDecimator();
    }
}

void AgeColouring::process(int c, SampleBlock& block) noexcept
{
    lowpassA[c].processBlock(block.data);
    upsample2xFir4(upsamplerHistory[c], oversampled, block.data, blockSize);
    saturation.process(oversampled, 2 * blockSize);

    // k is 0 at age -1, leaving the polynomial inactive, and 5 at +1. At age 0 an x of 0.5 becomes
    // about 0.576. The even powers add an offset, which the high-pass below removes.
    const float k = 2.5f * (age + 1.0f);
    for (auto& x : oversampled)
        x += k * x * x * (0.1f + 0.04f * x + 0.005f * x * x);

    decimators[c].decimate2x(block.data, oversampled);
    highpass[c].processBlock(block.data);
    lowpassB[c].processBlock(block.data);
}
