/*
 * Turns switch positions into filter designs computed from component tables, then runs each
 * channel through them and adds a filtered square of the signal. takeParameter parks new values in
 * controls; process or prepare collects them through applyControls, which updates switches and
 * gain targets before it calls the update methods that depend on them. Those methods design
 * channel 0 and copy the design to channel 1, so the channels share settings but keep separate
 * histories. The designs depend on the sample rate, so prepare sets it first.
 */
#include "dsp/models/equalisers/SwitchedEQ.h"

#include "dsp/core/BlockOps.h"
#include "dsp/filters/Upsampling.h"
#include "dsp/models/common/PreparedSampleRate.h"
#include "dsp/models/common/SectionPairs.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace sectionpairs;
using PD = ParameterDescriptor;
constexpr int blockSize = SampleBlock::numSamples;

// Switched component values, indexed by switch position.
constexpr double lowCapacitors[3] = {1.17e-7, 7.8e-8, 4.7e-8};
// Mirrors lowRb: positions p and 10 - p swap the two resistances. In updateLowBand the constant
// terms set the gain at zero frequency: about 0.079 (-22 dB) at position 0 and 12.6 (+22 dB) at
// position 10. Position 5, with 1e6 in both tables, gives 0.9998, so the low band needs no flat
// case.
constexpr double lowRa[11] = {6490, 14700, 24300, 37400, 68100, 1e6, 1e6, 1e6, 1e6, 1e6, 1e6};
constexpr double lowRb[11] = {1e6, 1e6, 1e6, 1e6, 1e6, 1e6, 68100, 37400, 24300, 14700, 6490};
constexpr double midRf[11] = {90909, 63758, 45346, 32000, 23000, 16200,
                              11500, 8060,  5620,  3830,  2870};
constexpr double midRq[3] = {820, 2200, 1e6};
// Symmetric about position 5, because updateMidBand decides between cut and boost. The 0 must not
// reach its formulas: it would cancel the numerator's middle term and turn the flat setting into a
// notch.
constexpr double midRg[11] = {2210, 3010, 4640, 7500, 17800, 0, 17800, 7500, 4640, 3010, 2210};
// Each entry is 25700 times the highC entry at the same position, so the two tables must change
// together.
constexpr double highT[3] = {1.2079e-4, 8.4809995e-5, 6.0395e-5};
constexpr double highC[3] = {4.7e-9, 3.3e-9, 2.35e-9};
constexpr double highCutR1[5] = {0, 750, 1180, 1540, 2010};
constexpr double highCutR3[5] = {2570, 1820, 1390, 1030, 560};
constexpr double highBoostRp[5] = {560, 1030, 1390, 1820, 2570}; // positions 6..10
constexpr double highBoostRq[5] = {2010, 1540, 1180, 750, 0};
constexpr double hpfRx[4] = {0, 4620, 3020, 2400};
constexpr double hpfRy[4] = {0, 18400, 11600, 9200};
constexpr double hpfTau[4] = {0, 0.003999, 0.00258, 0.002021};
constexpr double lpfR[5] = {6160, 4360, 3160, 2480, 680};
constexpr double highLoad = 2570.0;

/** (numS s + num0) / (denS s + den0) matched at rate into section. */
void setFirstOrderInBiquad(BiquadSection& section, float rate, double numS, double num0,
                           double denS, double den0) noexcept
{
    // highSection is a biquad, but some of its positions need a first-order response. Transferring
    // a temporary design lets processChannel run the same biquad at each position.
    FirstOrderSection design;
    design.sampleRate = rate;
    design.setAnalogMatched(numS, num0, denS, den0);
    takeFirstOrder(section, design);
}

} // namespace

const ParameterDescriptor SwitchedEQ::parameterTable[numParameters] = {
    {PD::integer, 0.0f, 2.0f, 0, "High Freq", nullptr},
    {PD::integer, 0.0f, 10.0f, 0, "High Gain", nullptr},
    {PD::integer, 0.0f, 10.0f, 0, "Mid Freq", nullptr},
    {PD::integer, 0.0f, 10.0f, 0, "Mid Gain", nullptr},
    {PD::integer, 0.0f, 2.0f, 0, "Mid Q", nullptr},
    {PD::integer, 0.0f, 2.0f, 0, "Low Freq", nullptr},
    {PD::integer, 0.0f, 10.0f, 0, "Low Gain", nullptr},
    {PD::integer, 0.0f, 3.0f, 0, "HPF", nullptr},
    {PD::integer, 0.0f, 4.0f, 0, "LPF", nullptr},
    {PD::linear, -10.0f, 10.0f, 0, "In Gain", "dB"},
    {PD::linear, -10.0f, 10.0f, 0, "Out Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Oversampling", nullptr},
};

SwitchedEQ::SwitchedEQ()
    : TableModel(parameterTable, numParameters, effectKind, {oversampling, 3})
{
    for (auto& oversampler : oversamplers)
        oversampler.factor = 2;

    prepare(2, 2, 44100.0f);
    reset();
}

void SwitchedEQ::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        for (auto* sections :
             {lowSection, midSection, highSection, hpfSection, lpfSection, saturationLowpass})
            sections[c].clearHistory();
        for (auto* sections : {inputStage, hpfFirstOrder, lpfFirstOrder, harmonicHighpass})
            sections[c].clearHistory();
        oversamplers[c].reset();
    }
}

void SwitchedEQ::prepare(int numInputs, int numOutputs, float newSampleRate)
{
    channels.set(numInputs, numOutputs);

    sampleRate = preparedSampleRate(newSampleRate, sampleRate);

    for (auto* sections : {lowSection, midSection, highSection, hpfSection, lpfSection})
        sections[0].sampleRate = sampleRate;
    for (auto* sections : {inputStage, hpfFirstOrder, lpfFirstOrder, harmonicHighpass})
        sections[0].sampleRate = sampleRate;

    // unity at low frequencies, about -2.2 dB above 13 kHz
    inputStage[0].setAnalogMatched(1.21393105e-5, 1.0, 1.5580206e-5, 1.0);
    copyToSecond(inputStage);
    // Squaring a signal adds a constant offset; this filter removes it from the harmonic path
    // before the mix.
    harmonicHighpass[0].setHighpass(30.0f);
    copyToSecond(harmonicHighpass);

    // Values handed over before the first block are applied here; no audio runs meanwhile.
    applyControls(controls.takeChanged());
    // applyControls redesigns just the bands whose controls changed, but a new sample rate affects
    // them all, so each is computed again here.
    updateLowBand();
    updateMidBand();
    updateHighBand();
    updateHighpass();
    updateLowpass();
    updateSaturationLowpass();
}

void SwitchedEQ::takeParameter(int index, float value, float) noexcept
{
    controls.store(index, value);
}

void SwitchedEQ::applyControls(uint32_t changed) noexcept
{
    if (changed == 0)
        return;

    const auto has = [changed](int row)
    { return PendingControls<numParameters>::has(changed, row); };
    // Positions are the clamped values truncated; the clamp to the table keeps every position
    // inside its component table.
    const auto position = [this](int row)
    {
        return std::clamp(static_cast<int>(controls.load(row)),
                          static_cast<int>(parameterTable[row].minimum),
                          static_cast<int>(parameterTable[row].maximum));
    };

    if (has(highFreq))
        switches.highFreq = position(highFreq);
    if (has(highGain))
        switches.highGain = position(highGain);
    if (has(midFreq))
        switches.midFreq = position(midFreq);
    if (has(midGain))
        switches.midGain = position(midGain);
    if (has(midQ))
        switches.midQ = position(midQ);
    if (has(lowFreq))
        switches.lowFreq = position(lowFreq);
    if (has(lowGain))
        switches.lowGain = position(lowGain);
    if (has(hpf))
        switches.hpf = position(hpf);
    if (has(lpf))
        switches.lpf = position(lpf);

    if (has(inGain))
        inputGain.setTargetDb(controls.load(inGain));
    if (has(outLevel))
        outputGain.setTargetDb(controls.load(outLevel));

    // The update methods read switches, so the positions above must be stored first. Testing a
    // band's controls together gives one redesign even when several move in the same block.
    if (has(lowFreq) || has(lowGain))
        updateLowBand();
    if (has(midFreq) || has(midGain) || has(midQ))
        updateMidBand();
    if (has(highFreq) || has(highGain))
        updateHighBand();
    if (has(hpf))
        updateHighpass();
    if (has(lpf))
        updateLowpass();

    if (has(oversampling))
    {
        oversamplingOn = controls.load(oversampling) > 0.5f;
        updateSaturationLowpass();
    }
}

void SwitchedEQ::updateLowBand() noexcept
{
    const double c = lowCapacitors[switches.lowFreq];
    const double ra = lowRa[switches.lowGain];
    const double rb = lowRb[switches.lowGain];
    const double c2 = c * c;

    lowSection[0].setAnalog(6.724e9 * c2 * ra * rb, 6.724e9 * c * ra + 164000.0 * c * ra * rb,
                            82000.0 * ra + ra * rb, 1.47928e12 * c2 * rb + 6.724e9 * c2 * ra * rb,
                            6.76008e9 * c * rb + 164000.0 * c * ra * rb, 82220.0 * rb + ra * rb);
    copyToSecond(lowSection);
}

// Numerator and denominator share p2 and p0, so the gain is unity far from the centre and sBig /
// sSmall = 1 + 4837 / rg at it, whatever the frequency and Q positions. With rg = 2210 that is
// 3.19, about +10 dB; swapping the middle terms gives the mirrored cut. The centre is 1e8 / rf
// radians per second, so rf = 16200 lands near 982 Hz.
void SwitchedEQ::updateMidBand() noexcept
{
    if (switches.midGain == flatGain)
    {
        midSection[0].setPassThrough();
    }
    else
    {
        const double rf = midRf[switches.midFreq];
        const double rq = midRq[switches.midQ];
        const double rg = midRg[switches.midGain];
        const double rf2 = rf * rf;
        const double p2 =
            1.52955e-6 * rq * rf2 * rg + 0.007188885 * rf2 * rg + 0.007188885 * rq * rf2;
        const double p0 = 1.52955e10 * rq * rg + 7.188885e13 * rg + 7.188885e13 * rq;
        const double sSmall = 305.91 * rq * rf * rg;
        const double sBig = 1479654.0 * rq * rf + 305.91 * rq * rf * rg;
        const bool boost = switches.midGain > flatGain;

        midSection[0].setAnalogCorrected(sampleRate, (float)p2, (float)(boost ? sBig : sSmall),
                                         (float)p0, (float)p2, (float)(boost ? sSmall : sBig),
                                         (float)p0);
    }

    copyToSecond(midSection);
}

void SwitchedEQ::updateHighBand() noexcept
{
    const int gainPosition = switches.highGain;
    const double t = highT[switches.highFreq];
    const double c = highC[switches.highFreq];

    if (gainPosition == flatGain)
    {
        highSection[0].setPassThrough();
    }
    else if (gainPosition < flatGain)
    {
        const double r1 = highCutR1[gainPosition];
        const double r3 = highCutR3[gainPosition];
        // The gain is unity at low frequencies and r1 / (r1 + r3) at high ones: position 4 gives
        // 2010 / 2570, about -2.1 dB. At position 0 r1 is 0, which leaves a plain first-order
        // low-pass.
        setFirstOrderInBiquad(highSection[0], sampleRate, t * r1, r1 + highLoad, t * (r1 + r3),
                              r1 + highLoad);
    }
    else
    {
        const double rp = highBoostRp[gainPosition - flatGain - 1];
        const double rq = highBoostRq[gainPosition - flatGain - 1];

        // With rq at 0 the squared terms vanish, so this position needs the first-order design. It
        // rises to 1 + t / (highLoad * c) = 11, about +20.8 dB, and stays there instead of
        // returning to unity.
        if (rq == 0.0)
        {
            setFirstOrderInBiquad(highSection[0], sampleRate, t * rp + highLoad * c * rp, highLoad,
                                  highLoad * c * rp, highLoad);
        }
        else
        {
            // k scales just the numerator's middle term, so it lifts the peak by about 1.5 dB and
            // leaves the response far from the centre at unity.
            const bool lifted = switches.highFreq == 2 && (gainPosition == 6 || gainPosition == 7);
            const double k = lifted ? 1.1885022 : 1.0;
            const double square = t * c * rp * rq;
            const double tail = c * rp * (highLoad + rq);
            const double constant = rq + highLoad;
            highSection[0].setAnalogCorrected(
                sampleRate, (float)square, (float)(k * (t * (rp + rq) + tail)), (float)constant,
                (float)square, (float)(t * rq + tail), (float)constant);
        }
    }

    copyToSecond(highSection);
}

void SwitchedEQ::updateHighpass() noexcept
{
    const int position = switches.hpf;

    if (position == 0)
    {
        hpfSection[0].setPassThrough();
        hpfFirstOrder[0].setHighpass(7.23f);
    }
    else
    {
        // The second-order part has a Q near 1 and nearly the same corner as the first-order part,
        // which together approximate a third-order Butterworth filter. At position 1 k is about
        // 0.0157, so its corner is sqrt(1000 / k) = 252 radians per second, or 40 Hz, and 1 / tau
        // is 250.
        const double k = 1.849e-10 * hpfRx[position] * hpfRy[position];
        const double tau = hpfTau[position];
        hpfSection[0].setAnalogCorrected(sampleRate, (float)k, 0.0f, 0.0f, (float)k,
                                         (float)(0.00086 * hpfRx[position]), 1000.0f);
        hpfFirstOrder[0].setAnalogMatched(tau, 0.0, tau, 1.0);
    }

    copyToSecond(hpfSection);
    copyToSecond(hpfFirstOrder);
}

void SwitchedEQ::updateLowpass() noexcept
{
    // Both corners are inversely proportional to r and almost coincide: 6160 puts them near 6.25
    // kHz, 2480 near 15.5 kHz.
    const double r = lpfR[switches.lpf];
    lpfSection[0].setAnalogCorrected(sampleRate, 0.0f, 0.0f, 1000.0f, (float)(1.71396e-14 * r * r),
                                     (float)(2.0 * 2.07e-6 * r), 1000.0f);
    lpfFirstOrder[0].setAnalogMatched(0.0, 1.0, 4.13e-9 * r, 1.0);
    copyToSecond(lpfSection);
    copyToSecond(lpfFirstOrder);
}

// squareOversampled feeds this filter at twice the rate, so the design must follow oversamplingOn
// as well as sampleRate. Squaring doubles frequencies: content at the 5000 Hz cutoff lands at 10
// kHz, and content at 8500 Hz at 17 kHz, for which the doubled rate leaves more room.
void SwitchedEQ::updateSaturationLowpass() noexcept
{
    saturationLowpass[0].sampleRate = sampleRate * (oversamplingOn ? 2.0f : 1.0f);
    saturationLowpass[0].setLowpass(oversamplingOn ? 8500.0f : 5000.0f, 1.42f);
    copyToSecond(saturationLowpass);
}

void SwitchedEQ::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    applyControls(controls.takeChanged());

    // Both glides advance before the bypass test, so they keep moving towards their targets while
    // the model is inactive.
    const float gi = inputGain.step();
    const float go = outputGain.step();

    if (active == 0)
    {
        channels.bypass(outputs, inputs, oversamplers, oversamplingOn);
        return;
    }

    for (int c = 0; c < channels.numInputs; ++c)
        processChannel(c, outputs[c], inputs[c], 0.892f * gi, 1.122f * go);
    channels.fanOut(outputs);
}

// The input gain precedes the squaring and so sets the amount of colour: 6 dB more input gives 12
// dB more second harmonic, while the output gain scales both paths alike. saturationBlock is
// shared, so one channel must finish before the next starts.
void SwitchedEQ::processChannel(int c, SampleBlock& out, const SampleBlock& in, float gi,
                                float go) noexcept
{
    inputStage[c].processBlockTo(out.data, in.data);
    lowSection[c].processBlock(out.data);
    midSection[c].processBlock(out.data);
    highSection[c].processBlock(out.data);
    blockScaleInPlace(out.data, gi);

    blockCopy(saturationBlock, out);
    if (oversamplingOn)
    {
        squareOversampled(c, out);
    }
    else
    {
        saturationLowpass[c].processBlock(saturationBlock.data);
        blockMultiply(saturationBlock.data, saturationBlock.data, saturationBlock.data);
    }

    harmonicHighpass[c].processBlock(saturationBlock.data);
    blockAddScaledInPlace(out.data, saturationBlock.data, 0.2f);
    blockScaleInPlace(out.data, go);

    lpfFirstOrder[c].processBlock(out.data);
    lpfSection[c].processBlock(out.data);
    hpfFirstOrder[c].processBlock(out.data);
    hpfSection[c].processBlock(out.data);
}

// Replaces saturationBlock with its filtered square, computed at twice the rate. The low-pass
// takes the two halves of the buffer in order because its history runs on from one to the next.
// Resampling delays the harmonic path, so out is delayed too before processChannel adds them.
void SwitchedEQ::squareOversampled(int c, SampleBlock& out) noexcept
{
    auto& oversampler = oversamplers[c];
    float* buffer = oversampledBuffer;

    ModelChannels::keepBypassHistory(oversampler, saturationBlock);
    halfbandUpsample2x(oversampler.stage1State, buffer, saturationBlock.data, blockSize);
    saturationLowpass[c].processBlock(buffer);
    saturationLowpass[c].processBlock(buffer + blockSize);
    for (int i = 0; i < 2 * blockSize; ++i)
        buffer[i] *= buffer[i];
    oversampler.decimator.decimate2x(saturationBlock.data, buffer);
    oversampler.delayBlock(out);
}

float SwitchedEQ::getMeter(int) noexcept
{
    return 0.0f;
}
