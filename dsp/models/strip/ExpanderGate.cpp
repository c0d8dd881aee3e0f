/*
 * Turns a filtered copy of the input into one gain per sample and multiplies every prepared
 * channel by it. Envelope and gain carry over from block to block until reset. process does not
 * test isOn itself.
 */
#include "dsp/models/strip/ExpanderGate.h"

#include "dsp/core/BlockOps.h"
#include "dsp/core/StaticTables.h"

#include <algorithm>
#include <cmath>

void ExpanderGate::prepare(int numChannels, float rate) noexcept
{
    channels = std::clamp(numChannels, 1, 2);
    // The attack runs 5 % slower than its 2 ms.
    attack = BandDetector::coefficientFor(1.05f * 0.002f, rate);
    release = BandDetector::coefficientFor(0.3f, rate);
    detector.bandPass.sampleRate = rate;
    detector.bandPass.setBandpass(500.0f, 1.0f);
}

void ExpanderGate::reset() noexcept
{
    detector.reset();
    gain = 1.0f;
}

void ExpanderGate::setThresholdDb(float dB) noexcept
{
    threshold = std::pow(10.0f, dB / 20.0f);
    on = dB > -59.0f;
}

void ExpanderGate::process(SampleBlock* out, const SampleBlock* in) noexcept
{
    detector.filter(detected, in, channels);
    blockAbsInPlace(detected.data);

    const float inverseThreshold = 1.0f / threshold;
    float envelope = detector.envelope, g = gain;
    for (int i = 0; i < SampleBlock::numSamples; ++i)
    {
        envelope = BandDetector::follow(envelope, detected.data[i], attack, release);
        float target = 1.0f;
        if (envelope < threshold)
        {
            // Cubing the ratio gives 3 dB of reduction for each dB below the threshold: an
            // envelope at half the threshold has a target of 0.125, about -18 dB.
            const float r = envelope * inverseThreshold;
            target = r * r * r;
        }
        g = BandDetector::glide(g, target, attack, release);
        // Sample i of the detector signal is used up by now, so its place can hold the gain.
        detected.data[i] = g;
    }
    detector.envelope = envelope;
    gain = g;

    const auto& noise = StaticTables::antiDenormalNoise();
    for (int c = 0; c < channels; ++c)
    {
        blockMultiply(out[c].data, in[c].data, detected.data);
        blockAddInPlace(out[c].data, noise.data);
    }
}
