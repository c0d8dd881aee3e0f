/*
 * Builds a chorus from four delay lines, two per output channel. Two saw LFOs, one 7.42 times
 * slower than the other, act as running phases, and fixed offsets derive three voices from them.
 * Each voice's slow and fast phases are shaped into swings and combined into one delay time. Both
 * channels use the second voice and differ in their other one; each sum then passes a low-pass and
 * a gain.
 */
#include "dsp/models/modulation/SymphonicSection.h"

#include "dsp/core/BlockOps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.283f;

/** x + offset, wrapped back into 0..1. */
float offsetPhase(float x, float offset) noexcept
{
    // One subtraction is enough while x is within 0..1 and offset below 1: 0.8 + 0.3 gives 0.1.
    const float y = x + offset;
    return y > 1.0f ? y - 1.0f : y;
}
} // namespace

SymphonicSection::SymphonicSection()
{
    slowLfo.setShape(Lfo::saw, speedHz / 7.42f, 0.5f);
    fastLfo.setShape(Lfo::saw, speedHz, 0.5f);
    prepare(44100.0f, 1, 2);
    reset();
}

void SymphonicSection::prepare(float newSampleRate, int inputs, int outputs)
{
    sampleRate = newSampleRate;
    numInputs = inputs;
    numOutputs = outputs;
    SectionControls::clockLfoPerBlock(slowLfo, sampleRate);
    SectionControls::clockLfoPerBlock(fastLfo, sampleRate);

    outputLowpass[0].sampleRate = sampleRate;
    outputLowpass[0].setLowpass(12000.0f, 1.8f);
    outputLowpass[1].copyDesignFrom(outputLowpass[0]);

    for (auto& line : lines)
        line.setSampleRate(sampleRate);
}

void SymphonicSection::reset() noexcept
{
    for (auto& line : lines)
        line.reset();
    for (auto& section : outputLowpass)
        section.clearHistory();

    SectionControls::restartLfo(slowLfo, SectionControls::restartPhase);
    SectionControls::restartLfo(fastLfo, SectionControls::restartPhase);
}

void SymphonicSection::apply(int row, float value, float normalised) noexcept
{
    if (controls.apply(row, value, normalised))
        return;

    const float bipolar = 2.0f * normalised - 1.0f;

    switch (row)
    {
        case SectionControls::speed:
            speedHz = value;
            break;
        case SectionControls::depth:
            // The row alone spans 0.3..1, so some sweep remains at its lowest setting and only the
            // envelope term can take the depth above 1.
            depth.target = 0.7f * normalised + 0.3f;
            break;
        case SectionControls::amount:
            amount.target = normalised;
            break;
        case SectionControls::shape:
            for (auto& line : lines)
                line.setFeedback(bipolar > 0.0f ? 0.6f * bipolar : 0.0f);
            shapeBlend = bipolar > 0.0f ? 0.0f : -bipolar;
            break;
        default:
            break;
    }
}

float SymphonicSection::shaped(float phase) const noexcept
{
    // Cosine and triangle both go from 1 at phase 0 to -1 at 0.5 and back, so the saw's wrap
    // causes no step in the delay. The sine below then folds w: 0.25 gives 1, 0.5 gives 0 and 0.75
    // gives -1.
    const float w = (1.0f - shapeBlend) * std::cos(twoPi * phase) +
                    shapeBlend * (2.0f * std::abs(2.0f * phase - 1.0f) - 1.0f);
    return std::sin(twoPi * w);
}

float SymphonicSection::voiceDelaySamples(float slow, float fast, float d,
                                          float randomValue) const noexcept
{
    // Below 1, d scales the swings around a fixed 3.9 ms; from 1 up it scales the centre too, and
    // both forms agree at 1. The swings reach 3.5 ms together, so with randomValue 0 the delay
    // stays at about 0.4 ms or more.
    const float s = shaped(slow), f = shaped(fast);
    const float seconds =
        d < 1.0f ? 0.0039f + 0.002f * d * s + 0.0015f * d * f + 0.0032f * d * randomValue
                 : (0.0035f + 0.002f * s + 0.0015f * f + 0.0032f * randomValue) * d + 0.0004f;
    return seconds * sampleRate;
}

void SymphonicSection::process(float envelope, float randomValue, SampleBlock* outputs,
                               const SampleBlock* inputs) noexcept
{
    controls.stepGlides();
    const float depthNow = depth.step();
    const float amountNow = amount.step();

    // The modulation is limited to -1..1, so the factor on speedHz runs from 1/4 to 4.
    const float f = std::exp2(2.0f * controls.speedModulation(envelope)) * speedHz;
    SectionControls::setLfoFrequency(slowLfo, f / 7.42f);
    SectionControls::setLfoFrequency(fastLfo, f);

    const float sA = (slowLfo.tick() + 1.0f) * 0.5f;
    const float fA = (fastLfo.tick() + 1.0f) * 0.5f;
    const float d = std::clamp(controls.depthEnvelope.current * envelope + depthNow, 0.0f, 3.0f);

    const float voice1 = voiceDelaySamples(sA, fA, d, randomValue);
    const float voice2 =
        voiceDelaySamples(offsetPhase(sA, 0.30f), offsetPhase(fA, 0.32f), d, randomValue);
    const float voice3 =
        voiceDelaySamples(offsetPhase(sA, 0.68f), offsetPhase(fA, 0.66f), d, randomValue);

    // outputs must not share memory with inputs: this call writes outputs[0] before the next one
    // reads inputs[0].
    lines[0].process(outputs[0].data, inputs[0].data, voice1);
    lines[1].process(scratch.data, inputs[0].data, voice2);
    blockAddInPlace(outputs[0].data, scratch.data);

    if (numOutputs > 1)
    {
        const float* right = inputs[numInputs > 1 ? 1 : 0].data;
        lines[2].process(outputs[1].data, right, voice3);
        lines[3].process(scratch.data, right, voice2);
        blockAddInPlace(outputs[1].data, scratch.data);
    }

    // An amount of 1 without envelope gives a gain of 0.7, and a negative sum gives silence.
    const float a =
        std::clamp((controls.amountEnvelope.current * envelope + amountNow) * 0.7f, 0.0f, 2.0f);

    for (int c = 0; c < std::min(numOutputs, 2); ++c)
    {
        outputLowpass[c].processBlock(outputs[c].data);
        blockScaleInPlace(outputs[c].data, a);
    }
}
