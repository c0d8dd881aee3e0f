#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/dynamics/SaturationStage.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/models/common/GainGlide.h"

/** The strip's microphone preamplifier: input gain with a phase switch, one of four saturation
    voicings (model 0 runs none), an output level and an optional 65 Hz highpass. Runs at the
    front stages' (oversampled) rate. Audio thread only, except while the owner prepares. */
class MicPreStage
{
public:
    MicPreStage() noexcept;

    /** The rate of the front stages (Hz); redesigns the saturation filters and the highpass. */
    void prepare(float frontRate) noexcept;
    void reset() noexcept;

    /** Model 0..4 (clamped): the saturation's filters, voicing, drive and polynomial. */
    void setModel(int newModel) noexcept;
    void setHighpassOn(bool on) noexcept;

    /** "Mic Gain" and "Mic Level" in dB; the phase switch inverts. */
    void setGainDb(float dB) noexcept { gain.setValue(std::pow(10.0f, (dB + 3.0f) / 20.0f)); }
    void setLevelDb(float dB) noexcept { level.setValue(std::pow(10.0f, (dB - 3.0f) / 20.0f)); }
    void setPhaseInverted(bool inverted) noexcept { gain.setScaleB(inverted ? -1.0f : 1.0f); }

    /** numChannels blocks of io in place; scratch serves the saturation. */
    void process(SampleBlock* io, SampleBlock* scratch, int numChannels) noexcept;

private:
    void designHighpass() noexcept;

    GainGlide gain, level;
    SaturationStage saturation[2];
    BiquadSection highpass[2];
    int model = 0;
    bool highpassOn = false;
};
