/*
 * Turns down one band by adding a negatively scaled copy of it to the signal. A mono detector band
 * is rectified and followed by an envelope, a power law turns the excess over the threshold into a
 * gain, and that gain less one multiplies each channel's band. Times and filters depend on both
 * model and sample rate, so setModel and prepare each recompute them.
 */
#include "dsp/models/strip/DeBoxer.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/common/SectionPairs.h"

#include <algorithm>
#include <cmath>

namespace
{
struct DeBoxModel
{
    float ratio, q, attackSeconds, releaseSeconds;
};

constexpr DeBoxModel models[6] = {{3.4f, 0.4f, 0.02f, 0.5f},  {3.4f, 1.0f, 0.02f, 0.5f},
                                  {2.0f, 0.4f, 0.04f, 1.0f},  {3.4f, 0.4f, 0.08f, 0.5f},
                                  {5.0f, 0.4f, 0.015f, 0.5f}, {3.4f, 0.4f, 0.005f, 0.2f}};
} // namespace

void DeBoxer::setModel(int model) noexcept
{
    const auto& m = models[std::clamp(model, 0, 5)];
    // A ratio of 2 gives -0.5: an envelope at four times the threshold gets a gain of 0.5, so 12
    // dB over becomes 6 dB over.
    exponent = -(1.0f - 1.0f / m.ratio);
    q = m.q;
    attackSeconds = m.attackSeconds;
    releaseSeconds = m.releaseSeconds;
    updateTimes();
    designBandPasses();
}

void DeBoxer::prepare(int numChannels, float rate) noexcept
{
    channels = std::clamp(numChannels, 1, 2);
    sampleRate = rate;
    detector.bandPass.sampleRate = band[0].sampleRate = rate;
    // A full cue fade takes 0.1 s. The step is zero until this runs, so a cue cannot move before
    // prepare.
    cueStep = SampleBlock::numSamples / (0.1f * rate);
    updateTimes();
    designBandPasses();
}

void DeBoxer::reset() noexcept
{
    detector.reset();
    band[0].clearHistory();
    band[1].clearHistory();
    gain = 1.0f;
    displayGain = 1.0f;
}

void DeBoxer::setAmountDb(float dB) noexcept
{
    // An amount of 10 dB puts the threshold at -15 dB, about 0.178.
    threshold = std::pow(10.0f, -1.5f * dB / 20.0f);
}

void DeBoxer::setFrequency(float hz) noexcept
{
    frequency = hz;
    designBandPasses();
}

void DeBoxer::updateTimes() noexcept
{
    // The attack runs 5 % slower than its stored time.
    attack = BandDetector::coefficientFor(1.05f * attackSeconds, sampleRate);
    release = BandDetector::coefficientFor(releaseSeconds, sampleRate);
}

void DeBoxer::designBandPasses() noexcept
{
    detector.bandPass.setBandpass(frequency, 1.0f);
    band[0].setBandpass(frequency, 1.0f / q);
    sectionpairs::copyToSecond(band);
}

void DeBoxer::process(SampleBlock* out, const SampleBlock* in) noexcept
{
    constexpr int n = SampleBlock::numSamples;
    detector.filter(detected, in, channels);
    blockCopy(cueSignal, detected);
    blockAbsInPlace(detected.data);

    // The envelope and the gain in locals: the pow call could write the members, so each sample
    // would store and reload them, on the gain's chain.
    const float inverseThreshold = 1.0f / threshold;
    float envelope = detector.envelope, g = gain;
    for (int i = 0; i < n; ++i)
    {
        envelope = BandDetector::follow(envelope, detected.data[i], attack, release);
        const float target =
            envelope > threshold ? std::pow(envelope * inverseThreshold, exponent) : 1.0f;
        // The same coefficients smooth the gain a second time, after the envelope.
        g = BandDetector::glide(g, target, attack, release);
        gainMinusOne.data[i] = g - 1.0f;
    }
    detector.envelope = envelope;
    gain = displayGain = g;

    sectionpairs::processBlocks(band, out, in, channels);
    for (int c = 0; c < channels; ++c)
    {
        blockMultiplyInPlace(out[c].data, gainMinusOne.data);
        // Reads in after out has been written, so the two must be separate blocks. At a gain of 1
        // the scaled band is zero and out equals in.
        blockAddInPlace(out[c].data, in[c].data);
        if (cueCurrent != 0.0f)
            blockLerpInPlace(out[c].data, cueSignal.data, cueCurrent);
    }

    // Snapping to the target within 0.001 brings a finished fade-out to exactly zero, which lets
    // the loop above skip the cue mix.
    if (std::abs(cueCurrent - cueTarget) > 0.001f)
        cueCurrent = cueCurrent < cueTarget ? std::min(cueTarget, cueCurrent + cueStep)
                                            : std::max(cueTarget, cueCurrent - cueStep);
    else
        cueCurrent = cueTarget;
}
