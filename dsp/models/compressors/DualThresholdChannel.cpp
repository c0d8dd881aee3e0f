/*
 * Integrates a small capacitor network sample by sample, lets its main voltage set the gain, then
 * distorts and equalises the result. compress filters the side chain, applies the gain and charges
 * the network with what exceeds the bias. It returns the block's output level, which saturate
 * needs to undo that level around its clipper. Changes of rate, mode or model go through
 * updateVoicing, which redesigns the filters and clippers but keeps the running voltages.
 */
#include "dsp/models/compressors/DualThresholdChannel.h"

#include "dsp/core/BlockOps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr double chargeConductance = 0.00125;
constexpr float gainFloor = 0.001f; // -60 dB
constexpr float sidechainOffBelowHz = 32.0f;

/** The capacitors in circuit in one time-constant mode (0 = not in circuit), the conductances
    that couple the second and third to the main one, and the resistor across the main one. */
struct Network
{
    double mainC, secondC, couplingA, thirdC, couplingB, discharge;
};

// With only the main capacitor in circuit the voltage decays with the time constant mainC /
// discharge: the third row gives 4e-6 / 6.67e-6 = 0.6 s, before the rate factors in
// updateTimeConstants.
constexpr Network networks[DualThresholdChannel::numModes] = {
    {2e-6, 0.0, 0.0, 0.0, 0.0, 1.6143613586465194e-05},
    {2e-6, 0.0, 0.0, 0.0, 0.0, 6.673117346768543e-06},
    {4e-6, 0.0, 0.0, 0.0, 0.0, 6.666666666666667e-06},
    {4e-6, 0.0, 0.0, 0.0, 0.0, 4.5454545454545455e-06},
    {4e-6, 8e-6, 1e-5, 0.0, 0.0, 4.5454545454545455e-06},
    {2e-6, 8e-6, 1e-5, 2e-5, 1e-5, 4.5454545454545455e-06},
};

/** What differs between the two channels of a model: the output shelf (0 dB = pass-through)
    and the drive clipper's ceiling and knee start (symmetric). */
struct ChannelVoicing
{
    float shelfDb, shelfHz, shelfQ, clipCeiling, clipKneeStart;
};

struct ModelVoicing
{
    float highpassHz;
    float drivePeakDb, drivePeakHz, drivePeakQ; // 0 dB = pass-through
    float outputPeakDb, outputPeakHz, outputPeakQ;
    float evenHarmonics, thresholdKneeStart;
    ChannelVoicing channels[2]; // first, second
};

constexpr ModelVoicing voicings[DualThresholdChannel::numModels] = {
    {21.69f, 3.0f, 45.0f, 1.0f, -2.5f, 45.0f, 1.0f, 0.25f, -0.06f,
     {{0.8f, 8000.0f, 1.2f, 1.25f, 0.7f}, {0.8f, 8000.0f, 1.2f, 1.25f, 0.7f}}},
    {21.69f, 1.5f, 70.0f, 1.0f, 0.0f, 45.0f, 1.0f, 0.15f, -0.06f,
     {{-0.8f, 6000.0f, 1.2f, 1.35f, 0.85f}, {-0.8f, 6000.0f, 1.2f, 1.3f, 0.8f}}},
    {45.0f, 0.0f, 45.0f, 1.0f, 1.2f, 1000.0f, 0.6f, 0.35f, -0.07f,
     {{0.0f, 5000.0f, 1.42f, 1.2f, 0.55f}, {1.0f, 5000.0f, 1.42f, 1.15f, 0.6f}}},
};

double stepOf(double fs, double capacitance) noexcept
{
    // A capacitor out of circuit gets a zero step, which avoids dividing by zero and freezes its
    // stored voltage. Its coupling is zero too, so that voltage doesn't reach the main one.
    return capacitance > 0.0 ? 1.0 / (fs * capacitance) : 0.0;
}
} // namespace

DualThresholdChannel::DualThresholdChannel() noexcept
{
    setRate(sampleRate);
    reset();
}

void DualThresholdChannel::setRate(float rate) noexcept
{
    sampleRate = rate;
    for (auto* section : {&outputShelf, &drivePeak, &outputPeak})
        section->sampleRate = rate;
    outputHighpass.sampleRate = rate;
    sidechainHighpass.sampleRate = rate;
    updateVoicing();
    designSidechainHighpass();
}

void DualThresholdChannel::reset() noexcept
{
    gainReductionDb.store(0.0f);
    harmonicsAccumulator = 0.0f;
    harmonicsLevel.store(0.0f);
    for (auto* section : {&outputShelf, &drivePeak, &outputPeak})
        section->clearHistory();
    outputHighpass.clearHistory();
    sidechainHighpass.clearHistory();
    controlVoltage = storeA = storeB = 0.0;
}

void DualThresholdChannel::setTimeConstantMode(int mode) noexcept
{
    timeConstantMode = std::clamp(mode, 0, numModes - 1);
    updateVoicing();
}

void DualThresholdChannel::setModel(int newModel, bool isSecondChannel) noexcept
{
    model = std::clamp(newModel, 0, numModels - 1);
    secondChannel = isSecondChannel;
    updateVoicing();
}

void DualThresholdChannel::setSidechainFrequency(float hz) noexcept
{
    sidechainFrequency = hz;
    designSidechainHighpass();
}

void DualThresholdChannel::designSidechainHighpass() noexcept
{
    // A corner of 30 Hz, the bottom of the Sidechain parameters' range, therefore switches the
    // filter off.
    if (sidechainFrequency < sidechainOffBelowHz)
        sidechainHighpass.setPassThrough();
    else
        sidechainHighpass.setHighpass(sidechainFrequency);
}

void DualThresholdChannel::updateTimeConstants() noexcept
{
    // A raised rate makes the steps smaller and the time constants longer: 0.6 s from the table
    // becomes 0.66 s for model 0, 0.76 s for model 2 and 0.57 s for model 1.
    double fs = static_cast<double>(sampleRate * 1.1f);
    if (model == 2)
        fs *= 1.15;
    else if (model == 1)
        fs /= 1.15;

    const auto& network = networks[timeConstantMode];
    stepMain = stepOf(fs, network.mainC);
    stepA = stepOf(fs, network.secondC);
    stepB = stepOf(fs, network.thirdC);
    couplingA = network.couplingA;
    couplingB = network.couplingB;
    dischargeConductance = network.discharge;
}

void DualThresholdChannel::updateVoicing() noexcept
{
    updateTimeConstants();

    const auto& voicing = voicings[model];
    const auto& own = voicing.channels[secondChannel ? 1 : 0];

    outputHighpass.setHighpass(voicing.highpassHz);
    outputShelf.setHighShelf(own.shelfDb, own.shelfHz, own.shelfQ, own.shelfQ);
    drivePeak.setPeak(voicing.drivePeakDb, voicing.drivePeakHz, voicing.drivePeakQ);
    outputPeak.setPeak(voicing.outputPeakDb, voicing.outputPeakHz, voicing.outputPeakQ);
    driveClipper.setShape(Clipper::quadraticKnee, own.clipCeiling, -own.clipCeiling,
                          own.clipKneeStart, -own.clipKneeStart);
    evenHarmonics = voicing.evenHarmonics;
    thresholdKnee.setShape(Clipper::thresholdExcessKnee, 0.0f, 0.0f, voicing.thresholdKneeStart,
                           0.0f);
}

float DualThresholdChannel::compress(SampleBlock& out, const SampleBlock& in,
                                     const SampleBlock& sideChain) noexcept
{
    const float level = outputLevel.step();
    float a = gainFactor;
    float bias = dcThreshold;
    if (model == 1)
    {
        a *= 1.2f;
        bias *= 0.8f;
    }

    sidechainHighpass.processBlockTo(detector.data, sideChain.data);

    // The network is integrated in double precision, sample by sample.
    double v = controlVoltage, a1 = storeA, a2 = storeB;
    for (int i = 0; i < blockSize; ++i)
    {
        // The gain falls linearly with the voltage left by the previous sample: 0.05 halves it,
        // and from 0.1 upwards the floor holds it at 0.001.
        const float g = std::max(gainFloor, (1.0f - 10.0f * static_cast<float>(v)) * a);
        out.data[i] = level * g * in.data[i];

        // The side chain is scaled by g but not by level, so the output level leaves the
        // compression alone. The voltage itself is subtracted, so a charged network needs a
        // stronger signal to charge further. A sample of 1 with g = 1, thresholdGain 3.5 and bias
        // 0.25 gives 2.1 - 0.25 = 1.85 on an empty network.
        const float excess = std::abs(detector.data[i]) * g * 0.6f * thresholdGain - bias -
                             static_cast<float>(v);
        const double charge = thresholdKnee.thresholdExcess(excess);
        // Keeping the earlier voltages lets all three capacitors step from the same instant; the
        // updated a1 and a2 would mix two time steps.
        const double oldA = a1, oldB = a2;
        a1 += (v - a1) * stepA * couplingA;
        a2 += (v - a2) * stepB * couplingB;
        v += stepMain * (charge * chargeConductance + (oldA - v) * couplingA +
                         (oldB - v) * couplingB - dischargeConductance * v);
    }

    controlVoltage = v;
    storeA = a1;
    storeB = a2;
    gainReductionDb.store(
        static_cast<float>(20.0 * std::log10(std::max<double>(gainFloor, 1.0 - 10.0 * v))));

    outputShelf.processBlock(out.data);
    return level;
}

void DualThresholdChannel::saturate(SampleBlock& io, float x) noexcept
{
    // Dividing by the level compress applied, and restoring it below, keeps the clipping
    // independent of that level. Both x and drive are divisors, so neither may be zero.
    blockScaleInPlace(io.data, drive / x);
    driveClipper.process(io.data, blockSize);
    drivePeak.processBlock(io.data);

    for (int i = 0; i < blockSize; ++i)
    {
        // Squaring a sine of amplitude 1 with a weight of 0.25 gives a constant 0.125 plus 0.125
        // at twice the frequency. The output high-pass below removes the constant.
        harmonics.data[i] = evenHarmonics * io.data[i] * io.data[i];
        io.data[i] += harmonics.data[i];
    }

    blockScaleInPlace(io.data, x / drive);
    outputHighpass.processBlock(io.data);
    outputPeak.processBlock(io.data);

    const float decay = sampleRate <= 48000.0f ? 0.994f : 0.997f;
    // This is a running sum: with 0.994 a steady peak p settles at 0.8 x 0.994 / 0.006, about
    // 132.5 p. The cut to exactly zero lets the meter recognise silence.
    harmonicsAccumulator = (blockPeak(harmonics.data) * 0.8f + harmonicsAccumulator) * decay;
    if (harmonicsAccumulator < 1.0e-8f)
        harmonicsAccumulator = 0.0f;
    harmonicsLevel.store(harmonicsAccumulator);
}
