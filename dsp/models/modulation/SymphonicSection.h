#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/modulation/SectionControls.h"
#include "dsp/models/modulation/VoiceLine.h"
#include "dsp/modulation/Lfo.h"

/** The Symphonic voice section of the ensemble chorus: three voices on four comb lines, their
    delays driven by a slow and a fast saw LFO at three phase offsets, each shaped through a
    blend of a cosine and a triangle; two voices per output, then a 12 kHz low-pass.

    A plain member of its model: every call comes from the model's audio thread, except prepare
    (message thread, while no audio runs).
*/
class SymphonicSection
{
public:
    static constexpr int numRows = SectionControls::numRows;

    SymphonicSection();

    void prepare(float sampleRate, int numInputs, int numOutputs);
    void reset() noexcept;

    /** Applies row (0..numRows - 1) from its clamped value and normalised position. */
    void apply(int row, float value, float normalised) noexcept;
    void setTempo(float bpm) noexcept { controls.setTempo(bpm); }

    /** Three voices from inputs (one or two blocks) into outputs (one or two blocks). */
    void process(float envelope, float randomValue, SampleBlock* outputs,
                 const SampleBlock* inputs) noexcept;

    /** The current delay of line 0..3 in samples, for inspection. */
    float lineDelaySamples(int line) const noexcept { return lines[line].currentDelaySamples(); }

private:
    /** The delay in samples of a voice whose LFO phases are slow and fast (0..1). */
    float voiceDelaySamples(float slow, float fast, float depth, float randomValue) const noexcept;
    float shaped(float phase) const noexcept;

    int numInputs = 1, numOutputs = 2;
    float sampleRate = 44100.0f;
    Lfo slowLfo, fastLfo;
    float shapeBlend = 0.0f;
    VoiceLine lines[4];
    LevelGlide depth{0.5f, 0.5f}, amount{1.0f, 1.0f};
    float speedHz = 0.7f;
    BiquadSection outputLowpass[2];
    SectionControls controls;
    SampleBlock scratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SymphonicSection)
};
