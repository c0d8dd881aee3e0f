#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/models/compressors/DynamicsLeveler.h"
#include "dsp/models/compressors/InputDriveCompr.h"

#include <atomic>

/** The strip's compressor: the embedded input-drive compressor (models 0..2) or optical
    leveller (models 3 and 4). Both receive every setting and stay prepared; only the current
    one processes. Audio thread only, except prepare (message thread) and getMeterDb (any). */
class StripCompressor
{
public:
    StripCompressor();

    void prepare(int numChannels, float sampleRate);
    void reset() noexcept;

    void setModel(int model) noexcept;
    /** "Compr Time" as its normalised position t. */
    void setTime(float t) noexcept;
    /** "Compr Amount" v dB and its normalised position n. */
    void setAmount(float dB, float normalised) noexcept;
    /** "Compr LF Sens" as its normalised position. */
    void setLowFrequencySensitivity(float normalised) noexcept;
    void setLevelDb(float dB) noexcept;

    /** One block of the current compressor; out may be in. */
    void process(SampleBlock* out, const SampleBlock* in) noexcept;

    /** The current compressor's gain reduction meter (dB). Any thread. */
    float getMeterDb() noexcept;

    bool usesLeveler() const noexcept { return levelerCurrent.load(std::memory_order_relaxed); }
    InputDriveCompr& getDriveCompressor() noexcept { return drive; }
    DynamicsLeveler& getLeveler() noexcept { return leveler; }

private:
    void applyTime() noexcept;

    InputDriveCompr drive;
    DynamicsLeveler leveler;
    std::atomic<bool> levelerCurrent{false};
    float time = 0.5f, timeBase = 0.5f;
};
