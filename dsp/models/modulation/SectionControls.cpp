/*
 * Keeps the settings the voice sections have in common and clocks their LFOs. A section's apply
 * offers a row here first and handles it itself only when false comes back. Within a block,
 * stepGlides has to run before speedModulation, which reads the glide's current value without
 * moving it.
 */
#include "dsp/models/modulation/SectionControls.h"

#include "dsp/core/SampleBlock.h"

#include <algorithm>
#include <cmath>

const float SectionControls::noteLengths[numNoteLengths] = {
    4.0f,  3.0f,      2.0f,    1.0f,   0.75f,      0.5f,     0.333333f, 0.375f,
    0.25f, 0.166667f, 0.1875f, 0.125f, 0.0833333f, 0.09375f, 0.0625f,   0.0416667f};

bool SectionControls::apply(int row, float value, float normalised) noexcept
{
    const float bipolar = 2.0f * normalised - 1.0f;

    switch (row)
    {
        case noteLength:
            // The value is truncated, then clamped to the table: 4.7 picks entry 4, which is 0.75.
            noteLengthWholeNotes =
                noteLengths[std::clamp(static_cast<int>(value), 0, numNoteLengths - 1)];
            return true;
        case sync:
            syncOn = value > 0.5f;
            return true;
        case speedEnv:
            speedEnvelope.target = bipolar;
            return true;
        case depthEnv:
            depthEnvelope.target = bipolar;
            return true;
        case amountEnv:
            amountEnvelope.target = bipolar;
            return true;
        default:
            return false;
    }
}

void SectionControls::setTempo(float bpm) noexcept
{
    tempo = std::isfinite(bpm) && bpm > 0.0f ? bpm : defaultTempo;
}

void SectionControls::stepGlides() noexcept
{
    speedEnvelope.step();
    depthEnvelope.step();
    amountEnvelope.step();
}

float SectionControls::speedModulation(float envelope) const noexcept
{
    return std::clamp(speedEnvelope.current * envelope, -1.0f, 1.0f);
}

void SectionControls::clockLfoPerBlock(Lfo& lfo, float sampleRate) noexcept
{
    // At 44100 Hz a 32-sample tick lasts about 0.73 ms. The unchanged frequency is set again
    // afterwards so that the LFO follows the new period.
    lfo.tickPeriod = static_cast<float>(SampleBlock::numSamples) / sampleRate;
    setLfoFrequency(lfo, lfo.frequency);
}

void SectionControls::setLfoFrequency(Lfo& lfo, float frequencyHz) noexcept
{
    lfo.setShape(lfo.shape, frequencyHz, lfo.symmetry);
}

void SectionControls::restartLfo(Lfo& lfo, int phase) noexcept
{
    // This tick's value is dropped, so the first block after a restart uses the next one.
    lfo.phase = phase;
    lfo.tick();
}
