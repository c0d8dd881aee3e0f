#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/modulation/SectionControls.h"
#include "dsp/models/modulation/VoiceLine.h"
#include "dsp/modulation/Lfo.h"

/** The Dimension voice section of the ensemble chorus: two voices on comb lines swept in
    opposite directions by one triangle (or triangle-cosine) LFO, each coloured by a
    band-limiting filter chain and a touch of second harmonic, then cross-mixed; four mode
    switches choose the base delay, the sweep depth and the speed scaling.

    A plain member of its model: every call comes from the model's audio thread, except prepare
    (message thread, while no audio runs).
*/
class DimensionSection
{
public:
    /** Rows of a Dimension section: the four mode switches, then SectionControls' rows. */
    static constexpr int numModeRows = 4;
    static constexpr int numRows = numModeRows + SectionControls::numRows;

    DimensionSection();

    void prepare(float sampleRate, int numInputs, int numOutputs);
    void reset() noexcept;

    /** Applies row (0..numRows - 1) from its clamped value and normalised position. */
    void apply(int row, float value, float normalised) noexcept;
    void setTempo(float bpm) noexcept { controls.setTempo(bpm); }

    /** Two voices from inputs (one or two blocks) into outputs (one or two blocks). */
    void process(float envelope, float randomValue, SampleBlock* outputs,
                 const SampleBlock* inputs) noexcept;

    /** The LFO, for inspection. */
    const Lfo& getLfo() const noexcept { return lfo; }
    /** The current delays of voice A and voice B in samples. */
    float voiceDelaySamples(int voice) const noexcept
    {
        return voices[voice].line.currentDelaySamples();
    }

private:
    struct Voice
    {
        VoiceLine line;
        BiquadSection highpass, lowpass1, lowpass2, dip;
        SampleBlock block;
    };

    void updateModeSettings() noexcept;
    void runVoice(Voice& voice, const SampleBlock& input, float delaySamples) noexcept;

    float sampleRate = 44100.0f;
    int numInputs = 1, numOutputs = 2;
    Lfo lfo;
    Voice voices[2];
    float baseDelaySeconds = 0.0041f, delayDepthSeconds = 0.00298f;
    bool modeFlags[numModeRows] = {};
    float speedHz = 0.51f;
    LevelGlide amount{1.0f, 1.0f};
    float depth = 1.0f;
    float modeGain = 1.0f;
    SectionControls controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DimensionSection)
};
