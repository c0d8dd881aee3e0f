/*
 * Derives a per-sample gain from the detector signal with a feed-back loop: the control voltage of
 * the previous sample lowers the detector level, the excess over the ratio knee becomes a target,
 * and the capacitor voltages chase it. The setters turn knob positions into resistances, knees and
 * offsets; those that change a resistance end in updateSteps, which converts it to per-sample
 * steps at the current rate. The capacitor voltages carry over between blocks, so a setting
 * changed between blocks acts on the charge already there.
 */
#include "dsp/models/compressors/StepCompressorUnit.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr double mainCapacitor = static_cast<double>(4.7e-7f);
constexpr double slowCapacitor = static_cast<double>(6.8e-6f);
constexpr double slowReleaseSeconds = static_cast<double>(0.6188f);
constexpr float smootherHz = 15000.0f;
constexpr float sidechainOffHz = 20.0f;
constexpr float detectorLimit = 11.0f;
constexpr double voltageFloor = 1.0e-6;
constexpr float gainReductionDbPerVolt = -7.68f;
constexpr float outputGainExponentPerVolt = -0.384f; // -7.68 dB / 20

/** The attack resistor (ohms) and knee depth d of the attack switch's five ranges. */
struct AttackRange
{
    // Each pair is the value at the start of the range and its change across the range, scaled by
    // the fraction f in setAttack.
    float resistance, resistanceSpan, depth, depthSpan;
};

// Each row ends where the next begins (820 + 1880 = 2700, 0.6 - 0.05 = 0.55), so the knob crosses
// ranges without a jump. setAttack subtracts 0.3 from the depth; the last row ends at 0.31, which
// keeps the knee positive.
constexpr AttackRange attackRanges[5] = {{820.0f, 1880.0f, 0.6f, -0.05f},
                                         {2700.0f, 5500.0f, 0.55f, -0.06f},
                                         {8200.0f, 18800.0f, 0.49f, -0.06f},
                                         {27000.0f, 55000.0f, 0.43f, -0.06f},
                                         {82000.0f, 188000.0f, 0.37f, -0.06f}};

void setThresholdKnee(Clipper& knee, float ceiling, float kneeStart) noexcept
{
    knee.setShape(Clipper::thresholdExcessKnee, ceiling, 0.0f, kneeStart, 0.0f);
}
} // namespace

StepCompressorUnit::StepCompressorUnit() noexcept
{
    setAttack(0.5f);
    setRatio(0.5f);
    setRelease(0.5f);
    setThreshold(0.5f);
    prepare(sampleRate, channels);
    reset();
}

void StepCompressorUnit::prepare(int numChannels, float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    channels = std::clamp(numChannels, 1, 2);
    controlSmoother.sampleRate = sampleRate;
    controlSmoother.setLowpassMatched(smootherHz);
    designSidechainFilters();
    updateSteps();
}

void StepCompressorUnit::reset() noexcept
{
    controlSmoother.clearHistory();
    for (auto& filter : sidechainHighpass)
        filter.clearHistory();
    mainVoltage = slowVoltage = 0.0;
    controlVoltage = 0.0f;
    gainReductionDb.store(0.0f);
}

void StepCompressorUnit::setThreshold(float n) noexcept
{
    controlFeedback = 0.042f;
    // The offset sits in the detector gain's exponent, so raising it lowers the detector. At n = 1
    // it is 0.229, about -38 dB; at n = 0 it is slightly negative, about +1.2 dB.
    thresholdOffset = (12.37f * std::pow(n, 1.1f) - 0.37f) * 0.25454545f * 0.075f;
}

void StepCompressorUnit::setAttack(float n) noexcept
{
    const float p = n * 4.995f;
    // n = 0.5 gives p = 2.4975, row 2 and f = 0.4975, hence 8200 + 18800 * 0.4975 = 17553 ohms.
    // The clamp keeps the index inside the table.
    const int c = std::clamp(static_cast<int>(p), 0, 4);
    const float f = p - static_cast<float>(c);
    const auto& range = attackRanges[c];

    attackResistance = range.resistance + range.resistanceSpan * f;
    const float e = (range.depth + range.depthSpan * f - 0.3f) * 2.0f;
    setThresholdKnee(attackKnee, e, e / 2.0f);
    updateSteps();
}

void StepCompressorUnit::setRatio(float n) noexcept
{
    // The factor is just under 2 so that n = 1 stays in the upper branch; a c of 2 would fall into
    // the else branch and drop the gain back to 7. The branches meet at gain 14 and k = 0.07.
    const float p = n * 1.998f;
    const int c = static_cast<int>(p);
    const float f = p - static_cast<float>(c);
    float k;

    if (c == 1)
    {
        ratioGain = 14.0f + 30.0f * f * f;
        k = 0.07f + 0.12f * f;
    }
    else
    {
        ratioGain = 7.0f + 7.0f * f * f;
        k = 0.0035f * std::pow(20.0f, f);
    }

    setThresholdKnee(ratioKnee, k, 0.6f * k);
}

void StepCompressorUnit::setRelease(float n) noexcept
{
    // Three manual ranges, then auto once p reaches 3, near n = 0.866. n = 0.5 gives p = 1.7325,
    // so 270000 + 290000 * 0.7325 = 482425 ohms.
    const float p = n * 1.155f * 3.0f;
    const int c = static_cast<int>(p);
    const float f = p - static_cast<float>(c);

    switch (c)
    {
        case 1: releaseResistance = 270000.0f + 290000.0f * f; break;
        case 2: releaseResistance = 560000.0f + 640000.0f * f; break;
        case 3: releaseResistance = 750000.0f; break;
        default: releaseResistance = 180000.0f + 90000.0f * f; break;
    }

    const bool nowAuto = n * 1.155f >= 1.0f;

    // Auto mode uses the sum of both capacitors. Splitting the voltage 0.9 to 0.1 keeps that sum
    // equal to the old voltage, so the gain does not jump.
    if (nowAuto && !autoRelease)
    {
        slowVoltage = 0.1 * mainVoltage;
        mainVoltage = 0.9 * mainVoltage;
    }
    else if (!nowAuto && autoRelease)
    {
        // Manual mode follows the main capacitor alone, so it takes over the slow one's share.
        mainVoltage += slowVoltage;
    }

    autoRelease = nowAuto;
    updateSteps();
}

void StepCompressorUnit::setSidechainFrequency(float hz) noexcept
{
    sidechainFrequency = hz;
    designSidechainFilters();
}

void StepCompressorUnit::designSidechainFilters() noexcept
{
    auto& first = sidechainHighpass[0];
    first.sampleRate = sampleRate;

    if (sidechainFrequency > sidechainOffHz)
        first.setHighpass(sidechainFrequency);
    else
        first.setPassThrough();

    sidechainHighpass[1].copyDesignFrom(first);
}

void StepCompressorUnit::updateSteps() noexcept
{
    // Each step is the sample period over a time constant R * C. 17553 ohms with 0.47 uF is 8.25
    // ms, or about 0.00275 per sample at 44100 Hz. Must rerun after any change of rate or
    // resistance.
    const double fs = sampleRate;
    attackStepMain = 1.0 / (fs * attackResistance * mainCapacitor);
    attackStepSlow = 1.0 / (fs * attackResistance * slowCapacitor);
    releaseStepMain = 1.0 / (fs * releaseResistance * mainCapacitor);
    releaseStepSlow = 1.0 / (fs * slowReleaseSeconds);
}

void StepCompressorUnit::process(SampleBlock* outputs, const SampleBlock* inputs,
                                 const SampleBlock* const* detectors) noexcept
{
    const float gi = inputGain.step();
    const float gm = makeUp.step();
    const bool stereo = channels == 2;

    sidechainHighpass[0].processBlockTo(detectorBlocks[0].data, detectors[0]->data);
    if (stereo)
        sidechainHighpass[1].processBlockTo(detectorBlocks[1].data, detectors[1]->data);

    const float* d0 = detectorBlocks[0].data;
    const float* d1 = detectorBlocks[1].data;
    float cv = controlVoltage;

    for (int i = 0; i < blockSize; ++i)
    {
        // cv still holds the previous sample's voltage, which closes the loop: each volt lowers
        // the detector by about 7 dB (20 * 8.3 * 0.042). The input gain is included here because
        // the detectors arrive without it; the make-up gain stays outside the loop.
        const float a =
            8.0f * gi * std::pow(10.0f, -8.3f * (controlFeedback * cv + thresholdOffset));
        float x = std::abs(d0[i] * a);
        // The louder channel drives one shared voltage, so both channels get the same gain and the
        // stereo image holds.
        if (stereo)
            x = std::max(x, std::abs(d1[i] * a));
        const float r = std::min(detectorLimit, ratioGain * ratioKnee.thresholdExcess(x));

        if (autoRelease)
        {
            // Both capacitors charge from the same excess of the target over their sum, but each
            // discharges at its own rate.
            const double q = attackKnee.thresholdExcess(
                static_cast<float>(r - (mainVoltage + slowVoltage)));
            mainVoltage += q * attackStepMain - releaseStepMain * mainVoltage;
            slowVoltage += q * attackStepSlow - releaseStepSlow * slowVoltage;
            cv = static_cast<float>(mainVoltage + slowVoltage);
        }
        else
        {
            const double q = attackKnee.thresholdExcess(static_cast<float>(r - mainVoltage));
            if (q > 0.0)
                slowVoltage *= 0.9;
            mainVoltage += q * attackStepMain - releaseStepMain * mainVoltage;
            cv = static_cast<float>(mainVoltage);
        }

        control.data[i] = cv;
    }

    controlVoltage = cv;
    // The floor stops long silence from decaying the voltages into subnormal numbers.
    mainVoltage = std::max(mainVoltage, voltageFloor);
    slowVoltage = std::max(slowVoltage, voltageFloor);

    controlSmoother.processBlock(control.data);
    // Read before the loop below overwrites the buffer with linear gains. One volt reads as -7.68
    // dB.
    gainReductionDb.store(gainReductionDbPerVolt * control.data[0]);

    const float gain = gi * gm;
    for (int i = 0; i < blockSize; ++i)
        control.data[i] = std::pow(10.0f, outputGainExponentPerVolt * control.data[i]) * gain;

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < blockSize; ++i)
            outputs[c].data[i] = inputs[c].data[i] * control.data[i];
}
