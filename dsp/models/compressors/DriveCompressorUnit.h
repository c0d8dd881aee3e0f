#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/dynamics/SaturationStage.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/models/common/GainGlide.h"
#include "dsp/models/common/SharedReading.h"

/** One path of the input-drive compressor: an input gain, a feedback detector (a capacitor
    charged through an attack network and drained through a release network, behind a low
    shelf that sets its bass sensitivity), the gain element it controls, an output gain and an
    output stage that colours the sound by circuit revision.

    Threads: every setter and process run on the audio thread (the owning model latches its
    controls once per block). The gain-reduction and harmonics readings are SharedReadings,
    which the meter queries read and let fall back from the message thread.
*/
class DriveCompressorUnit
{
public:
    static constexpr int numRatios = 5;
    static constexpr int numRevisions = 3;

    DriveCompressorUnit() noexcept;

    /** Sets the processing rate (Hz) and channel count (1 or 2), and recomputes the timing,
        output stage and detector shelf; states stay. */
    void prepare(int numChannels, float rate) noexcept;

    /** Clears the detector, its shelves and the output stages. */
    void reset() noexcept;

    /** Knob positions 0..1. */
    void setAttackPosition(float position) noexcept;
    void setReleasePosition(float position) noexcept;

    /** 0..4; a value outside 1..4 uses the first position. */
    void setRatio(int index) noexcept;

    /** 0, 1 or 2; any other value is taken as 1. */
    void setRevision(int newRevision) noexcept;

    /** The detector's extra sensitivity below 90 Hz in dB: 0 to 15. */
    void setLfSensDb(float dB) noexcept;

    /** The gain of the harmonics of both output stages (linear). */
    void setHarmonicsGain(float gain) noexcept;

    GainGlide inputGain, outputGain;

    /** One block of the unit's channels from inputs into outputs (distinct blocks). Without
        sideChain the detector follows inputs[0] (and inputs[1]); with it, the side-chain block
        inputs[channels] (for a two-channel unit inputs[sideChain + 1] for the second
        detector). */
    void process(SampleBlock* outputs, const SampleBlock* inputs, int sideChain) noexcept;

    /** The linear gain reduction (1 = none); the query then moves it 4 % towards 1. */
    float takeGainReduction() noexcept;

    /** The larger harmonics level of the unit's output stages; the query lets them fall 2 %. */
    float takeHarmonicsLevel() noexcept;

    /** The attack and release coefficients of the detector (per sample). */
    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }

private:
    void updateCoefficients() noexcept;
    void updateOutputStage() noexcept;
    void updateDetectorShelf() noexcept;
    void runDetector(SampleBlock* outputs, const SampleBlock* inputs, const SampleBlock* detected,
                     float gIn) noexcept;

    float sampleRate = 44100.0f;
    int channels = 1;
    int ratioIndex = 0;
    int revision = 1;
    float attackPosition = 0.5f, releasePosition = 0.5f;
    double attackCoefficient = 0.0, releaseCoefficient = 0.0;
    FirstOrderSection detectorShelf[2];
    float lfSensDb = 0.0f;
    SaturationStage stages[2];
    double detectorState = 0.0;
    float detectorOffset = -0.32f, detectorScale = 1.0f;
    SampleBlock detected[2];
    SampleBlock scratch[2];

    SharedReading gainReduction{1.0f};
    SharedReading harmonics[2];
};
