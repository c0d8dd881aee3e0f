/*
 * Turns one or two input channels into three swept delay voices per output, one block at a time.
 * process steps the glides and ticks all six LFOs, then for each output filters the input into a
 * reused buffer, sums three delay lines fed from it and applies a gain. apply changes only
 * targets, speed, feedback and LFO shape, which the next process call picks up. prepare comes
 * before reset, which ticks the LFOs at the period set there.
 */
#include "dsp/models/modulation/EnsembleSection.h"

#include "dsp/core/BlockOps.h"

#include <algorithm>
#include <cmath>

namespace
{
// Each voice of a channel: its LFO's speed ratio and the depth scale of its sweep.
constexpr float speedRatios[3] = {5.04f / 1.3f, 6.24f / 1.3f, 1.3f};
constexpr float sweepScales[3] = {0.32f, 0.5f, 0.26f};

// The LFOs restart at 0.5, 0.6, ... 1.0 of a cycle.
constexpr uint32_t restartPhases[EnsembleSection::numVoices] = {
    0x80008000u, 0x999A0000u, 0xB3338000u, 0xCCCD0040u, 0xE6668020u, 0u};
} // namespace

EnsembleSection::EnsembleSection()
{
    for (auto& lfo : lfos)
        lfo.setShape(Lfo::sine, speedHz, 0.5f);

    prepare(44100.0f, 1, 2);
    reset();
}

void EnsembleSection::prepare(float newSampleRate, int inputs, int outputs)
{
    sampleRate = newSampleRate;
    numInputs = inputs;
    numOutputs = outputs;

    // The list holds pointers to the member arrays, so the members themselves are written. The
    // rate goes in before the design calls, which carry none.
    for (auto* sections : {bandpass, lowDip, presence})
        sections[0].sampleRate = sampleRate;
    bandpass[0].setAnalog(0.0, 18849.0, 0.0, 1.0, 19351.64, 9474262.0);
    lowDip[0].setPeak(-3.0f, 300.0f, 1.0f);
    presence[0].setPeak(2.4f, 8000.0f, 2.0f);
    for (auto* sections : {bandpass, lowDip, presence})
        sections[1].copyDesignFrom(sections[0]);

    for (auto& lfo : lfos)
        SectionControls::clockLfoPerBlock(lfo, sampleRate);
    for (auto& line : lines)
        line.setSampleRate(sampleRate);
}

void EnsembleSection::reset() noexcept
{
    for (auto& line : lines)
        line.reset();
    for (auto* sections : {bandpass, lowDip, presence})
        for (int c = 0; c < 2; ++c)
            sections[c].clearHistory();
    // Voices k and k + 3 share a speed ratio and so stay 0.3 of a cycle apart, which keeps the two
    // channels different even with a mono input.
    for (int k = 0; k < numVoices; ++k)
        SectionControls::restartLfo(lfos[k], static_cast<int32_t>(restartPhases[k]));
}

void EnsembleSection::apply(int row, float value, float normalised) noexcept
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
            depth.target = normalised;
            break;
        case SectionControls::amount:
            amount.target = normalised;
            break;
        case SectionControls::shape:
            for (int k = 0; k < numVoices; ++k)
            {
                // Above the centre the row adds feedback up to 0.6. From the centre down it sets
                // the blend's symmetry instead: normalised 0.25 gives 0.5. The 1 Hz there lasts
                // only until process sets the real frequency.
                if (bipolar > 0.0f)
                {
                    lines[k].setFeedback(0.6f * bipolar);
                    lfos[k].setShape(Lfo::sine, lfos[k].frequency, lfos[k].symmetry);
                }
                else
                {
                    lines[k].setFeedback(0.0f);
                    lfos[k].setShape(Lfo::triangleCosineBlend, 1.0f, bipolar + 1.0f);
                }
            }
            break;
        default:
            break;
    }
}

void EnsembleSection::process(float envelope, float randomValue, SampleBlock* outputs,
                              const SampleBlock* inputs) noexcept
{
    controls.stepGlides();
    const float depthNow = depth.step();
    const float amountNow = amount.step();

    const float f = std::pow(3.0f, controls.speedModulation(envelope)) * speedHz;
    float sweep[numVoices];
    for (int k = 0; k < numVoices; ++k)
    {
        SectionControls::setLfoFrequency(lfos[k], f * speedRatios[k % 3]);
        sweep[k] = lfos[k].tick() + 1.0f;
    }

    const float d =
        0.002f * std::clamp(controls.depthEnvelope.current * envelope + depthNow, 0.0f, 3.0f);
    const float r = 1.6f * randomValue;
    const float a =
        std::clamp((controls.amountEnvelope.current * envelope + amountNow) * 0.4f, 0.0f, 1.2f);

    for (int c = 0; c < std::min(numOutputs, 2); ++c)
    {
        bandpass[c].processBlockTo(filtered.data, inputs[numInputs > 1 ? c : 0].data);
        lowDip[c].processBlock(filtered.data);
        presence[c].processBlock(filtered.data);

        for (int v = 0; v < 3; ++v)
        {
            const int k = 3 * c + v;
            // With sweep 1, scale 0.5, r 0 and d 0.001 (depth 0.5, no envelope) this is 0.001 s,
            // or 44.1 samples at 44100 Hz.
            const float delaySeconds = (sweep[k] * sweepScales[v] + r) * d + 0.0005f;
            // The first voice goes straight to the output and the others are added. With one input
            // and two outputs, inputs[0] is read again after outputs[0] is written, so they must
            // not share memory.
            float* out = v == 0 ? outputs[c].data : voiceBlock.data;
            lines[k].process(out, filtered.data, delaySeconds * sampleRate);
            if (v > 0)
                blockAddInPlace(outputs[c].data, voiceBlock.data);
        }

        blockScaleInPlace(outputs[c].data, a);
    }
}
