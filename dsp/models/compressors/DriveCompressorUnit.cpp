/*
 * Runs audio through a feedback compressor and then a saturating output stage, block by block.
 * process steps the input gain, filters the detector's source through the low shelves and hands
 * both to runDetector, which takes each sample's gain from the charge left by the sample before.
 * Both channels share that one charge and so get the same gain. The output gain and output stages
 * come afterwards and don't feed back into the detector. Ratio, revision, rate and pot positions
 * meet in updateCoefficients, which also redesigns the output stage.
 */
#include "dsp/models/compressors/DriveCompressorUnit.h"

#include "dsp/core/BlockOps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;

struct RatioRow
{
    float detectorOffset;
    float detectorScale; // 1, then 10^(6/20), 10^(10/20), 10^(14/20), 10^(21/20)
    float timingCapacitorFarad;
};

constexpr RatioRow ratioRows[DriveCompressorUnit::numRatios] = {
    {-0.32f, 1.0f, 2.2e-7f},       {-0.38f, 1.9952624f, 2.2e-7f},  {-0.41f, 3.1622777f, 2.2e-7f},
    {-0.48f, 5.0118723f, 2.2e-7f}, {-0.53f, 11.220183f, 1.65e-7f},
};

// Series resistance of the attack network by revision, ohms.
constexpr float attackSeriesOhms[DriveCompressorUnit::numRevisions] = {1680.0f, 680.0f, 280.0f};

constexpr float attackPotOhms = 25000.0f;
constexpr float attackShuntOhms = 470.0f;
constexpr float releasePotOhms = 5000000.0f;
constexpr float releaseShuntOhms = 270000.0f;
constexpr float detectorShelfHz = 90.0f;
constexpr float twoPiTimes4500 = 28274.334f;
constexpr float twoPiTimes1500 = 9424.778f;
constexpr float pi = 3.1415927f;

/** A logarithmic pot's resistance at position (0..1): 1 % to 99 % of its full value. */
float logPotOhms(float position, float fullOhms) noexcept
{
    // At 0.5 the power is 5.477, so the fraction is 4.477 / 29 x 0.98 + 0.01 = 0.161, about 4033
    // ohms of the 25000 ohm attack pot.
    return ((std::pow(30.0f, position) - 1.0f) / 29.0f * 0.98f + 0.01f) * fullOhms;
}

/** The pot in series with the parallel of its remainder and a shunt resistor. */
float networkOhms(float potOhms, float fullOhms, float shuntOhms) noexcept
{
    const float rest = fullOhms - potOhms;
    return potOhms + rest * shuntOhms / (rest + shuntOhms);
}

const RatioRow& ratioRow(int index) noexcept
{
    return ratioRows[index >= 1 && index <= 4 ? index : 0];
}

/** A shelf corner prewarped from w (rad/s) at the rate fs: tan(w / fs) fs / pi. */
float prewarpedHz(float w, float fs) noexcept
{
    // The tangent stays finite and positive only while w / fs is below pi / 2, so the larger of
    // the two constants needs a rate above 18000 Hz.
    return std::tan(w / fs) * fs / pi;
}
} // namespace

DriveCompressorUnit::DriveCompressorUnit() noexcept
{
    prepare(1, 44100.0f);
}

void DriveCompressorUnit::prepare(int numChannels, float rate) noexcept
{
    channels = std::clamp(numChannels, 1, 2);
    sampleRate = rate;
    // The stages take the new rate before updateCoefficients redesigns their filters, and both
    // updates below read sampleRate, so it is stored first.
    for (auto& stage : stages)
        stage.setSampleRate(rate);
    updateCoefficients();
    updateDetectorShelf();
}

void DriveCompressorUnit::reset() noexcept
{
    for (auto& shelf : detectorShelf)
        shelf.clearHistory();
    for (auto& stage : stages)
        stage.reset();
    for (auto& reading : harmonics)
        reading.store(0.0f);
    detectorState = 0.0;
}

void DriveCompressorUnit::setAttackPosition(float position) noexcept
{
    attackPosition = position;
    updateCoefficients();
}

void DriveCompressorUnit::setReleasePosition(float position) noexcept
{
    releasePosition = position;
    updateCoefficients();
}

void DriveCompressorUnit::setRatio(int index) noexcept
{
    ratioIndex = index;
    updateCoefficients();
}

void DriveCompressorUnit::setRevision(int newRevision) noexcept
{
    revision = newRevision >= 0 && newRevision < numRevisions ? newRevision : 1;
    updateCoefficients();
}

void DriveCompressorUnit::setLfSensDb(float dB) noexcept
{
    lfSensDb = dB;
    updateDetectorShelf();
}

void DriveCompressorUnit::setHarmonicsGain(float gain) noexcept
{
    for (auto& stage : stages)
    {
        stage.gainBase = gain;
        stage.gainTarget = gain * stage.gainFactor1 * stage.gainFactor2;
    }
}

void DriveCompressorUnit::updateCoefficients() noexcept
{
    const auto& row = ratioRow(ratioIndex);
    detectorOffset = row.detectorOffset;
    detectorScale = row.detectorScale;

    const float attackOhms =
        networkOhms(logPotOhms(attackPosition, attackPotOhms), attackPotOhms, attackShuntOhms) +
        attackSeriesOhms[revision];
    const float releaseOhms =
        networkOhms(logPotOhms(releasePosition, releasePotOhms), releasePotOhms, releaseShuntOhms);

    // The products in single precision, the reciprocals in double.
    attackCoefficient =
        1.0 / static_cast<double>(row.timingCapacitorFarad * sampleRate * attackOhms);
    // With 2.2e-7 F, 44100 Hz, revision 1 and both pots at 0.5, the attack path is about 5172 ohms
    // and gives 0.0199 per sample; the release path, about 1.06 megohms, gives 0.000097.
    releaseCoefficient =
        1.0 / static_cast<double>(row.timingCapacitorFarad * sampleRate * releaseOhms);

    updateOutputStage();
}

void DriveCompressorUnit::updateOutputStage() noexcept
{
    // The stage's postFilter filters the harmonics, its outputFilter the result.
    auto& stage = stages[0];
    const float fs = sampleRate;

    switch (revision)
    {
        case 0:
            stage.setVoicing(1);
            stage.postFilter.setHighpass(35.0f);
            stage.preFilter.setLowShelf(46.0f, 1.6f);
            stage.outputFilter.setHighShelf(prewarpedHz(twoPiTimes4500, fs), 0.6f);
            stage.drive = 3.0f;
            break;

        case 2:
            stage.setVoicing(1);
            stage.postFilter.setHighpass(9.23f);
            stage.preFilter.setLowpass(20000.0f);
            stage.outputFilter.setHighShelf(prewarpedHz(twoPiTimes1500, fs), 1.23f);
            stage.drive = 1.0f;
            break;

        default:
            stage.setVoicing(0);
            stage.setPolynomial(0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
            stage.postFilter.setHighpass(9.23f);
            stage.preFilter.setHighpass(9.23f);
            stage.outputFilter.setLowpassMatched(17000.0f);
            stage.drive = 0.7f;
            break;
    }

    // Comes after the switch so that the second channel receives the finished settings, whichever
    // case ran.
    stages[1].copySettings(stage);
}

void DriveCompressorUnit::updateDetectorShelf() noexcept
{
    detectorShelf[0].sampleRate = sampleRate;
    // The decibels enter negated: 6 passes 10^(-0.3) = 0.501 to the shelf, and 0 passes 1.
    detectorShelf[0].setLowShelf(detectorShelfHz, std::pow(10.0f, -lfSensDb / 20.0f));
    detectorShelf[1].copyDesignFrom(detectorShelf[0]);
}

void DriveCompressorUnit::process(SampleBlock* outputs, const SampleBlock* inputs,
                                  int sideChain) noexcept
{
    const float gIn = inputGain.step();

    // Side-chain blocks follow the audio blocks. With two channels, sideChain 0 picks blocks 0 and
    // 1, 1 picks block 2 for both detectors, and 2 picks blocks 2 and 3.
    const float* detectorInput = inputs[sideChain != 0 ? channels : 0].data;
    if (channels == 2)
        FirstOrderSection::processTwoBlocksTo(detectorShelf[0], detected[0].data, detectorInput,
                                              detectorShelf[1], detected[1].data,
                                              inputs[sideChain + 1].data);
    else
        detectorShelf[0].processBlockTo(detected[0].data, detectorInput);

    runDetector(outputs, inputs, detected, gIn);

    // Applied after the detector loop, this leaves the gain reduction alone, but the output stage
    // receives the signal already scaled by it.
    const float gOut = outputGain.step();
    for (int c = 0; c < channels; ++c)
        blockScaleInPlace(outputs[c].data, gOut);

    // Each stage leaves its side signal in its own scratch block.
    if (channels == 2)
        SaturationStage::processTwo(stages[0], outputs[0], stages[1], outputs[1], scratch);
    else
        stages[0].process(outputs[0], scratch);

    const float fs = sampleRate;
    for (int c = 0; c < channels; ++c)
    {
        const float peak = blockPeak(scratch[c].data);
        harmonics[c].update([peak, fs](float level)
                            { return SaturationStage::measuredLevel(level, peak, fs); });
    }
}

void DriveCompressorUnit::runDetector(SampleBlock* outputs, const SampleBlock* inputs,
                                      const SampleBlock* detectors, float gIn) noexcept
{
    double s = detectorState;
    float k = 1.0f;

    for (int i = 0; i < blockSize; ++i)
    {
        const float charge = static_cast<float>(s);
        // Using the charge from before this sample lets the loop run without solving for its own
        // output. A charge of 0.1 gives 1 / (1 + 100 x 0.01) = 0.5. A negative charge is held at
        // gain 1, because squaring would turn it into reduction.
        k = s <= 0.0 ? 1.0f : 1.0f / (1.0f + 100.0f * charge * charge);
        const float g = k * gIn;

        for (int c = 0; c < channels; ++c)
            outputs[c].data[i] = inputs[c].data[i] * g;

        const float e =
            channels == 2
                ? (std::abs(detectors[0].data[i] * g) + std::abs(detectors[1].data[i] * g)) * 0.5f
                : std::abs(detectors[0].data[i] * g);
        // The negative offset acts as the threshold. A level of 0.6 gives 0.28 in the first ratio
        // row and (0.6 - 0.53) x 11.22 = 0.785 in the last, so the last row starts later but
        // charges harder.
        const double v = static_cast<double>((e + detectorOffset) * detectorScale);

        // The release drains the charge in both branches, so even a steady target above zero is
        // approached only to slightly below v.
        if (v > s)
            s += (v - s) * attackCoefficient - releaseCoefficient * s;
        else
            s -= releaseCoefficient * s;
    }

    detectorState = s;

    // The step is taken once per block, and blocks follow each other faster at higher rates, so it
    // is halved above 48 kHz. The reading follows k, which excludes the input gain.
    const float follow = sampleRate <= 48000.0f ? 0.02f : 0.01f;
    gainReduction.update([k, follow](float r) { return r + (k - r) * follow; });
}

float DriveCompressorUnit::takeGainReduction() noexcept
{
    return gainReduction.update([](float r) { return r + (1.0f - r) * 0.04f; });
}

float DriveCompressorUnit::takeHarmonicsLevel() noexcept
{
    // A one-channel unit's second reading stays 0, so both can be read whatever the count.
    float level = 0.0f;
    for (auto& reading : harmonics)
        level = std::max(
            level, SaturationStage::decayedLevel(reading.update(SaturationStage::decayedLevel)));
    return level;
}
