/*
 * Runs a block of samples through a preamp gain, an optional driven stage, four equaliser bands,
 * an output colouring stage and a high- and low-pass pair. New control values are only stored when
 * they arrive; process picks them up at the start of a block, redesigns the filters they affect,
 * then steps the gains and the low band's glides. Each filter is designed for the first channel
 * from analogue transfer-function coefficients and copied to the second, while histories stay per
 * channel. The designs depend on the sample rate, so prepare has to come before reset and process.
 * The scratch buffers are shared by both channels and both stages, so their contents last only
 * within one step.
 */
#include "dsp/models/equalisers/PreampBandEQ.h"

#include "dsp/core/BlockOps.h"
#include "dsp/design/SectionSplit.h"
#include "dsp/filters/Upsampling.h"
#include "dsp/math/Polynomial.h"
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
constexpr float dcBlockerHz = 11.0f;
constexpr float mutedHighpassHz = 7.23f;
// Shared by both saturation stages, so changing it alters the colouring of the driven stage and
// the output stage together.
constexpr float harmonicGain = 0.2f;

/** A piecewise control: t = k (1 - f) split into its integer part and the fraction above it. */
struct Piece
{
    // Runs from 0 to k inclusive. The value k occurs only at f = 0, with fraction 0, so callers
    // need an answer for one index beyond their last segment.
    int index;
    float fraction;
};

// Clamping f keeps t within 0..k, so the cast to int acts as a floor and the fraction is never
// negative. For example, k = 4 and f = 0.3 give t = 2.8, hence index 2 and fraction 0.8. Rising f
// lowers t, so the tables of the callers start at the f = 1 end.
Piece pieceOf(float k, float f) noexcept
{
    const float t = k * (1.0f - std::clamp(f, 0.0f, 1.0f));
    const int i = static_cast<int>(t);
    return {i, t - static_cast<float>(i)};
}

/** A polynomial in s from its coefficients in ascending powers; the count drops zeros at the
    top. */
Polynomial polynomialOf(std::initializer_list<double> ascending) noexcept
{
    Polynomial p;
    int i = 0;
    for (double c : ascending)
        p.coefficient[i++] = static_cast<float>(c);

    // Trimming tests the stored float, so the count reflects the true degree. Zeros at the low end
    // stay, as they hold the position of the higher powers: {0, 0, 0, top} keeps a count of 4. At
    // least one coefficient remains even if all are zero.
    p.count = i;
    while (p.count > 1 && p.coefficient[p.count - 1] == 0.0f)
        --p.count;
    return p;
}

/** x + harmonicGain x side^2 over the block: the stages' second-harmonic colouring. */
void addSquared(float* x, float* side) noexcept
{
    // Squares side in place, so the caller's side buffer is overwritten. The result is a sum, not
    // a product with x: x = 0.5 and side = 0.5 give 0.5 + 0.2 * 0.25 = 0.55. Both buffers must
    // hold one block, which is why the oversampled stage calls this twice.
    blockMultiply(side, side, side);
    blockAddScaledInPlace(x, side, harmonicGain);
}
} // namespace

const ParameterDescriptor PreampBandEQ::parameterTable[numParameters] = {
    {PD::linear, 0.0f, 1.0f, 0, "Gain", "dB"},
    {PD::linear, 0.0f, 1.0f, 0, "High Freq", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "High Gain", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "High Power", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "Mid1 Freq", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "Mid1 Gain", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Mid1 Q", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Mid1 Power", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "Mid2 Freq", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "Mid2 Gain", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Mid2 Q", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Mid2 Power", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "Low Freq", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "Low Gain", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Low Power", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "HPF Freq", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "HPF Mute", nullptr},
    {PD::linear, 0.0f, 1.0f, 0, "LPF Freq", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "LPF Mute", nullptr},
    {PD::integer, 0.0f, 4.0f, 0, "Cue", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Phase", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "EQ Power", nullptr},
    {PD::linear, -16.0f, 16.0f, 0, "Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Oversampling", nullptr},
};

// The latency handed to the base class counts two stages, because the input and the output stage
// each delay the signal when oversampling is on. prepare precedes reset since reset redesigns the
// low band, which needs a sample rate.
PreampBandEQ::PreampBandEQ()
    : TableModel(parameterTable, numParameters, effectKind,
                 {oversampling, 2 * stageLatencySamples})
{
    for (auto* oversampler :
         {inputOversamplers, inputOversamplers + 1, outputOversamplers, outputOversamplers + 1})
        oversampler->factor = 2;

    inputClipper.setShape(Clipper::quadraticKnee, 1.2f, -1.2f, 0.7f, -0.7f);
    outputClipper.setShape(Clipper::quadraticKnee, 1.4f, -1.4f, 0.7f, -0.7f);
    prepare(2, 2, 44100.0f);
    reset();
}

// Maps the control to a linear gain in two separate ranges, each sweeping -12 to +12 dB, with
// silence between them. v = 0.2 and v = 0.8 both land mid-range: 24 * 0.5 - 12 = 0 dB, a gain of
// 1. Between 0.4 and 0.6 the result is 0, which mutes the input. Whether the driven stage runs is
// decided separately, by drivesFor.
float PreampBandEQ::preampGainFor(float v) noexcept
{
    if (v <= 0.4f)
        return std::pow(10.0f, (24.0f * v / 0.4f - 12.0f) / 20.0f);
    if (v >= 0.6f)
        return std::pow(10.0f, (24.0f * (v - 0.6f) / 0.4f - 12.0f) / 20.0f);
    return 0.0f;
}

void PreampBandEQ::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        for (auto* sections : {lowSection, mid1Section, mid2Section, highSection, hpfSection,
                               lpfSection, inputSaturationLowpass, outputSaturationLowpass})
            sections[c].clearHistory();
        for (auto* sections :
             {lowFirstOrder, hpfFirstOrder, lpfFirstOrder, inputDcBlocker, outputDcBlocker})
            sections[c].clearHistory();
        inputOversamplers[c].reset();
        outputOversamplers[c].reset();
    }

    // The glides jump to where they were going, and the low band follows them there.
    lowGainGlide.jumpToTarget();
    // Both glides must have jumped before the redesign, since updateLowBand reads their current
    // values rather than their targets.
    lowFreqGlide.jumpToTarget();
    updateLowBand();
}

// Redesigns everything even when no control has changed, because each coefficient set depends on
// the sample rate.
void PreampBandEQ::prepare(int numInputs, int numOutputs, float newSampleRate)
{
    channels.set(numInputs, numOutputs);

    sampleRate = preparedSampleRate(newSampleRate, sampleRate);

    // The rate is set on the first of each pair only, as designs are computed there and then
    // copied. The saturation low-passes are absent because updateSaturationLowpass sets their rate
    // itself, which may be doubled.
    for (auto* sections :
         {lowSection, mid1Section, mid2Section, highSection, hpfSection, lpfSection})
        sections[0].sampleRate = sampleRate;
    for (auto* sections : {lowFirstOrder, hpfFirstOrder, lpfFirstOrder})
        sections[0].sampleRate = sampleRate;

    for (auto* blocker : {inputDcBlocker, outputDcBlocker})
    {
        blocker[0].sampleRate = sampleRate;
        blocker[0].setHighpass(dcBlockerHz);
        copyToSecond(blocker);
    }

    // Values handed over before the first block are applied here; no audio runs meanwhile.
    applyControls(controls.takeChanged());
    updateBands();
    updateHighpass();
    updateLowpass();
    updateSaturationLowpass();
}

void PreampBandEQ::takeParameter(int index, float value, float) noexcept
{
    // Only records the value. The filters are left alone until process or prepare collects the
    // change, so a block in progress never sees a half-written design.
    controls.store(index, value);
}

// Turns the changed rows into targets, switches and filter redesigns. The settings in bands are
// all updated before any update method runs, because those methods read them from there, and
// several rows may have changed at once.
void PreampBandEQ::applyControls(uint32_t changed) noexcept
{
    if (changed == 0)
        return;

    const auto has = [changed](int row)
    { return PendingControls<numParameters>::has(changed, row); };
    // Every row but "Cue" and "Level" spans 0..1, so its value is its normalised position.
    const auto value = [this](int row) { return controls.load(row); };

    // Both results come from the same control, so they are refreshed together and cannot disagree
    // about the range it is in.
    if (has(gain))
    {
        bands.preampDrive = drivesFor(value(gain));
        bands.preampGain = preampGainFor(value(gain));
    }
    if (has(phase))
        bands.phase = value(phase) < 0.5f ? 1.0f : -1.0f;
    // Polarity travels as the sign of the input gain, so a change to either control has to rebuild
    // the product. A gain of 2 with the phase switch on gives a target of -2.
    if (has(gain) || has(phase))
        inputGain.target = bands.preampGain * bands.phase;
    if (has(level))
        outputGain.setTargetDb(value(level));

    static constexpr ValueRow<Controls> valueRows[] = {
        {highFreq, &Controls::highFreq}, {highGain, &Controls::highGain},
        {mid1Freq, &Controls::mid1Freq}, {mid1Gain, &Controls::mid1Gain},
        {mid1Q, &Controls::mid1Q},       {mid2Freq, &Controls::mid2Freq},
        {mid2Gain, &Controls::mid2Gain}, {mid2Q, &Controls::mid2Q},
        {hpfFreq, &Controls::hpfFreq},   {lpfFreq, &Controls::lpfFreq}};
    // A power row at 0 switches its band (or the whole equaliser) off.
    static constexpr SwitchRow<Controls> switchRows[] = {
        {highPower, &Controls::highOff, TrueWhen::belowHalf},
        {mid1Power, &Controls::mid1Off, TrueWhen::belowHalf},
        {mid2Power, &Controls::mid2Off, TrueWhen::belowHalf},
        {lowPower, &Controls::lowOff, TrueWhen::belowHalf},
        {hpfMute, &Controls::hpfMute, TrueWhen::aboveHalf},
        {lpfMute, &Controls::lpfMute, TrueWhen::aboveHalf},
        {eqPower, &Controls::eqOff, TrueWhen::belowHalf}};
    copyChanged(bands, valueRows, changed, value);
    copyChanged(bands, switchRows, changed, value);
    if (has(cue))
        bands.cue = std::clamp(static_cast<int>(value(cue)), 0, 4);

    // These two rows only set glide targets. process steps the glides and calls updateLowBand as
    // they move, so no redesign is needed here.
    if (has(lowFreq))
        lowFreqGlide.glideTo(value(lowFreq));
    if (has(lowGain))
        lowGainGlide.glideTo(value(lowGain));

    // A cue change alters the design of the band that was cued and of the one now cued, so all
    // four are rebuilt. That already covers any band control changed in the same batch, hence the
    // else.
    if (has(cue))
    {
        updateBands();
    }
    else
    {
        if (has(highFreq) || has(highGain) || has(highPower))
            updateHighBand();
        if (has(mid1Freq) || has(mid1Gain) || has(mid1Q) || has(mid1Power))
            updateMid1();
        if (has(mid2Freq) || has(mid2Gain) || has(mid2Q) || has(mid2Power))
            updateMid2();
        if (has(lowPower))
            updateLowBand();
    }

    if (has(hpfFreq) || has(hpfMute))
        updateHighpass();
    if (has(lpfFreq) || has(lpfMute))
        updateLowpass();

    if (has(oversampling))
    {
        oversamplingOn = value(oversampling) > 0.5f;
        // The low-pass runs on the upsampled signal when oversampling is on, so its coefficients
        // are valid for one setting only.
        updateSaturationLowpass();
    }
}

void PreampBandEQ::updateBands() noexcept
{
    updateHighBand();
    updateMid1();
    updateMid2();
    updateLowBand();
}

// Builds a third-order shelf and splits it into a biquad and a first-order section, which must
// always run as a pair. Being cued overrides the band's power switch, so a band that is off can
// still be heard alone.
void PreampBandEQ::updateLowBand() noexcept
{
    const bool cued = bands.cue == cueLow;

    if (bands.lowOff && !cued)
    {
        lowSection[0].setPassThrough();
        lowFirstOrder[0].setPassThrough();
    }
    else
    {
        // The gain control moves a divider whose halves r and rb sum to 50000. At gain 0, r =
        // 49000 and rb = 1000; at gain 1, r = 500 and rb = 49500. A cued band uses a fixed split,
        // so it sounds at full strength whatever its gain setting.
        const double r = cued ? 10300.0 : (1.0 - (0.97 * lowGainGlide.current + 0.02)) * 50000.0;
        const double rb = 50000.0 - r;
        // The factor 0.96 keeps t at 0.12 or more, so the top of the control stops just short of
        // the end of the table. Segments meet at their ends (47, 100, 200), so c moves without
        // jumps. At a frequency setting of 0.5, t = 1.56 and c = (47 + 53 * 0.56) * 1e-9 =
        // 76.68e-9.
        const auto piece = pieceOf(3.0f, 0.96f * lowFreqGlide.current);
        const double u = piece.fraction;
        const double c = piece.index == 0   ? (15.0 + 32.0 * u) * 1e-9
                         : piece.index == 1 ? (47.0 + 53.0 * u) * 1e-9
                         : piece.index == 2 ? (100.0 + 100.0 * u) * 1e-9
                                            : 2e-7;

        const double common1 =
            2.6354608e8 + 8.36256e11 * c * (r + rb) + 1.3488e8 * c * r * rb + 2.0232 * r * rb;
        const double second =
            2.6354608e8 * c * (r + rb) + 55051.273 * c * r * rb + 8.36256e11 * c * c * r * rb;
        const double third = 2.6354608e8 * c * c * r * rb;

        // The numerator is the denominator with r and rb exchanged, so equal halves would give a
        // flat response and unequal ones boost or cut. At DC only the first coefficients count:
        // gain 1 gives 7.513e12 / 9.037e11 = 8.31, about +18.4 dB, and gain 0 about -17.7 dB. The
        // two highest powers match, so the response returns to unity at high frequencies.
        auto numerator = polynomialOf(
            {1.3488e8 * rb + 8.36256e11, common1 + 30368.232 * rb + 24683.04 * r, second, third});
        const auto denominator = polynomialOf(
            {1.3488e8 * r + 8.36256e11, common1 + 24683.04 * rb + 30368.232 * r, second, third});

        if (cued)
            numerator.subtract(denominator); // what the band adds to the signal

        splitAnalogToSections(lowSection[0], lowFirstOrder[0], numerator, denominator, true);
    }

    copyToSecond(lowSection);
    copyToSecond(lowFirstOrder);
}

void PreampBandEQ::updateMid1() noexcept
{
    updateMidBand(mid1Section, bands.mid1Off, cueMid1, bands.mid1Gain, bands.mid1Freq, bands.mid1Q);
}

void PreampBandEQ::updateMid2() noexcept
{
    updateMidBand(mid2Section, bands.mid2Off, cueMid2, bands.mid2Gain, bands.mid2Freq, bands.mid2Q);
}

// Designs a bell for either mid band on sections[0] and copies it to the second channel. bandCue
// tells which cue value belongs to this band; when it is selected, the off switch and the gain
// control are ignored.
void PreampBandEQ::updateMidBand(BiquadSection* sections, bool off, int bandCue, float gainControl,
                                 float freqControl, float qControl) noexcept
{
    const bool cued = bands.cue == bandCue;

    if (off && !cued)
    {
        sections[0].setPassThrough();
    }
    else
    {
        // At gain 0.5 both r and rb are 5000, numerator and denominator coincide and the band is
        // flat. The ends give r = 9900 and r = 100, never 0.
        const double r = cued ? 2060.0 : ((1.0 - gainControl) * 0.98 + 0.01) * 10000.0;
        const double rb = 10000.0 - r;
        // The Q switch yields 6800 or 3567. The smaller value shrinks e, which narrows the bell
        // and also raises its peak: at full gain it goes from about 12.4 dB to about 16.7 dB.
        const double rq = 6800.0 - 3233.0 * qControl;

        // t = 5 (1 - f) + 1 runs from 1 (f = 1) to 6 (f = 0).
        const auto piece = pieceOf(5.0f, freqControl);
        const double u = piece.fraction;
        // These starting values serve f = 0, where the index is 5 and the switch falls to its
        // default. They equal the end of case 5, c = 100e-9 and l = 2, so the curve has no jump
        // there.
        double c = 1e-7, l = 2.0;
        switch (piece.index + 1)
        {
            case 1:
                c = (2.42 + 2.2799997 * u) * 1e-9, l = 0.2;
                break;
            case 2:
                c = (4.7 + 7.5 * u) * 1e-9, l = 0.2;
                break;
            case 3:
                c = (12.2 + 9.8 * u) * 1e-9, l = 0.2 + 0.24999999 * u;
                break;
            case 4:
                c = (22.0 + 25.0 * u) * 1e-9, l = 0.45 + 0.65000004 * u;
                break;
            case 5:
                c = (47.0 + 53.0 * u) * 1e-9, l = 1.1 + 0.9 * u;
                break;
            default:
                break;
        }

        const double e = 6800.0 * c * (rb * rq + r * rq + r * rb);
        // The centre follows from a0 / a2 = 1 / (l c), independent of gain and Q. With f = 1, l c
        // = 0.2 * 2.42e-9 puts it near 7234 Hz; with f = 0, 2 * 1e-7 puts it near 356 Hz.
        const double a2 = 6800.0 * l * c * (r + rb);
        const double a1 = 1.5776e8 * c * r + e;
        const double a0 = 6800.0 * (r + rb);

        // The cued form is the normal numerator minus the denominator. The outer terms and e
        // cancel, leaving a band-pass around the same centre.
        if (cued)
            sections[0].setAnalogCorrected(sampleRate, 0.0f, (float)(1.5776e8 * c * (rb - r)), 0.0f,
                                           (float)a2, (float)a1, (float)a0);
        else
            sections[0].setAnalogCorrected(sampleRate, (float)a2, (float)(1.5776e8 * c * rb + e),
                                           (float)a0, (float)a2, (float)a1, (float)a0);
    }

    copyToSecond(sections);
}

// Designs a second-order high shelf. As r + rb is always 10000, the two lower coefficients do not
// depend on gain and are shared by numerator and denominator, which pins the gain at DC to 1.
void PreampBandEQ::updateHighBand() noexcept
{
    const bool cued = bands.cue == cueHigh;

    if (bands.highOff && !cued)
    {
        highSection[0].setPassThrough();
    }
    else
    {
        const double r = cued ? 2060.0 : ((1.0 - bands.highGain) * 0.8 + 0.1) * 10000.0;
        const double rb = 10000.0 - r;
        const double c = (1.0 - bands.highFreq) * 2.2e-8 + 1e-8;
        const double c2 = c * c;

        const double b1 = 75729.9 * c + 7.44e7 * c2 * (r + rb) + 1.116 * c * (r + rb);
        const double b0 = 1.488e8 * c + 1.116;
        // Only the s^2 terms differ from the numerator's, so they set the shelf height. At gain 1,
        // r = 1000 and rb = 9000 give a ratio of about 8.06, or +18.1 dB; gain 0 exchanges the two
        // and gives the matching cut.
        const double a2 = 75729.9 * c2 * r + 1.116 * c2 * r * rb;

        if (cued)
            highSection[0].setAnalogCorrected(sampleRate, (float)(75729.9 * c2 * (rb - r)), 0.0f,
                                              0.0f, (float)a2, (float)b1, (float)b0);
        else
            highSection[0].setAnalogCorrected(
                sampleRate, (float)(75729.9 * c2 * rb + 1.116 * c2 * r * rb), (float)b1, (float)b0,
                (float)a2, (float)b1, (float)b0);
    }

    copyToSecond(highSection);
}

// Muting the high-pass does not remove it entirely: the first-order section drops to a fixed low
// corner while the biquad passes the signal through. Otherwise a third-order filter is split
// across the pair.
void PreampBandEQ::updateHighpass() noexcept
{
    if (bands.hpfMute)
    {
        hpfSection[0].setPassThrough();
        hpfFirstOrder[0].setHighpass(mutedHighpassHz);
    }
    else
    {
        const auto piece = pieceOf(3.0f, bands.hpfFreq);
        const double u = piece.fraction;
        // The defaults cover index 3, reached at f = 0, and continue the last segment, which ends
        // at c = 1e-6 and h = 10. At f = 0.5, t = 1.5 and the middle segment gives c = 0.345e-6
        // and h = 5.
        double c = 1e-6, h = 10.0;
        if (piece.index == 0)
            c = (0.1 + 0.12 * u) * 1e-6, h = 1.3 + 1.7 * u;
        else if (piece.index == 1)
            c = (0.22 + 0.25 * u) * 1e-6, h = 3.0 + 4.0 * u;
        else if (piece.index == 2)
            c = (0.47 + 0.53 * u) * 1e-6, h = 7.0 + 3.0 * u;

        // The same s^3 coefficient stands in numerator and denominator, so the gain tends to 1 at
        // high frequencies for any setting.
        const double top = 6900.0 * c * c * h;
        splitAnalogToSections(hpfSection[0], hpfFirstOrder[0], polynomialOf({0.0, 0.0, 0.0, top}),
                              polynomialOf({1.0, 6900.0 * c, 2.0 * c * h + 9.18e6 * c * c, top}),
                              true);
    }

    copyToSecond(hpfSection);
    copyToSecond(hpfFirstOrder);
}

void PreampBandEQ::updateLowpass() noexcept
{
    if (bands.lpfMute)
    {
        lpfSection[0].setPassThrough();
        lpfFirstOrder[0].setPassThrough();
    }
    else
    {
        const auto piece = pieceOf(4.0f, bands.lpfFreq);
        const double u = piece.fraction;
        // The defaults are the f = 0 end, index 4. In segment 2 c falls from 5.5e-9 to 4.7e-9, but
        // h grows from 0.1 to 0.16, so the product c h still rises and the corner keeps moving
        // down.
        double c = 6.8e-9, h = 0.2;
        switch (piece.index)
        {
            case 0:
                c = 3.3e-9, h = 0.05 + 0.029999997 * u;
                break;
            case 1:
                c = (3.3 + 2.2 * u) * 1e-9, h = 0.08 + 0.020000003 * u;
                break;
            case 2:
                c = (5.5 - 0.8000002 * u) * 1e-9, h = 0.1 + 0.059999995 * u;
                break;
            case 3:
                c = (4.7 + 2.1000004 * u) * 1e-9, h = 0.16 + 0.040000007 * u;
                break;
            default:
                break;
        }

        // The constant terms are both 6900, which fixes the gain at DC to 1. The numerator has no
        // powers of s, so the roll-off is third order.
        splitAnalogToSections(
            lpfSection[0], lpfFirstOrder[0], polynomialOf({6900.0}),
            polynomialOf({6900.0, 1.836e7 * c + h, 6900.0 * c * h, 9.18e6 * c * c * h}), true);
    }

    copyToSecond(lpfSection);
    copyToSecond(lpfFirstOrder);
}

void PreampBandEQ::updateSaturationLowpass() noexcept
{
    auto& design = inputSaturationLowpass[0];
    // The rate must be set before setLowpass, which works from it. Both stages and both channels
    // take this single design, so their colouring stays matched.
    design.sampleRate = sampleRate * (oversamplingOn ? 2.0f : 1.0f);
    design.setLowpass(oversamplingOn ? 6500.0f : 5000.0f, 1.42f);
    copyToSecond(inputSaturationLowpass);
    for (auto& section : outputSaturationLowpass)
        section.copyDesignFrom(design);
}

void PreampBandEQ::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    // Runs ahead of the glide steps, so a value that arrived since the last block already takes
    // effect in this one.
    applyControls(controls.takeChanged());

    // The gains are stepped once per block before any branch, so they go on towards their targets
    // during bypass and cue as well.
    const float gi = inputGain.step();
    const float go = outputGain.step();

    // "Low Freq" waits while "Low Gain" glides.
    if (lowGainGlide.step() || lowFreqGlide.step())
        updateLowBand();

    if (active == 0)
    {
        bypass(outputs, inputs);
    }
    else if (bands.cue != cueNone && !bands.eqOff)
    {
        // Switching the equaliser off also disables the cue, and the signal then takes the normal
        // path through the preamp and output stages.
        processCued(outputs, inputs, gi, go);
    }
    else
    {
        for (int c = 0; c < channels.numInputs; ++c)
            processChannel(c, outputs[c], inputs[c], gi, go);
        channels.fanOut(outputs);
    }
}

void PreampBandEQ::bypass(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    for (int c = 0; c < channels.numInputs; ++c)
    {
        if (oversamplingOn)
        {
            // through both stages' dry delays, as the processed signal is
            inputOversamplers[c].bypassBlock(scratchBlock, inputs[c]);
            outputOversamplers[c].bypassBlock(outputs[c], scratchBlock);
        }
        else
        {
            blockCopy(outputs[c], inputs[c]);
        }
    }
    channels.fanOut(outputs);
}

// Plays one band's difference response between the input and output gains. The saturation stages,
// the DC blockers and the high- and low-pass pair are left out, so nothing but that band is heard.
void PreampBandEQ::processCued(SampleBlock* outputs, const SampleBlock* inputs, float gi,
                               float go) noexcept
{
    for (int c = 0; c < channels.numInputs; ++c)
    {
        float* out = outputs[c].data;
        blockScale(out, inputs[c].data, gi);

        switch (bands.cue)
        {
            case cueLow:
                lowSection[c].processBlock(out);
                lowFirstOrder[c].processBlock(out);
                break;
            case cueMid2:
                mid2Section[c].processBlock(out);
                break;
            case cueMid1:
                mid1Section[c].processBlock(out);
                break;
            default:
                highSection[c].processBlock(out);
                break;
        }

        blockScaleInPlace(out, go);
    }
    channels.fanOut(outputs);
}

// Works in place on out once the scaled input is there. The equaliser switch skips the bands and
// the pass filters, but the output stage and its DC blocker run regardless.
void PreampBandEQ::processChannel(int c, SampleBlock& out, const SampleBlock& in, float gi,
                                  float go) noexcept
{
    blockScale(out.data, in.data, gi);

    if (bands.preampDrive)
    {
        if (oversamplingOn)
            driveStageOversampled(c, out);
        else
            driveStage(c, out);
        // Squaring a signal gives a result that is never negative, so the added harmonics carry an
        // offset. It is removed here, before the bands can amplify it.
        inputDcBlocker[c].processBlock(out.data);
    }
    else if (oversamplingOn)
    {
        // Without drive the signal is still delayed, so the latency stays the same when the gain
        // control crosses between its ranges.
        inputOversamplers[c].delayBlock(out);
    }

    if (!bands.eqOff)
    {
        lowSection[c].processBlock(out.data);
        lowFirstOrder[c].processBlock(out.data);
        mid1Section[c].processBlock(out.data);
        mid2Section[c].processBlock(out.data);
        highSection[c].processBlock(out.data);
    }

    if (oversamplingOn)
        outputStageOversampled(c, out);
    else
        outputStage(c, out);
    outputDcBlocker[c].processBlock(out.data);

    if (!bands.eqOff)
    {
        hpfFirstOrder[c].processBlock(out.data);
        hpfSection[c].processBlock(out.data);
        lpfFirstOrder[c].processBlock(out.data);
        lpfSection[c].processBlock(out.data);
    }

    blockScaleInPlace(out.data, go);
}

// Clips the signal, then adds the square of a low-passed copy. Filtering before the squaring
// limits which frequencies create harmonics.
void PreampBandEQ::driveStage(int c, SampleBlock& out) noexcept
{
    inputClipper.process(out.data, blockSize);
    inputSaturationLowpass[c].processBlockTo(scratchBlock.data, out.data);
    addSquared(out.data, scratchBlock.data);
}

void PreampBandEQ::driveStageOversampled(int c, SampleBlock& out) noexcept
{
    auto& oversampler = inputOversamplers[c];
    constexpr int count = 2 * blockSize;

    // Must come first, while out still holds the dry signal; the decimator overwrites it at the
    // end.
    ModelChannels::keepBypassHistory(oversampler, out);
    halfbandUpsample2x(oversampler.stage1State, oversampledBuffer, out.data, blockSize);
    inputClipper.process(oversampledBuffer, count);
    std::copy(oversampledBuffer, oversampledBuffer + count, harmonicBuffer);
    // The doubled buffer is filtered as two consecutive blocks. The first half has to go first,
    // because the filter carries its history from one call to the next.
    inputSaturationLowpass[c].processBlock(harmonicBuffer);
    inputSaturationLowpass[c].processBlock(harmonicBuffer + blockSize);
    addSquared(oversampledBuffer, harmonicBuffer);
    addSquared(oversampledBuffer + blockSize, harmonicBuffer + blockSize);
    oversampler.decimator.decimate2x(out.data, oversampledBuffer);
}

void PreampBandEQ::outputStage(int c, SampleBlock& out) noexcept
{
    // Without oversampling the signal itself is clipped.
    outputClipper.process(out.data, blockSize);
    outputSaturationLowpass[c].processBlockTo(scratchBlock.data, out.data);
    addSquared(out.data, scratchBlock.data);
}

// Unlike driveStageOversampled, the upsampled copy becomes nothing but harmonics: low-passed,
// clipped, squared, then decimated into scratchBlock. The direct signal never passes through the
// resampling filters.
void PreampBandEQ::outputStageOversampled(int c, SampleBlock& out) noexcept
{
    auto& oversampler = outputOversamplers[c];
    constexpr int count = 2 * blockSize;

    // Only the harmonic path is clipped; the signal is delayed to meet it.
    ModelChannels::keepBypassHistory(oversampler, out);
    halfbandUpsample2x(oversampler.stage1State, oversampledBuffer, out.data, blockSize);
    outputSaturationLowpass[c].processBlock(oversampledBuffer);
    outputSaturationLowpass[c].processBlock(oversampledBuffer + blockSize);
    outputClipper.process(oversampledBuffer, count);
    for (int i = 0; i < count; ++i)
        oversampledBuffer[i] *= oversampledBuffer[i];
    oversampler.decimator.decimate2x(scratchBlock.data, oversampledBuffer);
    // Delays the direct signal by the lag of the up- and downsampling path. Adding the harmonics
    // without this would mix them with later samples than those that produced them.
    oversampler.delayBlock(out);
    blockAddScaledInPlace(out.data, scratchBlock.data, harmonicGain);
}

float PreampBandEQ::getMeter(int) noexcept
{
    // This model measures nothing for display, so the reading is a constant 0 whatever the index.
    return 0.0f;
}
