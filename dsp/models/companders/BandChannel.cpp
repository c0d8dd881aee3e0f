/*
 * Splits each block into four bands, runs a gain and limiter on each in place, and sums them
 * through a last limiter. The mid band is what remains of the input after low and high are taken
 * away, and it is built in the output block. Envelopes and filter histories carry over from block
 * to block until reset.
 */
#include "dsp/models/companders/BandChannel.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/companders/CompanderMix.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int blockSize = 32;

using companders::smoothingCoefficient;

/** A design frequency kept below the Nyquist frequency of rate. */
float belowNyquist(float frequency, float rate) noexcept
{
    // At 8000 Hz the limit is 3600 Hz, so the 9000 Hz split moves down to 3600 while the 3000 Hz
    // one stays.
    return std::min(frequency, 0.45f * rate);
}
} // namespace

BandChannel::BandChannel() noexcept
{
    for (int band = 0; band < numBands; ++band)
    {
        // prepare() picks the attack and release from this flag, so it is set here first.
        detectors[band].fast = band >= 2;
        detectors[band].clipper.setShape(Clipper::quadraticKnee, 0.5f, -0.5f, 0.2f, -0.2f);
    }
    outputClipper.setShape(Clipper::quadraticKnee, 1.0f, -1.0f, 0.7f, -0.7f);
}

void BandChannel::prepare(float sampleRate) noexcept
{
    for (auto* section : {&lowSplit, &highSplit, &airSplit})
        section->sampleRate = sampleRate;

    lowSplit.setLowpass(belowNyquist(80.0f, sampleRate), 2.0f);
    highSplit.setHighpass(belowNyquist(3000.0f, sampleRate), 2.0f);
    airSplit.setHighpass(belowNyquist(9000.0f, sampleRate), 2.0f);

    for (auto& detector : detectors)
    {
        detector.attack = smoothingCoefficient(detector.fast ? 0.01f : 0.02f, sampleRate);
        detector.release = smoothingCoefficient(detector.fast ? 0.06f : 0.12f, sampleRate);
    }
}

void BandChannel::reset() noexcept
{
    lowSplit.clearHistory();
    highSplit.clearHistory();
    airSplit.clearHistory();

    for (auto& detector : detectors)
        detector.envelope = 0.0f;
}

void BandChannel::process(float* out, const float* in) noexcept
{
    lowSplit.processBlockTo(low, in);
    highSplit.processBlockTo(high, in);
    airSplit.processBlockTo(air, in);
    // Both subtractions need the bands as filtered, so they come before the detectors overwrite
    // low and high.
    blockSubtract(out, in, low);
    blockSubtractInPlace(out, high);

    detectors[0].run(low);
    detectors[1].run(out);
    detectors[2].run(high);
    detectors[3].run(air);

    if (upperOnly)
    {
        // Overwrites the mid band held in out. The low and mid detectors have still run, so their
        // envelopes are current when upperOnly is turned off.
        blockAdd(out, high, air);
    }
    else
    {
        blockAddInPlace(out, low);
        blockAddInPlace(out, high);
        blockAddInPlace(out, air);
    }

    outputClipper.process(out, blockSize);
}

void BandChannel::Detector::run(float* band) noexcept
{
    auto e = envelope;

    for (int i = 0; i < blockSize; ++i)
    {
        // The gain uses the envelope from before this sample: 10 (+20 dB) at e = 0, 4.5 at 0.05,
        // and the floor of 0.01 from about 0.091 up.
        const float x = band[i] * std::max(0.01f, 10.0f - 110.0f * e);
        band[i] = x;
        const float a = std::abs(x);

        if (a > e)
            e += (a - e) * (a - e) * attack;
        else
            e += (std::max(0.0f, a - 0.08f) - e) * release;
    }

    // A release towards silence ends at 0 rather than in denormals.
    envelope = e < 1.0e-20f ? 0.0f : e;
    clipper.process(band, blockSize);
}
