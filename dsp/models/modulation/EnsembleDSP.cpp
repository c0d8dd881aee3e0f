/*
 * Chains input conditioning, one of three pairs of chorus sections, a stereo width stage, a
 * two-band equaliser and a wet/dry mix. New values wait in controls, and the tempo in
 * pendingTempo, until process collects them at the start of a block; applyControl routes each
 * value to a section or to the model's own state. process then derives one envelope and one random
 * value per block and passes both to the sections through runSections. Meter levels and the
 * envelope are published as atomics for getMeter.
 */
#include "dsp/models/modulation/EnsembleDSP.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/common/PreparedSampleRate.h"

#include <algorithm>
#include <cmath>

namespace
{
using PD = ParameterDescriptor;
constexpr int blockSize = SampleBlock::numSamples;

float gainOfDb(float dB) noexcept
{
    return std::pow(10.0f, dB / 20.0f);
}

/** The section of a pair (0 or 1) whose rows start at first, and the row within it, when
    index lies in one of the two; -1 otherwise. */
int sectionOf(int index, int first, int rowsPerSection, int& row) noexcept
{
    // With 9 rows per section, an offset of 11 gives section 1, row 2. Negative offsets must be
    // rejected before the division, which truncates towards zero and would put -1 in section 0.
    const int offset = index - first;
    if (offset < 0 || offset >= 2 * rowsPerSection)
        return -1;
    row = offset % rowsPerSection;
    return offset / rowsPerSection;
}
} // namespace

// A parameter's index is its place in this table. The two sections of a pair must stay adjacent
// and list their rows in the same order, because applyControl finds section and row by arithmetic
// alone.
const ParameterDescriptor EnsembleDSP::parameterTable[numParameters] = {
    {PD::integer, 0.0f, 2.0f, 0, "Input Mode", nullptr},
    {PD::linear, -15.0f, 15.0f, 0, "In Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "EQon", nullptr},
    {PD::linear, -15.0f, 15.0f, 0, "EQ1 Gain", nullptr},
    {PD::logarithmic, 40.0f, 5000.0f, 0, "EQ1 Freq", nullptr},
    {PD::logarithmicWithEnds, 0.2f, 20.0f, 0, "EQ1 Q", nullptr},
    {PD::linear, -15.0f, 15.0f, 0, "EQ2 Gain", nullptr},
    {PD::logarithmic, 200.0f, 20000.0f, 0, "EQ2 Freq", nullptr},
    {PD::logarithmicWithEnds, 0.2f, 20.0f, 0, "EQ2 Q", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Random", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Timeline Sync on/off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Dual on/off", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Stereo", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Mix", "%"},
    {PD::linear, -15.0f, 15.0f, 0, "Out Level", "dB"},
    {PD::linear, 0.3f, 2.3f, 0, "Ensemble1 Speed", "Hz"},
    {PD::integer, 0.0f, 15.0f, 0, "sync_speed", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "sync_speed", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Ensemble1 Speed Env", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "Ensemble1 Depth", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Ensemble1 Depth Env", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Ensemble1 Shape", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Ensemble1 Amount", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Ensemble1 Amount Env", nullptr},
    {PD::linear, 0.3f, 2.3f, 0, "Ensemble2 Speed", "Hz"},
    {PD::integer, 0.0f, 15.0f, 0, "sync_speed", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "sync_speed", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Ensemble2 Speed Env", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "Ensemble2 Depth", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Ensemble2 Depth Env", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Ensemble2 Shape", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Ensemble2 Amount", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Ensemble2 Amount Env", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Dimension1 Mode1", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Dimension1 Mode2", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Dimension1 Mode3", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Dimension1 Mode4", nullptr},
    {PD::logarithmic, 0.1f, 2.5f, 0, "Dimension1 Speed", "Hz"},
    {PD::integer, 0.0f, 15.0f, 0, "sync_speed", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "sync_speed", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Dimension1 Speed Env", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "Dimension1 Depth", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Dimension1 Depth Env", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Dimension1 Shape", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Dimension1 Amount", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Dimension1 Amount Env", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Dimension2 Mode1", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Dimension2 Mode2", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Dimension2 Mode3", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Dimension2 Mode4", nullptr},
    {PD::logarithmic, 0.1f, 2.5f, 0, "Dimension2 Speed", "Hz"},
    {PD::integer, 0.0f, 15.0f, 0, "sync_speed", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "sync_speed", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Dimension2 Speed Env", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "Dimension2 Depth", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Dimension2 Depth Env", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Dimension2 Shape", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Dimension2 Amount", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Dimension2 Amount Env", nullptr},
    {PD::logarithmic, 0.1f, 5.0f, 0, "Symphonic1 Speed", "Hz"},
    {PD::integer, 0.0f, 15.0f, 0, "sync_speed", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "sync_speed", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Symphonic1 Speed Env", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "Symphonic1 Depth", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Symphonic1 Depth Env", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Symphonic1 Shape", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Symphonic1 Amount", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Symphonic1 Amount Env", nullptr},
    {PD::logarithmic, 0.1f, 5.0f, 0, "Symphonic2 Speed", "Hz"},
    {PD::integer, 0.0f, 15.0f, 0, "sync_speed", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "sync_speed", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Symphonic2 Speed Env", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "Symphonic2 Depth", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Symphonic2 Depth Env", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Symphonic2 Shape", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Symphonic2 Amount", nullptr},
    {PD::linear, -100.0f, 100.0f, 0, "Symphonic2 Amount Env", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Oversampling", nullptr},
};

EnsembleDSP::EnsembleDSP() : TableModel(parameterTable, numParameters, chainKind)
{
    inputClipper.setShape(Clipper::quadraticKnee, 1.85f, -1.85f, 0.5f, -0.5f);
    for (auto& meter : meters)
        meter.setMode(MeterBallistics::vuMode);
    randomLfo.setShape(Lfo::sampleAndHold, 0.8f, 0.5f);
    prepare(1, 2, 44100.0f);
}

// Clears signal histories, meters and the envelope and restarts the random LFO; control values,
// gain glides and fades keep their state.
void EnsembleDSP::reset() noexcept
{
    for (auto& meter : meters)
        meter.reset();
    detectorHighpass.clearHistory();
    for (int c = 0; c < 2; ++c)
    {
        inputHighpass[c].clearHistory();
        eq1[c].clearHistory();
        eq2[c].clearHistory();
    }
    envelope = 0.0f;
    SectionControls::restartLfo(randomLfo, SectionControls::restartPhase);

    for (int s = 0; s < 2; ++s)
    {
        dimension[s].reset();
        symphonic[s].reset();
        ensemble[s].reset();
    }
}

void EnsembleDSP::prepare(int numInputs, int numOutputs, float newSampleRate)
{
    // A negative output count means as many outputs as inputs.
    channels.set(numInputs, numOutputs < 0 ? numInputs : numOutputs);

    sampleRate = preparedSampleRate(newSampleRate, sampleRate);

    detectorHighpass.sampleRate = sampleRate;
    detectorHighpass.setHighpass(240.0f);
    inputHighpass[0].sampleRate = sampleRate;
    inputHighpass[0].setHighpass(16.0f);
    inputHighpass[1].copyDesignFrom(inputHighpass[0]);
    // Applied once per block, this factor lets the envelope decay to 1% of its value in half a
    // second, whatever the sample rate.
    envelopeCoefficient = std::pow(0.01f, blockSize / (0.5f * sampleRate));
    for (auto& meter : meters)
        meter.setSampleRate(sampleRate);

    SectionControls::clockLfoPerBlock(randomLfo, sampleRate);
    // The random LFO ticks once per block, so its smoother is designed for the block rate rather
    // than the audio rate.
    randomSmoother.sampleRate = sampleRate / blockSize;
    randomSmoother.setLowpass(3.0f, 1.2f);

    // The sections need the new rate before the pending values below are applied to them.
    for (int s = 0; s < 2; ++s)
    {
        dimension[s].prepare(sampleRate, channels.numInputs, channels.numOutputs);
        symphonic[s].prepare(sampleRate, channels.numInputs, channels.numOutputs);
        ensemble[s].prepare(sampleRate, channels.numInputs, channels.numOutputs);
    }
    // A complete fade between single and dual operation takes 0.2 seconds of blocks.
    dualFadeStep = blockSize / (0.2f * sampleRate);

    // Values handed over before the first block are applied here; no audio runs meanwhile.
    controls.forEachChanged([this](int index, float value) { applyControl(index, value); });
    updateEqualiser();
}

int EnsembleDSP::getInfo(EffectInfo& info) noexcept
{
    TableModel::getInfo(info);
    info.usesTempo = true;
    return 0;
}

// The normalised position is kept under the call's own index for getMeter, while the value itself
// waits for the next block.
void EnsembleDSP::takeParameter(int index, float value, float n) noexcept
{
    displayValues[index].store(n, std::memory_order_relaxed);
    // Both switches set the one dual state: the later call wins.
    controls.store(index == timelineSync ? dualOn : index, value);
}

void EnsembleDSP::setBpm(float bpm) noexcept
{
    pendingTempo.store(bpm, std::memory_order_relaxed);
}

// Sets a fade target instead of switching at once; process moves activeFade towards it, and the
// sections keep running while the model is inactive.
void EnsembleDSP::setActive(int newActive) noexcept
{
    activeSwitch = newActive != 0;
    active = newActive;
    activeFadeTarget = activeSwitch ? 1.0f : 0.0f;
}

void EnsembleDSP::applyControl(int index, float value) noexcept
{
    float n = ParameterDescriptor::valueToNormalised(parameterTable[index], value);
    int row = 0;

    if (const int s = sectionOf(index, ensemble1Rows, EnsembleSection::numRows, row); s >= 0)
        return ensemble[s].apply(row, value, n);
    if (const int s = sectionOf(index, dimension1Rows, DimensionSection::numRows, row); s >= 0)
        return dimension[s].apply(row, value, n);
    if (const int s = sectionOf(index, symphonic1Rows, SymphonicSection::numRows, row); s >= 0)
        return symphonic[s].apply(row, value, n);

    switch (index)
    {
        case inputMode:
            mode = std::clamp(static_cast<int>(value), 0, 2);
            break;
        case inLevel:
            inLevelGlide.target = gainOfDb(value);
            // More input level also tightens the clipper. The outer points shrink from 1.8 at n =
            // 0 to 0.8 at n = 1 and the inner ones from 0.925 to 0.425, so at 0 dB (n = 0.5) they
            // are 1.3 and 0.675.
            inputClipper.setShape(Clipper::quadraticKnee, 1.8f - n, n - 1.8f, (1.85f - n) / 2.0f,
                                  (n - 1.8f) / 2.0f);
            break;
        case eqOn:
            equaliserOn = value > 0.5f;
            updateEqualiser();
            break;
        case eq1Gain:
            eq1GainDb = value;
            updateEqualiser();
            break;
        case eq1Freq:
            eq1FreqHz = value;
            updateEqualiser();
            break;
        case eq1Q:
            eq1Quality = value;
            updateEqualiser();
            break;
        case eq2Gain:
            eq2GainDb = value;
            updateEqualiser();
            break;
        case eq2Freq:
            eq2FreqHz = value;
            updateEqualiser();
            break;
        case eq2Q:
            eq2Quality = value;
            updateEqualiser();
            break;
        case random:
            // The control raises depth and rate together: n = 0.25 gives an amount of 1.2 and a
            // rate of 1.4 Hz. The square root makes the amount rise quickly at low settings.
            randomAmount = 2.4f * std::sqrt(n);
            SectionControls::setLfoFrequency(randomLfo, 4.0f * n + 0.4f);
            break;
        case dualOn:
            dual = value > 0.5f;
            // Before the first block there is no sound to fade, so the state jumps to its target;
            // later changes ramp in process.
            if (!started)
                dualFade = dual ? 1.0f : 0.0f;
            break;
        case stereo:
            stereoWidth.target = 2.0f * n;
            break;
        case mix:
            mixGlide.target = n;
            break;
        case outLevel:
            outLevelGlide.target = gainOfDb(value);
            break;
        default:
            break;
    }
}

void EnsembleDSP::updateEqualiser() noexcept
{
    eq1[0].sampleRate = eq2[0].sampleRate = sampleRate;

    if (!equaliserOn)
    {
        eq1[0].setPassThrough();
        eq2[0].setPassThrough();
    }
    else
    {
        if (eq1Quality < 0.20001f)
            eq1[0].setLowShelf(eq1GainDb, eq1FreqHz, 0.7f, 0.7f);
        else if (eq1Quality > 19.99999f)
            eq1[0].setHighpass(eq1FreqHz, 0.707f * std::pow(0.1f, eq1GainDb / 30.0f));
        else
            eq1[0].setPeak(eq1GainDb, eq1FreqHz, eq1Quality);

        if (eq2Quality < 0.20001f)
            eq2[0].setHighShelf(eq2GainDb, eq2FreqHz, 0.7f, 0.7f);
        else if (eq2Quality > 19.99999f)
            eq2[0].setLowpass(eq2FreqHz, 0.707f * std::pow(0.1f, eq2GainDb / 30.0f));
        else
            eq2[0].setPeak(eq2GainDb, eq2FreqHz, eq2Quality);
    }

    eq1[1].copyDesignFrom(eq1[0]);
    eq2[1].copyDesignFrom(eq2[0]);
}

void EnsembleDSP::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    controls.forEachChanged([this](int index, float value) { applyControl(index, value); });
    if (const float bpm = pendingTempo.load(std::memory_order_relaxed); bpm != appliedTempo)
    {
        appliedTempo = bpm;
        for (int s = 0; s < 2; ++s)
        {
            dimension[s].setTempo(bpm);
            symphonic[s].setTempo(bpm);
            ensemble[s].setTempo(bpm);
        }
    }

    // Set after the controls are applied, so a dual setting that arrives with the first block
    // still takes effect without a fade.
    started = true;
    const int numInputs = channels.numInputs, numOutputs = channels.numOutputs;

    // outputs[0] serves as scratch space here, before the inputs have been read for conditioning
    // and for the dry signal, so outputs must not share memory with inputs.
    followEnvelope(outputs[0], inputs);
    const float randomValue = nextRandomValue();

    const float inputGain = inLevelGlide.step();
    for (int c = 0; c < numInputs; ++c)
    {
        blockScale(conditioned[c].data, inputs[c].data, inputGain);
        inputClipper.process(conditioned[c].data, blockSize);
        inputHighpass[c].processBlock(conditioned[c].data);
    }

    dualFade =
        dual ? std::min(1.0f, dualFade + dualFadeStep) : std::max(0.0f, dualFade - dualFadeStep);
    runSections(envelope, randomValue, outputs);

    const float width = stereoWidth.step();
    if (numOutputs > 1)
    {
        // Keeps the sum of the channels and scales their difference by k. A width of 0 gives 0.5
        // and 0.5, which is mono; a width of 1 gives 1.0325 and -0.0325, slightly wider than the
        // sections' own image.
        const float k = 1.065f * width;
        const float same = (1.0f + k) * 0.5f, other = (1.0f - k) * 0.5f;
        for (int i = 0; i < blockSize; ++i)
        {
            const float left = outputs[0].data[i], right = outputs[1].data[i];
            outputs[0].data[i] = left * same + right * other;
            outputs[1].data[i] = left * other + right * same;
        }
    }

    // The step is per block, so a complete fade lasts 5000 blocks.
    activeFade = activeFade < activeFadeTarget ? std::min(activeFadeTarget, activeFade + 0.0002f)
                                               : std::max(activeFadeTarget, activeFade - 0.0002f);
    const float m = mixGlide.step();
    const float g = outLevelGlide.step();
    // Both paths are at full level in the middle of the mix, and each half of the range fades one
    // of them: m = 0.25 gives wet 0.5 and dry 1 before gain. With activeFade at 0, wet is 0 and
    // dry is 1, so the input passes without the output gain.
    const float wet = g * std::min(1.0f, 2.0f * m) * activeFade;
    const float dry = g * std::min(1.0f, 2.0f - 2.0f * m) * activeFade + 1.0f - activeFade;

    for (int c = 0; c < numOutputs; ++c)
    {
        auto& out = outputs[c];
        // The meter reads the section output after the width stage but before equaliser, mix and
        // output gain. The dry signal added below is the raw input, so neither the input gain, the
        // clipper nor the equaliser affects it.
        publishedMeters[c].store(meters[c].processBlock(out.data), std::memory_order_relaxed);
        eq1[c].processBlock(out.data);
        eq2[c].processBlock(out.data);
        blockScaleInPlace(out.data, wet);
        blockAddScaledInPlace(out.data, inputs[numInputs > 1 ? c : 0].data, dry);
    }
}

void EnsembleDSP::followEnvelope(SampleBlock& scratch, const SampleBlock* inputs) noexcept
{
    if (channels.numInputs == 1)
    {
        detectorHighpass.processBlockTo(scratch.data, inputs[0].data);
    }
    else
    {
        blockAdd(scratch.data, inputs[0].data, inputs[1].data);
        blockScaleInPlace(scratch.data, 0.6f);
        detectorHighpass.processBlock(scratch.data);
    }

    // Uses the block's RMS level, so a sine of amplitude 0.5 well above the 240 Hz high-pass reads
    // about 2.1. The lower limit on the envelope keeps it from decaying into denormal numbers.
    const float level = 6.0f * std::sqrt(blockSumOfSquares(scratch.data) / blockSize);
    envelope =
        std::max(1.0e-6f, envelopeCoefficient * envelope + (1.0f - envelopeCoefficient) * level);
    publishedEnvelope.store(envelope, std::memory_order_relaxed);
}

float EnsembleDSP::nextRandomValue() noexcept
{
    // Maps the LFO's -1..1 to 0..1 and smooths its steps before scaling. It must be called once
    // per block, since each call advances both the LFO and the smoother.
    return randomAmount * randomSmoother.processSample((randomLfo.tick() + 1.0f) * 0.5f);
}

// The first section of the chosen pair writes straight to the outputs; the second runs into
// secondSection, and just while dualFade is above 0. Sections of the other two modes are not
// processed, so their delay lines and LFOs stand still until their mode is selected again.
void EnsembleDSP::runSections(float e, float randomValue, SampleBlock* outputs) noexcept
{
    const auto run = [&](auto& pair)
    {
        pair[0].process(e, randomValue, outputs, conditioned);
        if (dualFade > 0.0f)
            pair[1].process(e, randomValue, secondSection, conditioned);
    };

    if (mode == ensembleMode)
        run(ensemble);
    else if (mode == symphonicMode)
        run(symphonic);
    else
        run(dimension);

    // Dual operation replaces the right channel alone: the left stays with the first section and
    // the right fades to the second section's right output. At a full fade a plain copy gives the
    // same result as the blend.
    if (dualFade > 0.0f && channels.numOutputs > 1)
    {
        if (dualFade >= 1.0f)
            blockCopy(outputs[1], secondSection[1]);
        else
            blockLerpInPlace(outputs[1].data, secondSection[1].data, dualFade);
    }
}

float EnsembleDSP::getMeter(int index) noexcept
{
    if (index == 0 || index == 1)
    {
        const float reading = publishedMeters[index].load(std::memory_order_relaxed);
        return reading < 1.0e-4f ? -10000.0f : 20.0f * std::log10(reading);
    }

    if (index >= 2 && index < numDisplayValues)
        return (2.0f * displayValues[index].load(std::memory_order_relaxed) - 1.0f) *
               publishedEnvelope.load(std::memory_order_relaxed);

    return -1000.0f;
}
