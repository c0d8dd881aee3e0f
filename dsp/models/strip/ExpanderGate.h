#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/models/strip/BandDetector.h"

/** The strip's expander gate in front of its compressor: a 500 Hz band-pass of the summed
    channels drives an envelope; below the threshold the gain follows the cube of envelope over
    threshold. Off at "Expander Gate" -59 dB and below. Audio thread only, except while the
    owner prepares. */
class ExpanderGate
{
public:
    void prepare(int numChannels, float sampleRate) noexcept;
    void reset() noexcept;

    /** "Expander Gate" -60..0 dB: the threshold, and whether the gate runs. */
    void setThresholdDb(float dB) noexcept;
    bool isOn() const noexcept { return on; }

    /** Blocks of in into out, for the prepared channels. */
    void process(SampleBlock* out, const SampleBlock* in) noexcept;

private:
    int channels = 1;
    BandDetector detector;
    float attack = 0.0f, release = 0.0f;
    float gain = 1.0f, threshold = 1.0f;
    bool on = false;
    SampleBlock detected;
};
