/*
 * Models an optical levelling amplifier block by block. process filters and rectifies the detector
 * input, runCell feeds it through the divider that the cell voltage sets and moves that voltage
 * sample by sample, and the resulting gains, with an emphasis that follows the cell, shape the
 * outputs. saturate is a separate stage that borrows the emphasis buffer, so it must not run in
 * the middle of process. prepare reruns the design setters for a new rate.
 */
#include "dsp/models/compressors/LevelerUnit.h"

#include "dsp/core/BlockOps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr float seriesOhms = 68000.0f;
constexpr float limitShuntOhms = 2700.0f;
constexpr double fastZoneVolts = 0.57, slowZoneVolts = 0.47;
constexpr double cellVoltageFloor = 1.0e-6;
constexpr float harmonicsFloor = 1.0e-8f;

struct ModelVoicing
{
    float emphasisAmount;
    float preEqDb, preEqHz, preEqQ; // a pass-through when preEqDb is 0
    float postEqDb, postEqHz, postEqQ;
    float attackSeconds;
    float harmonicsDrive;
};

constexpr ModelVoicing voicings[2] = {
    {-0.55f, 2.5f, 65.0f, 0.7f, -3.2f, 63.0f, 0.6f, 0.12f, 1.1f},
    {0.75f, 0.0f, 0.0f, 0.0f, 0.6f, 60.0f, 0.5f, 0.06f, 0.6f},
};

constexpr double ln10 = 2.302585092994046;
constexpr float ln1000 = 6.9077554f;

/** 1 - 10^(-2 / samples): a one-pole coefficient that falls 40 dB in that many samples. */
double fallCoefficient(double samples) noexcept
{
    return -std::expm1(-2.0 * ln10 / samples);
}

/** The release coefficient between the fast and the slow zone: a fall of 40 dB in
    10^((0.57 - v) x 10) seconds, 1 - e^-z for z = 2 ln 10 / (that many samples), where
    zoneRate is 2 ln 10 over the rate. z is below zoneRate here, so at audio rates the series
    of 1 - e^-z to z^4 is exact to double rounding (its error is below z^5 / 120). */
double middleZoneRelease(double v, double zoneRate) noexcept
{
    const double z = zoneRate * std::exp(ln10 * 10.0 * (v - fastZoneVolts));
    if (z > 1.0e-3)
        return -std::expm1(-z);
    return z * (1.0 - z * (0.5 - z * (1.0 / 6.0 - z * (1.0 / 24.0))));
}

/** The cell's resistance in ohms for the excess x of its voltage over the knee:
    1000 x 1000^((1 - x)^1.5) below 1, 1000 x 1000^(-(x - 1)^1.5) from 1 on. */
float cellOhms(float x) noexcept
{
    // For x = 0.5, y is 0.354 and the result about 11500 ohms; at x = 1 both branches give 1000
    // ohms, so the curve has no jump.
    const float d = std::abs(1.0f - x);
    const float y = d * std::sqrt(d);
    return 1000.0f * std::exp(x < 1.0f ? ln1000 * y : -ln1000 * y);
}

/** cellOhms(0): the cell below its knee, where the loop spends much of its time. */
const float ohmsBelowKnee = cellOhms(0.0f);

constexpr float kneeCeiling = 0.35f, kneeStart = 0.25f;
// With the dark cell's 1 megohm and 68000 ohms in series, 1.068 x 1000000 / 1068000 brings the
// compressing divider to unity gain.
constexpr float compressScale = 1.068f, limitScale = 1.086f;

/** The compressing divider's gain over the cell voltage, from the knee's start to an excess
    of 0.9: pieces of 1/80 V, one boundary at the knee's end. It follows the exact gain to
    6e-8 of it (the float path through cellOhms to 6.5e-7), and takes the cell's recursion
    through one table row instead of a square root, an exponential and a division. */
PiecewiseCurve<double, 80> fitCompressingGain() noexcept
{
    // Shaped like each unit's cellKnee; if the two shapes differ, the gain jumps where runCell
    // switches between the table and cellOhms.
    Clipper knee;
    knee.setShape(Clipper::thresholdExcessKnee, kneeCeiling, -kneeCeiling, kneeStart, -kneeStart);
    const double kneeEnd = knee.upperKneeEnd, curvature = knee.lowerCurve[0];
    const double ceiling = kneeCeiling, start = kneeStart;

    PiecewiseCurve<double, 80> curve;
    curve.fit(start, 1.0 + start,
              [=](double v)
              {
                  const double x =
                      v > kneeEnd ? v - ceiling : curvature * (v - start) * (v - start);
                  // The fit ends at 1.25 V, an excess of 0.9, so 1 - x stays positive and the
                  // lower branch of cellOhms is enough.
                  const double y = std::pow(1.0 - x, 1.5);
                  const double r = 1000.0 * std::exp(std::log(1000.0) * y);
                  return (double)compressScale * r / (r + seriesOhms);
              });
    return curve;
}

const PiecewiseCurve<double, 80> compressingGain = fitCompressingGain();
} // namespace

LevelerUnit::LevelerUnit() noexcept
{
    cellKnee.setShape(Clipper::thresholdExcessKnee, kneeCeiling, -kneeCeiling, kneeStart,
                      -kneeStart);
    prepare(2, 44100.0f);
    reset();
}

void LevelerUnit::prepare(int numChannels, float rate) noexcept
{
    channels = std::clamp(numChannels, 1, 2);
    sampleRate = rate;

    for (auto* section :
         {&detectorFilter[0], &detectorFilter[1], &preEq, &postEq, &harmonicsLowpass})
        section->sampleRate = rate;
    for (auto* section : {&emphasisFilter[0], &emphasisFilter[1], &harmonicsHighpass})
        section->sampleRate = rate;

    harmonicsLowpass.setLowpass(5000.0f, 1.42f);
    setSidechain(sidechainAmount);
    // Reaches further than the equalisers: through setTimeConstantModifier it also redesigns the
    // high-pass filters and refits the releases for the new rate.
    setModel(model);
}

void LevelerUnit::reset() noexcept
{
    for (auto* section :
         {&detectorFilter[0], &detectorFilter[1], &preEq, &postEq, &harmonicsLowpass})
        section->clearHistory();
    for (auto* section : {&emphasisFilter[0], &emphasisFilter[1], &harmonicsHighpass})
        section->clearHistory();

    gainReductionState = 0.0f;
    gainReductionShown.store(0.0f);
    harmonicsLevel.store(0.0f);
    cellVoltage = 0.0;
}

void LevelerUnit::setGainPosition(float n) noexcept
{
    // The two laws meet at 0.1, where 7.07 x 0.1 = 0.707 and 10^(-3 / 20) = 0.708; the top of the
    // travel is +22.2 dB.
    gain.setValue(n < 0.1f ? 7.07f * n : std::pow(10.0f, (28.0f * n - 5.8f) / 20.0f));
}

void LevelerUnit::setReductionPosition(float n) noexcept
{
    reductionDrive.setValue(std::pow(10.0f, 34.0f * n / 20.0f));
    reductionPosition = n;
}

void LevelerUnit::setSidechain(float w) noexcept
{
    sidechainAmount = w;
    const float a = 1.0f - w;
    // At w = 1 this is a 1 dB cut at 360 Hz; at w = 0 it is a 19 dB cut at 60 Hz, with 4 dB of
    // gain added after it. The copy comes last so that both channels share the result.
    detectorFilter[0].setPeak(-18.0f * a - 1.0f, 60.0f * std::pow(6.0f, 1.0f - a),
                              0.5f - 0.15f * a);
    detectorFilter[0].applyGainDb(4.0f * a);
    detectorFilter[1].copyDesignFrom(detectorFilter[0]);
}

void LevelerUnit::setModel(int newModel) noexcept
{
    model = newModel == 1 ? 1 : 0;
    const auto& voicing = voicings[model];

    emphasisAmount = voicing.emphasisAmount;
    if (voicing.preEqDb == 0.0f)
        preEq.setPassThrough();
    else
        preEq.setPeak(voicing.preEqDb, voicing.preEqHz, voicing.preEqQ);
    postEq.setPeak(voicing.postEqDb, voicing.postEqHz, voicing.postEqQ);
    attackSeconds = voicing.attackSeconds;
    harmonicsDrive = voicing.harmonicsDrive;

    harmonicsClipper.setShape(Clipper::quadraticKnee, 16.0f, -12.0f, 0.0f, 0.0f);
    setTimeConstantModifier(timeConstantModifier);
}

void LevelerUnit::setTimeConstantModifier(float modifier) noexcept
{
    timeConstantModifier = modifier;
    // Neither corner depends on the modifier; prepare relies on this function, by way of setModel,
    // to redesign them for its rate.
    harmonicsHighpass.setHighpass(16.0f);
    emphasisFilter[0].setHighpass(2500.0f);
    emphasisFilter[1].copyDesignFrom(emphasisFilter[0]);
    updateTimeConstants();
}

void LevelerUnit::updateTimeConstants() noexcept
{
    const double fs = sampleRate;
    const double m = timeConstantModifier;
    // A larger modifier shortens the attack but lengthens the fast and slow releases: at 2, a 0.12
    // s attack becomes 0.06 s and the fast release 2 s. It must be above zero.
    attackCoefficient = fallCoefficient(fs * (double)(attackSeconds / timeConstantModifier));
    fastRelease = fallCoefficient(fs * m);
    slowRelease = fallCoefficient(fs * 10.0 * m);
    const double zoneRate = 2.0 * ln10 / fs;
    middleZoneReleases.fit(slowZoneVolts, fastZoneVolts,
                           [zoneRate](double v) { return middleZoneRelease(v, zoneRate); });

    // The meter steps once per block, counted as 1/32 of the sample rate: at 44100 Hz, 1378 steps
    // a second of 0.029 dB make a fall of 40 dB a second.
    const float blockRate = sampleRate * 0.03125f;
    meterFall = 40.0f / blockRate;
    meterRise = (float)fallCoefficient(1.5 * (double)blockRate);
}

void LevelerUnit::saturate(SampleBlock& io) noexcept
{
    preEq.processBlock(io.data);

    float* s = startHarmonics(io);
    harmonicsLowpass.processBlock(s);
    harmonicsClipper.processQuadratic(s, blockSize);
    harmonicsHighpass.processBlock(s);

    finishHarmonics(io);
    postEq.processBlock(io.data);
}

// The passes interleave, and each unit keeps its residue in its own emphasis buffer, so first and
// second must be different units. A change to the order of steps in saturate has to be mirrored
// here.
void LevelerUnit::saturateTwo(LevelerUnit& first, SampleBlock& firstIo, LevelerUnit& second,
                              SampleBlock& secondIo) noexcept
{
    float* a = firstIo.data;
    float* b = secondIo.data;
    BiquadSection::processTwoBlocksTo(first.preEq, a, a, second.preEq, b, b);

    float* s = first.startHarmonics(firstIo);
    float* t = second.startHarmonics(secondIo);
    BiquadSection::processTwoBlocksTo(first.harmonicsLowpass, s, s, second.harmonicsLowpass, t, t);
    first.harmonicsClipper.processQuadratic(s, blockSize);
    second.harmonicsClipper.processQuadratic(t, blockSize);
    FirstOrderSection::processTwoBlocksTo(first.harmonicsHighpass, s, s, second.harmonicsHighpass,
                                          t, t);

    first.finishHarmonics(firstIo);
    second.finishHarmonics(secondIo);
    BiquadSection::processTwoBlocksTo(first.postEq, a, a, second.postEq, b, b);
}

float* LevelerUnit::startHarmonics(const SampleBlock& io) noexcept
{
    float* s = emphasis.data; // scratch until process uses it
    blockScale(s, io.data, harmonicsGain * harmonicsDrive);
    return s;
}

void LevelerUnit::finishHarmonics(SampleBlock& io) noexcept
{
    const float* s = emphasis.data;
    blockAddInPlace(io.data, s);

    const float peak = blockPeak(s);
    const float fall = sampleRate <= 48000.0f ? 0.995f : 0.9978f;
    harmonicsLevel.update(
        [peak, fall](float level)
        {
            // Half of each block's peak adds to the decaying level, so at a fall of 0.995 a steady
            // peak of 1 builds up towards 99.5 if nothing queries it. The floor ends the decay in
            // a true zero.
            const float next = (peak * 0.5f + level) * fall;
            return next < harmonicsFloor ? 0.0f : next;
        });
}

void LevelerUnit::process(SampleBlock* outputs, const SampleBlock* inputs, int sideChain) noexcept
{
    const float d = reductionDrive.step();
    const float g = gain.step();

    // With two channels, sideChain 0 reads inputs 0 and 1, 1 reads input 2 twice, and 2 reads
    // inputs 2 and 3.
    const float* detectorInput = inputs[sideChain != 0 ? channels : 0].data;
    if (channels == 2)
    {
        BiquadSection::processTwoBlocksTo(detectorFilter[0], detector.data, detectorInput,
                                          detectorFilter[1], secondDetector.data,
                                          inputs[sideChain + 1].data);
        // One detector serves both channels, following the louder at each sample, so both get the
        // same gain reduction.
        for (int i = 0; i < blockSize; ++i)
            detector.data[i] =
                std::max(std::abs(detector.data[i]), std::abs(secondDetector.data[i]));
    }
    else
    {
        detectorFilter[0].processBlockTo(detector.data, detectorInput);
        blockAbsInPlace(detector.data);
    }

    blockScaleInPlace(detector.data, d);
    runCell(detector.data);
    updateGainReduction();

    // Below the knee the excess is 0 and the highs pass unchanged; as the cell conducts, model 0
    // (-0.55) takes highs away and model 1 (0.75) adds them.
    blockScaleInPlace(cellExcess.data, emphasisAmount);
    SampleBlock* emphases[2] = {&emphasis, &secondDetector}; // the detector is spent
    if (channels == 2)
        FirstOrderSection::processTwoBlocksTo(emphasisFilter[0], emphasis.data, inputs[0].data,
                                              emphasisFilter[1], secondDetector.data,
                                              inputs[1].data);
    else
        emphasisFilter[0].processBlockTo(emphasis.data, inputs[0].data);

    // The filters have read all they need from the inputs by now, so outputs[c] may be the same
    // block as inputs[c].
    for (int c = 0; c < channels; ++c)
    {
        const float* e = emphases[c]->data;
        for (int i = 0; i < blockSize; ++i)
            outputs[c].data[i] =
                (inputs[c].data[i] + e[i] * cellExcess.data[i]) * dividerGains.data[i] * g;
    }
}

void LevelerUnit::runCell(const float* drivenLevel) noexcept
{
    const bool limiting = limitMode != 0;
    const float outputScale = limiting ? limitScale : compressScale;
    const float limitOhms = (1.0f - 0.7f * reductionPosition) * limitShuntOhms;
    double v = cellVoltage;

    for (int i = 0; i < blockSize; ++i)
    {
        // The divider of the cell's resistance for the voltage at the previous sample, and
        // the detector's input through it (compressing, the output's divider): drive x through.
        double drive = drivenLevel[i], through;
        if (!limiting && compressingGain.covers(v))
        {
            through = compressingGain(v);
            dividerGains.data[i] = static_cast<float>(through);
        }
        else
        {
            const float x = cellKnee.thresholdExcess(static_cast<float>(v));
            const float r = x == 0.0f ? ohmsBelowKnee : cellOhms(x);
            const float dividerGain = outputScale * r / (r + seriesOhms);
            dividerGains.data[i] = dividerGain;
            // When limiting, the detector taps more than the cell alone: at r = 1000 and full peak
            // reduction it sees 1.068 x 1810 / 71700 = 0.027 of its input while the output divider
            // passes 0.016, so it drives the cell harder.
            const float q =
                limiting ? compressScale * (r + limitOhms) / (r + limitShuntOhms + seriesOhms)
                         : dividerGain;
            drive = static_cast<double>(q * drivenLevel[i]);
            through = 1.0;
        }

        double c = attackCoefficient;
        // A level below the cell voltage releases, anything else attacks. At a modifier of 1, a 40
        // dB release takes 1 s above 0.57 V, 3.2 s at 0.52 V and 10 s below 0.47 V.
        if (drive * through < v)
        {
            if (v > fastZoneVolts)
                c = fastRelease;
            else if (v > slowZoneVolts)
                c = middleZoneReleases(v);
            else
                c = slowRelease;
        }
        // v + c (drive x through - v), with every factor but the divider's off its chain.
        v = v * (1.0 - c) + (c * drive) * through;
        cellExcess.data[i] = cellKnee.thresholdExcess(static_cast<float>(v));
    }

    // In silence v only shrinks by a factor each sample; the floor keeps it from sinking into
    // denormals over long pauses.
    cellVoltage = std::max(v, cellVoltageFloor);
}

void LevelerUnit::updateGainReduction() noexcept
{
    const float target = 20.0f * std::log10(dividerGains.data[0]);

    // Growing reduction moves at a fixed dB rate and stops at the target; recovery covers a
    // fraction of the remaining distance each block, 99 % of it in 1.5 s.
    if (gainReductionState > target)
        gainReductionState = std::max(target, gainReductionState - meterFall);
    else
        gainReductionState += (target - gainReductionState) * meterRise;

    gainReductionShown.store(gainReductionState);
}

float LevelerUnit::takeGainReductionDb() noexcept
{
    // A stored -10 returns -10 and leaves -9.6, until the next block stores gainReductionState
    // again, which the query doesn't touch.
    return gainReductionShown.update([](float shown) { return shown * 0.96f; });
}

float LevelerUnit::takeHarmonicsLevel() noexcept
{
    const auto fall = [](float level) { return level * 0.98f; };
    // update returns the level before the fall, so the fall is applied again to return what is now
    // stored: 1 gives 0.98.
    return fall(harmonicsLevel.update(fall));
}
