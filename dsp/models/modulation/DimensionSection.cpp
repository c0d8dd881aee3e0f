/*
 * Produces a chorus from two delayed voices whose delays move in opposition. apply stores control
 * values and derives the mode settings; process then computes one delay per voice and block from
 * the LFO, the random value and the envelope, lets runVoice fill each voice's own block, and mixes
 * the two blocks into the outputs. The LFO is clocked per block, so prepare must set its rate
 * before process ticks it.
 */
#include "dsp/models/modulation/DimensionSection.h"

#include "dsp/core/BlockOps.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;

/** The frequency that the unwarped bilinear transform maps onto frequencyHz at sampleRate; the
    target stays below the Nyquist frequency at low rates. */
float prewarped(float frequencyHz, float sampleRate) noexcept
{
    // The tangent grows without bound towards the Nyquist frequency and turns negative beyond it,
    // hence the cap. At 44100 Hz, 8000 Hz becomes about 8996 Hz.
    const double f = std::min<double>(frequencyHz, 0.45 * sampleRate);
    return static_cast<float>(sampleRate / M_PI * std::tan(M_PI * f / sampleRate));
}
} // namespace

DimensionSection::DimensionSection()
{
    lfo.setShape(Lfo::triangle, speedHz, 0.5f);
    prepare(44100.0f, 1, 2);
    reset();
}

void DimensionSection::prepare(float newSampleRate, int inputs, int outputs)
{
    sampleRate = newSampleRate;
    numInputs = inputs;
    numOutputs = outputs;
    SectionControls::clockLfoPerBlock(lfo, sampleRate);

    auto& a = voices[0];
    for (auto* section : {&a.highpass, &a.lowpass1, &a.lowpass2, &a.dip})
        section->sampleRate = sampleRate;
    a.highpass.setHighpass(110.0f, 1.6f);
    a.lowpass1.setLowpass(prewarped(8000.0f, sampleRate), 1.25f);
    a.lowpass2.setLowpass(prewarped(8300.0f, sampleRate), 1.25f);
    a.dip.setPeak(-4.0f, 330.0f, 1.0f);

    auto& b = voices[1];
    b.highpass.copyDesignFrom(a.highpass);
    b.lowpass1.copyDesignFrom(a.lowpass1);
    b.lowpass2.copyDesignFrom(a.lowpass2);
    b.dip.copyDesignFrom(a.dip);

    for (auto& voice : voices)
        voice.line.setSampleRate(sampleRate);

    updateModeSettings();
}

void DimensionSection::reset() noexcept
{
    for (auto& voice : voices)
    {
        voice.line.reset();
        for (auto* section : {&voice.highpass, &voice.lowpass1, &voice.lowpass2, &voice.dip})
            section->clearHistory();
    }

    SectionControls::restartLfo(lfo, SectionControls::restartPhase);
}

void DimensionSection::apply(int row, float value, float normalised) noexcept
{
    if (row < numModeRows)
    {
        modeFlags[row] = value > 0.5f;
        updateModeSettings();
        return;
    }

    // The shared controls get the first chance at a row; the switch below handles those they
    // decline.
    const int commonRow = row - numModeRows;
    if (controls.apply(commonRow, value, normalised))
        return;

    const float bipolar = 2.0f * normalised - 1.0f;

    switch (commonRow)
    {
        case SectionControls::speed:
            speedHz = value;
            updateModeSettings();
            break;
        case SectionControls::depth:
            depth = 2.0f * normalised;
            break;
        case SectionControls::amount:
            amount.target = 2.0f * normalised;
            break;
        // Above the middle the control adds feedback, up to 0.6, to a plain triangle; at or below
        // it there is no feedback and the LFO blends towards a cosine. A normalised 0.75 gives a
        // feedback of 0.3. The 1.0 passed as frequency does not last, since process sets the
        // frequency before each tick.
        case SectionControls::shape:
            if (bipolar > 0.0f)
            {
                for (auto& voice : voices)
                    voice.line.setFeedback(0.6f * bipolar);
                lfo.setShape(Lfo::triangle, lfo.frequency, lfo.symmetry);
            }
            else
            {
                for (auto& voice : voices)
                    voice.line.setFeedback(0.0f);
                lfo.setShape(Lfo::triangleCosineBlend, 1.0f, -bipolar);
            }
            break;
        default:
            break;
    }
}

// Several switches may be on at once: 3 or 4 wins over 2, and 2 over 1. No switch at all gives the
// same settings as 3; switch 4 differs from them just in the mix weight chosen in process.
void DimensionSection::updateModeSettings() noexcept
{
    const bool m1 = modeFlags[0], m2 = modeFlags[1], m3 = modeFlags[2], m4 = modeFlags[3];

    if (m4 || m3 || !(m1 || m2))
    {
        modeGain = 1.0f;
        baseDelaySeconds = 0.0041f;
        delayDepthSeconds = 0.00298f;
    }
    else if (m2)
    {
        modeGain = 0.53f;
        baseDelaySeconds = 0.003265f;
        delayDepthSeconds = 0.004807f;
    }
    else
    {
        modeGain = 0.48f;
        baseDelaySeconds = 0.006576f;
        delayDepthSeconds = 0.003356f;
    }
}

void DimensionSection::process(float envelope, float randomValue, SampleBlock* outputs,
                               const SampleBlock* inputs) noexcept
{
    controls.stepGlides();
    const float gain = amount.step();

    const float s = controls.speedModulation(envelope);
    const float base = controls.syncOn ? controls.syncedFrequency() : speedHz;
    SectionControls::setLfoFrequency(lfo, std::exp2(2.0f * s) * base * modeGain);

    const float p = (lfo.tick() + 1.0f) * 0.5f + 0.45f * randomValue;
    const float d = std::clamp(controls.depthEnvelope.current * envelope + depth, 0.0f, 3.0f);

    // The voices use p and 1 - p, so their delays always add up to the same total for a given d.
    // With the default times, d = 1 and p = 0.25, they are 4.845 ms and 6.335 ms.
    runVoice(voices[0], inputs[0], (delayDepthSeconds * p * d + baseDelaySeconds) * sampleRate);
    runVoice(voices[1], inputs[numInputs > 1 ? 1 : 0],
             (delayDepthSeconds * (1.0f - p) * d + baseDelaySeconds) * sampleRate);

    const float g =
        std::clamp((controls.amountEnvelope.current * envelope + gain) * 1.1f, 0.0f, 3.0f);
    // Each output subtracts its own voice and adds the other. The stronger weight of mode 4 widens
    // the image: the difference between the voices grows from 0.95 to 1.31 and their sum shrinks
    // from 0.55 to 0.19.
    const float k = modeFlags[3] ? -0.56f : -0.2f;
    const float* a = voices[0].block.data;
    const float* b = voices[1].block.data;

    for (int i = 0; i < blockSize; ++i)
        outputs[0].data[i] = (k * a[i] + 0.75f * b[i]) * g;

    if (numOutputs > 1)
        for (int i = 0; i < blockSize; ++i)
            outputs[1].data[i] = (k * b[i] + 0.75f * a[i]) * g;
}

void DimensionSection::runVoice(Voice& voice, const SampleBlock& input, float delaySamples) noexcept
{
    float* x = voice.block.data;
    voice.line.process(x, input.data, delaySamples);
    voice.lowpass1.processBlock(x);
    voice.lowpass2.processBlock(x);
    voice.dip.processBlock(x);
    // The square adds an offset as well as a second harmonic, so the high-pass has to come after
    // it. The low-passes come before it to limit how high the harmonics reach.
    for (int i = 0; i < blockSize; ++i)
        x[i] += 0.25f * x[i] * x[i];
    voice.highpass.processBlock(x);
}
