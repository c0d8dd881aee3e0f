#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/models/colouring/ReelMachineDSP.h"
#include "dsp/models/common/GainGlide.h"

/** The strip's tape stage: models 0..7 drive the embedded tape machine (speed, bias, wow and
    flutter by model, record and playback levels from the amount); models 8 and 9 run a drive
    circuit of their own (drive, shelves, a soft clipper and a 35 Hz highpass). A blend back to
    the stage's input and an output level follow. Runs at the front stages' (oversampled) rate.
    Audio thread only, except while the owner prepares. */
class TapeStage
{
public:
    TapeStage();

    /** The channel count (1 or 2) and the rate of the front stages (Hz). */
    void prepare(int numChannels, float frontRate);
    void reset() noexcept;

    void setModel(int newModel) noexcept;
    /** "Tape Amount", 0..24 dB. */
    void setAmount(float dB) noexcept;
    /** "Tape Blend" as its normalised position 0..1: 0 leaves the input, 1 the tape alone. */
    void setBlend(float normalised) noexcept;
    void setLevelDb(float dB) noexcept { level.setValueDb(dB); }

    /** numChannels blocks from in (which it may change) into out. */
    void process(SampleBlock* out, SampleBlock* in, int numChannels) noexcept;

    int getModel() const noexcept { return model; }
    float getDrive() const noexcept { return drive; }
    const Clipper& getClipper() const noexcept { return clipper; }

private:
    void setUp() noexcept;
    void setUpDriveCircuit() noexcept;
    void runDriveCircuit(SampleBlock& out, const SampleBlock& in, int c) noexcept;

    ReelMachineDSP reel;
    int model = 0;
    float amountDb = 0.0f, drive = 1.0f, blend = 0.0f;
    BiquadSection shelfA[2], shelfB[2];
    FirstOrderSection highpass[2];
    Clipper clipper;
    GainGlide level;
};
