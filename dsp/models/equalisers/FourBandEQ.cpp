/*
 * Equalises a block in four bands and adds low-order harmonics made from a low-passed, clipped
 * copy of the signal. Parameter changes wait in controls until process or prepare takes them, and
 * applyControls copies them into bands and redesigns the sections they touch. The low and mid
 * bands come before the harmonics, the high band and the band-pass after them; a cue instead plays
 * one band's section alone. Sections are designed at index 0 and copied to index 1. The harmonics
 * functions also feed drive, which decays every block and is published for the meter.
 */
#include "dsp/models/equalisers/FourBandEQ.h"

#include "dsp/core/BlockOps.h"
#include "dsp/filters/Upsampling.h"
#include "dsp/models/common/PreparedSampleRate.h"
#include "dsp/models/common/RowFields.h"
#include "dsp/models/common/SectionPairs.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace rowfields;
using namespace sectionpairs;
using PD = ParameterDescriptor;
constexpr int blockSize = SampleBlock::numSamples;
constexpr float twoPi = 6.2831855f;
constexpr float dcBlockerHz = 11.0f;
// Applied once per block. With a steady squared peak p, drive settles where 0.99 * (drive + 0.1 *
// p) equals drive, at 9.9 * p.
constexpr float driveDecay = 0.99f;

float dbToGain(float dB) noexcept
{
    return std::pow(10.0f, dB / 20.0f);
}

/** The bipolar gain control v (0..1) as a signed gain in dB. */
float signedGainDb(float v) noexcept
{
    // The middle of the control is 0 dB: 0.65 gives g = 0.3 and 3 dB, and 0.35 gives g = -0.3 and
    // -3 dB.
    const float g = 2.0f * (v - 0.5f);
    return std::copysign(FourBandEQ::gainLawDb(std::abs(g)), g);
}

} // namespace

// Just the two levels are in dB. The band controls run 0..1 and get their hertz from cornerLaw and
// their dB from gainLawDb.
const ParameterDescriptor FourBandEQ::parameterTable[numParameters] = {
    {PD::linear, -15.0f, 15.0f, 0, "Gain", "dB"},
    {PD::linear, -15.0f, 15.0f, 0, "Out Level", "dB"},
    {PD::linear, 0.0f, 1.0f, 0, "High Freq", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "High Gain", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "High Mode", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "High Power", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "Mid1 Freq", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "Mid1 Gain", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Mid1 Power", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "Mid2 Freq", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "Mid2 Gain", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Mid2 Power", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "Low Freq", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "Low Gain", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Low Mode", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Low Power", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "BPF Power", nullptr},
    {PD::integer, 0.0f, 4.0f, 0, "Cue", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Oversampling", nullptr},
};

FourBandEQ::FourBandEQ()
    : TableModel(parameterTable, numParameters, effectKind, {oversampling, 3})
{
    for (auto& oversampler : oversamplers)
        oversampler.factor = 2;

    // The clipper's shape depends on neither a control nor the sample rate, so it is set once.
    saturationClipper.setShape(1, 1.4f, -1.4f, 0.7f, -0.7f);
    // prepare comes before reset because reset redesigns the low band, which needs the sample rate
    // in place.
    prepare(2, 2, 44100.0f);
    reset();
}

// Maps how far a gain control is from its centre to dB in two straight pieces that meet at 0.6.
// The first part is finer: 0.3 gives 3 dB and 0.6 gives 6 dB, then 0.8 gives 9 dB and 1 gives 12
// dB. Larger input stays at 12. The argument is a magnitude; callers put the sign back themselves.
float FourBandEQ::gainLawDb(float a) noexcept
{
    if (a < 0.6f)
        return 6.0f * a / 0.6f;
    if (a < 1.0f)
        return (a - 0.6f) * 6.0f / 0.4f + 6.0f;
    return 12.0f;
}

// Reads a frequency from five corners spread evenly over the control, with straight lines between
// them. For v = 0.3, x is 1.2, so the result lies a fifth of the way from corners[1] to
// corners[2].
float FourBandEQ::cornerLaw(const float (&corners)[5], float v) noexcept
{
    const float x = 4.0f * std::clamp(v, 0.0f, 1.0f);
    const int i = std::min(static_cast<int>(x), 4);
    // At v = 1 there is no next corner to blend with, so the last one is returned before corners[i
    // + 1] could read past the table.
    if (i == 4)
        return corners[4];
    const float t = x - static_cast<float>(i);
    return corners[i] + (corners[i + 1] - corners[i]) * t;
}

void FourBandEQ::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        for (auto* sections : {lowSection, mid1Section, mid2Section, highSection, bpfHighpass,
                               bpfLowpass, saturationLowpass})
            sections[c].clearHistory();
        dcBlocker[c].clearHistory();
        oversamplers[c].reset();
    }

    drive = 0.0f;
    meterDrive.store(0.0f, std::memory_order_relaxed);
    // The low gain lands on its target, and the low band must then be designed again, because its
    // coefficients still belong to the value the glide had before.
    lowGainGlide.jumpToTarget();
    updateLowBand();
}

void FourBandEQ::prepare(int numInputs, int numOutputs, float newSampleRate)
{
    channels.set(numInputs, numOutputs);

    sampleRate = preparedSampleRate(newSampleRate, sampleRate);

    // saturationLowpass is left out because updateSaturationLowpass stores a rate of its own,
    // which may be twice this one.
    for (auto* sections :
         {lowSection, mid1Section, mid2Section, highSection, bpfHighpass, bpfLowpass})
        sections[0].sampleRate = sampleRate;

    dcBlocker[0].sampleRate = sampleRate;
    dcBlocker[0].setHighpass(dcBlockerHz);
    dcBlocker[1].copyDesignFrom(dcBlocker[0]);

    // Values handed over before the first block are applied here; no audio runs meanwhile.
    applyControls(controls.takeChanged());
    // applyControls covers changed rows alone, but a new sample rate affects every design. They
    // are made after it so that they use the settings just taken over.
    updateAllBands();
    updateBandPass();
    updateSaturationLowpass();
}

void FourBandEQ::takeParameter(int index, float value, float n) noexcept
{
    // Levels, the cue and the oversampling switch act on the value, the bands on its position.
    const bool byValue =
        index == gain || index == outLevel || index == cue || index == oversampling;
    // The cue shows why the split matters: position 2 of 0..4 would be stored as 0.5 and then cut
    // to 0 when read as an integer. Keep byValue in step with what applyControls expects from each
    // row.
    controls.store(index, byValue ? value : n);
}

void FourBandEQ::applyControls(uint32_t changed) noexcept
{
    if (changed == 0)
        return;

    const auto has = [changed](int row)
    { return PendingControls<numParameters>::has(changed, row); };
    const auto value = [this](int row) { return controls.load(row); };

    if (has(gain))
        inputGain.setTargetDb(value(gain));
    if (has(outLevel))
        outputGain.setTargetDb(value(outLevel));

    static constexpr ValueRow<Bands> valueRows[] = {
        {highFreq, &Bands::highFreq}, {highGain, &Bands::highGain}, {mid1Freq, &Bands::mid1Freq},
        {mid1Gain, &Bands::mid1Gain}, {mid2Freq, &Bands::mid2Freq}, {mid2Gain, &Bands::mid2Gain},
        {lowFreq, &Bands::lowFreq}};
    // A mode row at 0 picks the bell; a power row at 0 switches its band off.
    static constexpr SwitchRow<Bands> switchRows[] = {
        {highMode, &Bands::highPeak, TrueWhen::belowHalf},
        {highPower, &Bands::highOff, TrueWhen::belowHalf},
        {mid1Power, &Bands::mid1Off, TrueWhen::belowHalf},
        {mid2Power, &Bands::mid2Off, TrueWhen::belowHalf},
        {lowMode, &Bands::lowPeak, TrueWhen::belowHalf},
        {lowPower, &Bands::lowOff, TrueWhen::belowHalf},
        {bpfPower, &Bands::bpfOn, TrueWhen::aboveHalf}};
    // bands must be up to date before any of the update calls below, because those read their
    // controls from it.
    copyChanged(bands, valueRows, changed, value);
    copyChanged(bands, switchRows, changed, value);
    // The clamp keeps the cue within the five entries of cuedSections, which processCued indexes
    // without a check.
    if (has(cue))
        bands.cue = std::clamp(static_cast<int>(value(cue)), 0, 4);

    // The low gain is the one band gain that glides. A change to it redesigns nothing here;
    // process calls updateLowBand in each block where the glide moves.
    if (has(lowGain))
        lowGainGlide.glideTo(value(lowGain));

    // A new cue changes two bands at once: the one it leaves must return to its normal design and
    // the one it picks needs its cue design. Redesigning all four covers both.
    if (has(cue))
    {
        updateAllBands();
    }
    else
    {
        if (has(highFreq) || has(highGain) || has(highMode) || has(highPower))
            updateHighBand();
        if (has(mid1Freq) || has(mid1Gain) || has(mid1Power))
            updateMidBand(mid1Section, bands.mid1Off, cueMid1, bands.mid1Gain, bands.mid1Freq);
        if (has(mid2Freq) || has(mid2Gain) || has(mid2Power))
            updateMidBand(mid2Section, bands.mid2Off, cueMid2, bands.mid2Gain, bands.mid2Freq);
        if (has(lowFreq) || has(lowMode) || has(lowPower))
            updateLowBand();
    }

    if (has(bpfPower))
        updateBandPass();

    if (has(oversampling))
    {
        oversamplingOn = value(oversampling) > 0.5f;
        updateSaturationLowpass();
    }
}

// Designs a bell at f, or for a cue a band-pass at the same place. The width follows the gain: the
// divisor of w grows from 0.21 near 0 dB to 1.13 at full gain, so a strong setting is narrower
// than a gentle one.
void FourBandEQ::designPeak(BiquadSection& section, bool cued, float v, float f) noexcept
{
    // A cue ignores the gain control and uses 0.8, which gainLawDb turns into 9 dB. A band set to
    // 0 dB or to a cut can therefore still be heard when cued.
    const float g = cued ? 0.8f : 2.0f * (v - 0.5f);
    const float a = std::abs(g);
    const float e = std::pow(a, 1.3f);
    const float magnitudeDb = gainLawDb(a);

    // Near the centre the bell would be flat, so the section passes the signal through. A cue does
    // not end here, as its 9 dB is fixed.
    if (magnitudeDb < 0.01f)
    {
        section.setPassThrough();
        return;
    }

    const float w = twoPi * f;
    const float kw = w / (0.92f * e + 0.21f);
    const float w2 = w * w;

    if (g >= 0.0f)
    {
        const float boost = dbToGain(magnitudeDb);
        // With just the middle term in the numerator, the cue lets the band through and fades
        // everything else; its gain at f is boost.
        if (cued)
            section.setAnalogCorrected(sampleRate, 0.0f, boost * kw, 0.0f, 1.0f, kw, w2);
        else
            section.setAnalogCorrected(sampleRate, 1.0f, boost * kw, w2, 1.0f, kw, w2);
    }
    else
    {
        const float cut = dbToGain(magnitudeDb);
        // Here the gain multiplies the denominator, which makes the cut the mirror image of a
        // boost. A control at 0.75 gives 5 dB at f, and 0.25 gives -5 dB with the same width.
        section.setAnalogCorrected(sampleRate, 1.0f, kw, w2, 1.0f, cut * kw, w2);
    }
}

void FourBandEQ::updateLowBand() noexcept
{
    const bool cued = bands.cue == cueLow;

    // A band that is switched off is still designed when it is cued, so it can be listened to
    // without switching it on.
    if (bands.lowOff && !cued)
    {
        lowSection[0].setPassThrough();
    }
    else
    {
        const float f = cornerLaw(lowCorners, bands.lowFreq);
        // The gliding value is used and not the target, which is why this runs again for each step
        // of the glide.
        const float v = lowGainGlide.current;

        if (bands.lowPeak)
        {
            designPeak(lowSection[0], cued, v, f);
        }
        else
        {
            const float gainDb = signedGainDb(v);
            // The shelf's corner moves with its gain: 1.1 * f at 12 dB either way, about 2.2 * f
            // at 6 dB and about 4.4 * f near 0 dB.
            const float corner = f * 1.1f * dbToGain(12.0f - std::abs(gainDb));
            // The shelf is designed in a local first-order section and moved into the biquad, so
            // processChannel runs the same section whichever mode is chosen. The local one starts
            // without this model's sample rate and must be given it first.
            FirstOrderSection design;
            design.sampleRate = sampleRate;
            if (cued)
                design.setLowpass(corner);
            else
                design.setLowShelf(corner, dbToGain(gainDb));
            takeFirstOrder(lowSection[0], design);
        }
    }

    copyToSecond(lowSection);
}

// Works as updateLowBand does, with the high-pass and high shelf in place of the low ones. Its
// gain comes straight from bands, so a change acts at once.
void FourBandEQ::updateHighBand() noexcept
{
    const bool cued = bands.cue == cueHigh;

    if (bands.highOff && !cued)
    {
        highSection[0].setPassThrough();
    }
    else
    {
        const float f = cornerLaw(highCorners, bands.highFreq);

        if (bands.highPeak)
        {
            designPeak(highSection[0], cued, bands.highGain, f);
        }
        else
        {
            const float gainDb = signedGainDb(bands.highGain);
            // The mirror of the low shelf: the corner is f / 1.2 at 12 dB and falls to about f /
            // 4.8 near 0 dB.
            const float corner = f / (1.2f * dbToGain(12.0f - std::abs(gainDb)));
            FirstOrderSection design;
            design.sampleRate = sampleRate;
            if (cued)
                design.setHighpass(corner);
            else
                design.setHighShelf(corner, dbToGain(gainDb));
            takeFirstOrder(highSection[0], design);
        }
    }

    copyToSecond(highSection);
}

// Serves both mid bands, which share one corner table. sections must point to a pair, since the
// design at index 0 is copied to index 1.
void FourBandEQ::updateMidBand(BiquadSection* sections, bool off, int bandCue, float gainControl,
                               float freqControl) noexcept
{
    const bool cued = bands.cue == bandCue;

    if (off && !cued)
        sections[0].setPassThrough();
    else
        designPeak(sections[0], cued, gainControl, cornerLaw(midCorners, freqControl));

    copyToSecond(sections);
}

void FourBandEQ::updateAllBands() noexcept
{
    updateHighBand();
    updateMidBand(mid1Section, bands.mid1Off, cueMid1, bands.mid1Gain, bands.mid1Freq);
    updateMidBand(mid2Section, bands.mid2Off, cueMid2, bands.mid2Gain, bands.mid2Freq);
    updateLowBand();
}

// Switching off writes pass-throughs, so processChannel can run both sections without asking
// whether the band-pass is on.
void FourBandEQ::updateBandPass() noexcept
{
    if (bands.bpfOn)
    {
        // a double real pole at 20 kHz, and s^2 over a double real pole at 30 Hz
        bpfLowpass[0].setAnalogMatched(0.0, 0.0, 1.5790435e10, 1.0, 251320.0, 1.5790435e10);
        bpfHighpass[0].setAnalog(1.0, 0.0, 0.0, 1.0, 376.98, 35528.48);
    }
    else
    {
        bpfLowpass[0].setPassThrough();
        bpfHighpass[0].setPassThrough();
    }

    copyToSecond(bpfLowpass);
    copyToSecond(bpfHighpass);
}

void FourBandEQ::updateSaturationLowpass() noexcept
{
    // The filter runs inside the oversampled loop when that is on, so it must be designed for
    // twice the rate. The corner changes too, from 4 kHz to 7 kHz.
    saturationLowpass[0].sampleRate = sampleRate * (oversamplingOn ? 2.0f : 1.0f);
    saturationLowpass[0].setLowpass(oversamplingOn ? 7000.0f : 4000.0f, 1.42f);
    copyToSecond(saturationLowpass);
}

void FourBandEQ::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    applyControls(controls.takeChanged());

    const float gi = inputGain.step();
    const float go = outputGain.step();

    // Comes after applyControls, so a new low gain starts to move in this block. The glide is
    // stepped in bypass and cue as well.
    if (lowGainGlide.step())
        updateLowBand();

    if (active == 0)
        channels.bypass(outputs, inputs, oversamplers, oversamplingOn);
    else if (bands.cue != cueNone)
        processCued(outputs, inputs, gi, go);
    else
    {
        for (int c = 0; c < channels.numInputs; ++c)
            processChannel(c, outputs[c], inputs[c], gi, go);
        channels.fanOut(outputs);
    }

    // The harmonics functions have already added this block's share. In bypass and cue nothing is
    // added, so drive just fades, and the floor ends that fade at zero.
    drive *= driveDecay;
    if (drive < 1.0e-8f)
        drive = 0.0f;
    meterDrive.store(drive, std::memory_order_relaxed);
}

void FourBandEQ::processCued(SampleBlock* outputs, const SampleBlock* inputs, float gi,
                             float go) noexcept
{
    // The order here fixes what each cue number plays: 1 is low, 2 is mid 2, 3 is mid 1 and 4 is
    // high. Entry 0 is null, so the check for a cue in process has to stay.
    BiquadSection* const cuedSections[] = {nullptr, lowSection, mid2Section, mid1Section,
                                           highSection};
    BiquadSection* sections = cuedSections[bands.cue];

    for (int c = 0; c < channels.numInputs; ++c)
    {
        // A cue uses the two levels and one section. The harmonics, the DC blocker and the other
        // sections are left out, and their histories stand still meanwhile.
        blockScale(outputs[c].data, inputs[c].data, gi);
        sections[c].processBlock(outputs[c].data);
        blockScaleInPlace(outputs[c].data, go);
    }
    channels.fanOut(outputs);
}

void FourBandEQ::processChannel(int c, SampleBlock& out, const SampleBlock& in, float gi,
                                float go) noexcept
{
    blockScale(out.data, in.data, gi);
    lowSection[c].processBlock(out.data);
    mid1Section[c].processBlock(out.data);
    mid2Section[c].processBlock(out.data);

    // The harmonics are made from a copy, so the low-pass and clipper do not touch the main
    // signal. The scratch blocks are shared by both channels, so one channel must be finished
    // before the next begins.
    blockCopy(saturationBlock, out);
    if (oversamplingOn)
        addHarmonicsOversampled(c, out);
    else
        addHarmonics(c);

    blockAddInPlace(out.data, harmonicsBlock.data);
    // The even powers in the harmonics have a mean above zero, so the DC blocker has to follow the
    // addition.
    dcBlocker[c].processBlock(out.data);
    highSection[c].processBlock(out.data);
    bpfHighpass[c].processBlock(out.data);
    bpfLowpass[c].processBlock(out.data);
    blockScaleInPlace(out.data, go);
}

// Turns saturationBlock into harmonics in harmonicsBlock at the base rate, using whole-block
// operations. saturationBlock serves as working space and no longer holds the signal afterwards.
void FourBandEQ::addHarmonics(int c) noexcept
{
    float* x = saturationBlock.data;
    float* h = harmonicsBlock.data;

    saturationLowpass[c].processBlock(x);
    saturationClipper.process(x, blockSize);
    blockMultiply(h, x, x);
    // Measured while h is still the plain square, before scaling. Just the first channel counts,
    // so stereo does not read higher than mono.
    if (c == 0)
        drive += 0.1f * blockPeak(h);

    // 0.125 x^2 + 0.0375 x^3 + 0.0046875 x^4
    blockScaleInPlace(h, 0.125f);
    // x becomes x + 0.125 x^2. Multiplying by h then gives 0.125 x^3 + 0.015625 x^4, and 0.3 of
    // that is added to h. Changing the order of these steps changes the polynomial.
    blockAddInPlace(x, h);
    blockMultiplyInPlace(x, h);
    blockAddScaledInPlace(h, x, 0.3f);
}

void FourBandEQ::addHarmonicsOversampled(int c, SampleBlock& out) noexcept
{
    auto& oversampler = oversamplers[c];
    float* buffer = oversampledBuffer;
    constexpr int count = 2 * blockSize;

    ModelChannels::keepBypassHistory(oversampler, saturationBlock);
    halfbandUpsample2x(oversampler.stage1State, buffer, saturationBlock.data, blockSize);
    // processBlock takes one block at a time, so the doubled buffer is filtered in two calls,
    // earlier half first because the history carries over.
    saturationLowpass[c].processBlock(buffer);
    saturationLowpass[c].processBlock(buffer + blockSize);
    saturationClipper.process(buffer, count);

    float largestSquare = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        const float x = buffer[i];
        // The square is taken before the next line overwrites the sample with its harmonics: 0.125
        // x^2 + 0.04 x^3 + 0.005 x^4, close to the polynomial in addHarmonics.
        largestSquare = std::max(largestSquare, x * x);
        buffer[i] = ((0.005f * x + 0.04f) * x + 0.125f) * x * x;
    }
    if (c == 0)
        drive += 0.1f * largestSquare;

    oversampler.decimator.decimate2x(harmonicsBlock.data, buffer);
    // The harmonics come late out of the half-band filters, so the main signal is delayed here,
    // before processChannel adds the two.
    oversampler.delayBlock(out);
}

// Ignores the index. The meter stays at zero until drive passes 0.2 and is full from about 0.533;
// squaring spreads out the lower end, so a drive of 0.3 shows as 0.09.
float FourBandEQ::getMeter(int) noexcept
{
    const float r =
        std::min(1.0f, 3.0f * std::max(0.0f, meterDrive.load(std::memory_order_relaxed) - 0.2f));
    return r * r;
}
