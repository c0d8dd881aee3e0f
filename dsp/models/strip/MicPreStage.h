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

    static constexpr int maxSlices = 4;

    /** numChannels channels of numSlices (up to maxSlices) blocks of 32 samples in place, the
        gains gliding once per block. */
    void process(float* const* channels, int numChannels, int numSlices) noexcept;

private:
    void designHighpass() noexcept;
    /** One block of numChannels in io, at gain g and level l. */
    void processBlock(SampleBlock* io, int numChannels, float g, float l) noexcept;
    /** process() of a channel pair in one pass (AVX2, a pairable saturation), at the blocks'
        gains and levels. */
    void processPairInLanes(float* const* channels, int numSlices, const float* gains,
                            const float* levels) noexcept;

    GainGlide gain, level;
    SaturationStage saturation[2];
    BiquadSection highpass[2];
    SampleBlock slice[2], scratch[2];
    int model = 0;
    bool highpassOn = false;
};
