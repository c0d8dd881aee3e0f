/*
 * Runs each audio block through a program equaliser, a mid unit, low and high cuts, a clipper and
 * a saturation stage, and meters the clipping. Parameter changes wait in controls until process or
 * prepare takes them; applyRow turns each one into settings and Update bits, which tell
 * applyControls what to redesign. process then steps the glides and sends each input channel
 * through processChannel. Filters are designed at index 0 and copied to index 1, so both channels
 * share coefficients but keep their own history. prepare must store the sample rate in the
 * sections before they are designed.
 */
#include "dsp/models/equalisers/BoostCutEQDSP.h"

#include "dsp/core/BlockOps.h"
#include "dsp/filters/Upsampling.h"
#include "dsp/models/common/PreparedSampleRate.h"
#include "dsp/models/common/SectionPairs.h"
#include "dsp/models/equalisers/BoostCutDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace sectionpairs;
using PD = ParameterDescriptor;
constexpr int blockSize = SampleBlock::numSamples;
// Half a block at the base rate fills a whole block at twice the rate: 16 samples become 32.
constexpr int halfBlock = blockSize / 2;
// The meter's release multiplies, so it would creep towards zero without getting there; below this
// value the reading is set to zero.
constexpr float readingFloor = 1.0e-4f;
constexpr float meterScale = 15.0f;

float dbToGain(float dB) noexcept
{
    // 20 dB is a factor of ten in amplitude, so 6 dB gives about 1.995 and -6 dB about 0.501.
    return std::pow(10.0f, dB / 20.0f);
}
} // namespace

// The rows follow the order of the Param enum, because applyRow uses one number both to find the
// descriptor here and to pick its case. Move a row and the enum must move with it. Clipper runs up
// to 1 because values above 0 switch the clipper off.
const ParameterDescriptor BoostCutEQDSP::parameterTable[numParameters] = {
    {PD::integer, 0.0f, 1.0f, 0, "HPF/LPF On", nullptr},
    {PD::linear, -15.0f, 15.0f, 0, "In Level", "dB"},
    {PD::linear, -15.0f, 15.0f, 0, "Out Level", "dB"},
    {PD::linear, -12.0f, 1.0f, 0, "Clipper", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Mid On", nullptr},
    {PD::linear, -12.0f, 12.0f, 0, "Mid Level", "dB"},
    {PD::integer, 0.0f, 4.0f, 0, "Peak Freq", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "Peak Boost", nullptr},
    {PD::integer, 0.0f, 10.0f, 0, "DP Freq", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "DP Boost", nullptr},
    {PD::integer, 0.0f, 4.0f, 0, "Peak Freq", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "Peak Boost", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "EQP On", nullptr},
    {PD::linear, -12.0f, 12.0f, 0, "EQP Level", "dB"},
    {PD::linear, 0.0f, 10.0f, 0, "Boost", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "Atten", nullptr},
    {PD::integer, 0.0f, 3.0f, 0, "Low CPS", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "Bandwidth", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "Boost", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "Atten", nullptr},
    {PD::integer, 0.0f, 6.0f, 0, "High Frequency KCS", nullptr},
    {PD::integer, 0.0f, 2.0f, 0, "Atten Sel", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "High Cut", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "Low Cut", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Oversampling", nullptr},
    {PD::linear, -24.0f, 0.0f, 0, "Calibration", nullptr},
};

BoostCutEQDSP::BoostCutEQDSP()
    : TableModel(parameterTable, numParameters, effectKind, {oversampling, 3})
{
    for (auto& oversampler : oversamplers)
        oversampler.factor = 2;

    // The glides must hold their starting values before prepare runs, because updateProgram
    // designs from what they currently hold. These defaults equal the ones inside settings, so
    // nothing moves until a control changes.
    const BoostCutProgram start;
    const auto startAt = [](ValueGlide& glide, float value)
    {
        glide.target = value;
        glide.jumpToTarget();
        glide.multiplicative = 0;
        glide.coarse = 1; // 0.01 per block
    };
    startAt(highBoostGlide, start.highBoost);
    startAt(highAttenGlide, start.highAtten);
    startAt(lowBoostGlide, start.lowBoost);
    startAt(bandwidthGlide, start.bandwidth);
    startAt(lowAttenGlide, start.lowAtten);

    for (auto& stage : stages)
    {
        stage.init();
        stage.setVoicing(2);
    }

    // prepare reshapes the clipper just when a clipper change is pending, so the first shape is
    // made here from the default clipLevel of 1.
    updateClipper();
    prepare(2, 2, 44100.0f);
    reset();
}

// Clears the filter, oversampler and stage histories of both channels and the meter, but leaves
// settings and glides alone, so a glide under way carries on from where it is.
void BoostCutEQDSP::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        for (auto* sections : {lowCutSection, highCutSection, peak1Section, dipSection,
                               peak2Section, programLowSection, programBellSection, bumpSection})
            sections[c].clearHistory();
        for (auto* sections : {lowCutFirstOrder, highCutFirstOrder, programShelf, top32k, sub9})
            sections[c].clearHistory();
        oversamplers[c].reset();
        stages[c].reset();
    }

    clipReading = 0.0f;
    meterReading.store(0.0f, std::memory_order_relaxed);
}

void BoostCutEQDSP::prepare(int numInputs, int numOutputs, float newSampleRate)
{
    channels.set(numInputs, numOutputs);

    sampleRate = preparedSampleRate(newSampleRate, sampleRate);

    // The saturation stage: its low frequencies lifted 6 dB before the shaper and lowered after
    // it, its harmonics freed of DC.
    auto& stage = stages[0];
    stage.setSampleRate(sampleRate);
    stages[1].setSampleRate(sampleRate);
    stage.postFilter.setHighpass(10.0f);
    // The two shelf gains multiply to 1, so the lift and the later cut cancel for a signal the
    // shaper leaves alone. Change one and the other must follow.
    stage.preFilter.setLowShelf(34.0f, 1.9952624f);
    stage.outputFilter.setLowShelf(34.0f, 0.5011872f);
    stage.setPolynomial(0.008f, 0.005f, 0.005f, 0.005f, 0.0033f, 0.0025f);
    stages[1].copySettings(stage);

    // The rate goes to index 0 alone, since the designs are made there and then copied.
    for (auto* sections : {lowCutSection, highCutSection, peak1Section, dipSection, peak2Section,
                           programLowSection, programBellSection, bumpSection})
        sections[0].sampleRate = sampleRate;
    for (auto* sections : {lowCutFirstOrder, highCutFirstOrder, programShelf, top32k, sub9})
        sections[0].sampleRate = sampleRate;
    lowCpsHighpass.sampleRate = sampleRate;

    // Values handed over before the first block are applied here; no audio runs meanwhile.
    applyControls(controls.takeChanged());
    // applyControls redesigns just what changed and returns early when nothing is pending. A new
    // sample rate makes every design out of date, so they are all made again here.
    updateMid();
    updateProgram();
    updateCuts();
    boostcutdesign::designFixed(bumpSection[0], top32k[0], sub9[0]);
    copyToSecond(bumpSection);
    copyToSecond(top32k);
    copyToSecond(sub9);

    // a 0.1 s release counted in blocks
    clipRelease = 1.0f - std::pow(2.7185f, -1.0f / (sampleRate * 0.1f / blockSize));
    curve.markOutOfDate();
}

// The value goes two ways: into controls for the next block, and straight into drawnSettings. The
// drawn program values therefore reach their end at once, while the glides for the audio are still
// moving. The normalised argument is left unnamed because applyRow works it out itself.
void BoostCutEQDSP::takeParameter(int index, float value, float) noexcept
{
    controls.store(index, value);
    applyRow(drawnSettings, index, value);
    curve.markOutOfDate();
}

// It is static and is handed the record to write, so either thread can run it on its own copy. It
// leaves the redesign to the caller: drawnSettings needs none here, while applyControls collects
// the bits.
int BoostCutEQDSP::applyRow(BoostCutSettings& s, int row, float value) noexcept
{
    // n is the value's place within its row's range, so a boost of 7 on 0..10 becomes 0.7. Switch
    // positions, levels and the two cuts use the plain value instead.
    const float n = ParameterDescriptor::valueToNormalised(parameterTable[row], value);
    auto& program = s.program;

    switch (row)
    {
        case cutsOn:
            s.cutsOn = value > 0.5f;
            return updatesNone;
        case inLevel:
            s.inLevel = dbToGain(value);
            return updatesNone;
        case outLevel:
            s.outLevel = dbToGain(value);
            return updatesNone;
        case clipper:
            // At -6 the clipper is on with a level of about 0.501. At 0.5 a level is still stored,
            // but the next line switches the clipper off.
            s.clipLevel = dbToGain(value);
            s.clipperOn = value <= 0.0f;
            return updatesClipper;
        case midOn:
            s.midOn = value > 0.5f;
            return updatesNone;
        case midLevel:
            s.midLevel = dbToGain(value);
            return updatesNone;
        case peak1Freq:
            s.peak1Freq = value;
            return updatesMid;
        case peak1Boost:
            s.peak1Boost = n;
            return updatesMid;
        case dipFreq:
            s.dipFreq = value;
            return updatesMid;
        case dipBoost:
            s.dipBoost = n;
            return updatesMid;
        case peak2Freq:
            s.peak2Freq = value;
            return updatesMid;
        case peak2Boost:
            s.peak2Boost = n;
            return updatesMid;
        case programOn:
            s.programOn = value > 0.5f;
            return updatesNone;
        case programLevel:
            s.programLevel = dbToGain(value);
            return updatesNone;
        case lowBoost:
            program.lowBoost = n;
            return updatesProgram;
        case lowAtten:
            program.lowAtten = n;
            return updatesProgram;
        case lowCps:
            s.lowCps = value;
            return updatesProgram;
        case bandwidth:
            program.bandwidth = n;
            return updatesProgram;
        case highBoost:
            program.highBoost = n;
            return updatesProgram;
        case highAtten:
            program.highAtten = n;
            return updatesProgram;
        case highKcs:
            s.highKcs = value;
            return updatesProgram;
        case attenSel:
            s.attenSel = value;
            return updatesProgram;
        case highCut:
            s.highCut = value;
            return updatesCuts;
        case lowCut:
            s.lowCut = value;
            return updatesCuts;
        case oversampling:
            s.oversampling = value > 0.5f;
            return updatesNone;
        case calibration:
            // -14 is the neutral position, with a gain of 1. Lower values drive harder: -24 gives
            // 10 dB, about 3.16, while 0 gives -14 dB, about 0.2.
            s.calibration = dbToGain(-14.0f - value);
            return updatesNone;
        default:
            return updatesNone;
    }
}

void BoostCutEQDSP::applyControls(uint32_t changed) noexcept
{
    if (changed == 0)
        return;

    // The bits of all changed rows are gathered first, so moving three mid controls within one
    // block costs one redesign and not three.
    int updates = updatesNone;
    for (int row = 0; row < numParameters; ++row)
        if (PendingControls<numParameters>::has(changed, row))
            updates |= applyRow(settings, row, controls.load(row));

    // Levels need no Update bit: their targets are written whenever any row has changed, and
    // process steps towards them once per block.
    inputGain.target = settings.inLevel;
    outputGain.target = settings.outLevel;
    midGain.target = settings.midLevel;
    programGain.target = settings.programLevel;

    // The program's controls glide there; the other program switches act at once.
    const auto glideTo = [changed](int row, ValueGlide& glide, float target)
    {
        if (PendingControls<numParameters>::has(changed, row))
            glide.glideTo(target);
    };
    const auto& program = settings.program;
    glideTo(highBoost, highBoostGlide, program.highBoost);
    glideTo(highAtten, highAttenGlide, program.highAtten);
    glideTo(lowBoost, lowBoostGlide, program.lowBoost);
    glideTo(bandwidth, bandwidthGlide, program.bandwidth);
    glideTo(lowAtten, lowAttenGlide, program.lowAtten);

    if (updates & updatesMid)
        updateMid();
    // This design still uses the glides' present values. It brings in a changed frequency switch
    // at once, while a moved boost or attenuation is heard as process steps its glide.
    if (updates & updatesProgram)
        updateProgram();
    if (updates & updatesCuts)
        updateCuts();
    if (updates & updatesClipper)
        updateClipper();
}

void BoostCutEQDSP::updateMid() noexcept
{
    boostcutdesign::designMid(settings, peak1Section[0], dipSection[0], peak2Section[0]);
    copyToSecond(peak1Section);
    copyToSecond(dipSection);
    copyToSecond(peak2Section);
}

void BoostCutEQDSP::updateProgram() noexcept
{
    // The values come from the glides and not from settings.program, which already holds the end
    // values; designing from those would make the sound jump.
    BoostCutProgram current;
    current.highBoost = highBoostGlide.current;
    current.highAtten = highAttenGlide.current;
    current.lowBoost = lowBoostGlide.current;
    current.bandwidth = bandwidthGlide.current;
    current.lowAtten = lowAttenGlide.current;

    // lowCpsHighpass is passed because designProgram writes four sections. It has no second
    // channel and is not copied, as processChannel does not run it.
    boostcutdesign::designProgram(settings, current, programLowSection[0], programBellSection[0],
                                  programShelf[0], lowCpsHighpass);
    copyToSecond(programLowSection);
    copyToSecond(programBellSection);
    copyToSecond(programShelf);
}

void BoostCutEQDSP::updateCuts() noexcept
{
    boostcutdesign::designCuts(settings, lowCutSection[0], lowCutFirstOrder[0], highCutSection[0],
                               highCutFirstOrder[0]);
    copyToSecond(lowCutSection);
    copyToSecond(lowCutFirstOrder);
    copyToSecond(highCutSection);
    copyToSecond(highCutFirstOrder);
}

void BoostCutEQDSP::updateClipper() noexcept
{
    const float l = settings.clipLevel;
    // All four levels scale with clipLevel and are symmetric about zero. At -6 dB, l is about
    // 0.501, which gives 0.451 and 0.301 on either side.
    clipperShape.setShape(Clipper::quadraticKnee, 0.9f * l, -0.9f * l, 0.6f * l, -0.6f * l);
}

bool BoostCutEQDSP::stepProgramGlides() noexcept
{
    bool moved = false;
    // step stands before the || so that every glide is stepped even when an earlier one has moved.
    // The other way round, the later glides would wait until the earlier ones had arrived.
    for (auto* glide :
         {&highBoostGlide, &highAttenGlide, &lowBoostGlide, &bandwidthGlide, &lowAttenGlide})
        moved = glide->step() || moved;
    return moved;
}

void BoostCutEQDSP::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    // New targets must be in place before the steps below, so that a change starts to act in this
    // block.
    applyControls(controls.takeChanged());

    // The glides are stepped before the check of active, so levels and program controls keep
    // moving during bypass and do not resume from an old position.
    const float gi = inputGain.step();
    const float go = outputGain.step();
    const float gm = midGain.step();
    const float gp = programGain.step();

    if (stepProgramGlides())
        updateProgram();

    // Stays zero in bypass, so the meter then falls at its normal release.
    float amount = 0.0f;

    if (active == 0)
    {
        channels.bypass(outputs, inputs, oversamplers, settings.oversampling);
    }
    else
    {
        // Calibration sets the drive into the saturation stage; the linear path keeps its level.
        const float m = gi * settings.calibration;
        // The fourth root softens the drive. With the input level at 0 dB and calibration at -24,
        // m is about 3.16 but q only about 1.33.
        const float q = std::pow(m, 0.25f);
        // Takes back the calibration gain contained in m: (gi * calibration) * (go / calibration)
        // is gi * go. Calibration comes from a dB value and is at least about 0.2, so the division
        // holds.
        const float goCalibrated = go / settings.calibration;

        for (int c = 0; c < channels.numInputs; ++c)
            amount += processChannel(c, outputs[c], inputs[c], m, gp, gm, goCalibrated, q);
        channels.fanOut(outputs);

        // With two channels the sum is halved into a mean, so mono and stereo give the same
        // reading for the same signal.
        if (channels.numInputs >= 2)
            amount *= 0.5f;
    }

    // The meter jumps up at once and falls slowly. At 44.1 kHz clipRelease is about 0.0072, so
    // some 138 blocks without clipping bring a reading of 0.05 down to about 0.018.
    if (amount > clipReading)
        clipReading = amount;
    else
        clipReading += clipRelease * (amount - clipReading);
    if (clipReading < readingFloor)
        clipReading = 0.0f;
    // Relaxed order is enough because the reading is a single number and publishes no other data.
    meterReading.store(clipReading, std::memory_order_relaxed);
}

float BoostCutEQDSP::processChannel(int c, SampleBlock& out, const SampleBlock& in, float m,
                                    float gp, float gm, float go, float q) noexcept
{
    float* x = out.data;
    blockScale(x, in.data, m);

    // A unit that is off is skipped together with its level. Its filters keep the history from
    // when they last ran and start from it when switched on again.
    if (settings.programOn)
    {
        programLowSection[c].processBlock(x);
        programBellSection[c].processBlock(x);
        programShelf[c].processBlock(x);
        blockScaleInPlace(x, gp);
    }

    if (settings.midOn)
    {
        peak1Section[c].processBlock(x);
        dipSection[c].processBlock(x);
        peak2Section[c].processBlock(x);
        blockScaleInPlace(x, gm);
    }

    if (settings.cutsOn)
    {
        lowCutSection[c].processBlock(x);
        highCutSection[c].processBlock(x);
        lowCutFirstOrder[c].processBlock(x);
        highCutFirstOrder[c].processBlock(x);
    }

    // The output level is applied before the clipper and the saturation, so raising it also drives
    // both of them harder.
    blockScaleInPlace(x, go);

    float amount = 0.0f;
    if (settings.oversampling)
    {
        amount = saturateOversampled(c, out);
    }
    else
    {
        // Dividing by the number of samples gives a mean per sample, which keeps this reading on
        // the same scale as the one from saturateOversampled.
        if (settings.clipperOn)
            amount = clipperShape.processMeasured(x, blockSize) / blockSize;
        // The stage's input is raised by q and its output lowered by the same factor, so q changes
        // how hard the stage works more than how loud it is. The clipper has already run, so q
        // does not move the point where it acts.
        blockScaleInPlace(x, q);
        stages[c].process(out, stageScratch);
        blockScaleInPlace(x, 1.0f / q);
    }

    // The fixed shaping follows both paths at the base rate, the rate its sections were designed
    // for.
    bumpSection[c].processBlock(x);
    top32k[c].processBlock(x);
    sub9[c].processBlock(x);
    return amount;
}

float BoostCutEQDSP::saturateOversampled(int c, SampleBlock& out) noexcept
{
    auto& oversampler = oversamplers[c];
    // This has to see the unsaturated block, so it comes before the decimation that overwrites
    // out.
    ModelChannels::keepBypassHistory(oversampler, out);

    // 32 samples become two blocks of 32 at twice the rate.
    for (int half = 0; half < 2; ++half)
        halfbandUpsample2x(oversampler.stage1State, oversampledBlocks[half].data,
                           out.data + half * halfBlock, halfBlock);

    float amount = 0.0f;
    if (settings.clipperOn)
    {
        for (auto& block : oversampledBlocks)
            amount += clipperShape.processMeasured(block.data, blockSize);
        amount /= 2 * blockSize;
    }

    // The two blocks follow each other in time and the stage carries its state from one to the
    // next, so their order must be kept.
    for (auto& block : oversampledBlocks)
        stages[c].process(block, stageScratch);

    // Each block of 32 shrinks back to 16 samples. out can be overwritten now because both of its
    // halves were read by the upsampling loop.
    for (int half = 0; half < 2; ++half)
        oversampler.decimator.decimate2x(out.data + half * halfBlock, oversampledBlocks[half].data,
                                         halfBlock);
    return amount;
}

int BoostCutEQDSP::getDisplayData(int kind, float* buffer, int count) noexcept
{
    if (buffer == nullptr)
        return 0;

    switch (kind)
    {
        case displayColumnOfFrequency:
            // For this kind and the next, buffer[0] is an input and must hold a value; the answer
            // is the return value.
            return BoostCutCurve::columnOf(buffer[0], count);
        case displayFrequencyOfColumn:
            return BoostCutCurve::frequencyOf(buffer[0], count);
        case displayCurve:
            return curve.copyTo(buffer, count, drawnSettings, sampleRate);
        default:
            return 0;
    }
}

float BoostCutEQDSP::getMeter(int index) noexcept
{
    if (index != 0)
        return 0.0f;
    // A mean clip amount of 1/15, about 0.067, already shows as full scale; 0.02 shows as 0.3.
    return std::min(1.0f, meterScale * meterReading.load(std::memory_order_relaxed));
}
