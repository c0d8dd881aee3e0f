#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/modulation/SectionControls.h"
#include "dsp/models/modulation/VoiceLine.h"
#include "dsp/modulation/Lfo.h"

/** The Ensemble voice section of the ensemble chorus: per channel a band-limited, slightly
    scooped copy of the input feeds three comb-line voices, each swept by its own sine LFO; the
    six LFOs run at three fixed ratios of the speed and start a tenth of a cycle apart.

    A plain member of its model: every call comes from the model's audio thread, except prepare
    (message thread, while no audio runs).
*/
class EnsembleSection
{
public:
    static constexpr int numRows = SectionControls::numRows;
    static constexpr int numVoices = 6; ///< voice k belongs to channel k / 3

    EnsembleSection();

    void prepare(float sampleRate, int numInputs, int numOutputs);
    void reset() noexcept;

    /** Applies row (0..numRows - 1) from its clamped value and normalised position. */
    void apply(int row, float value, float normalised) noexcept;
    void setTempo(float bpm) noexcept { controls.setTempo(bpm); }

    /** Three voices per output from inputs (one or two blocks) into outputs (one or two
        blocks). */
    void process(float envelope, float randomValue, SampleBlock* outputs,
                 const SampleBlock* inputs) noexcept;

    /** Voice k's LFO and current delay in samples, for inspection. */
    const Lfo& getLfo(int voice) const noexcept { return lfos[voice]; }
    float voiceDelaySamples(int voice) const noexcept { return lines[voice].currentDelaySamples(); }

private:
    SampleBlock filtered, voiceBlock;
    BiquadSection bandpass[2], lowDip[2], presence[2];
    float sampleRate = 44100.0f;
    int numInputs = 1, numOutputs = 2;
    Lfo lfos[numVoices];
    VoiceLine lines[numVoices];
    LevelGlide depth{0.5f, 0.5f}, amount{1.0f, 1.0f};
    float speedHz = 1.3f; // the middle of the speed row
    SectionControls controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EnsembleSection)
};
