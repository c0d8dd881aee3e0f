#pragma once

#include "dsp/convolution/KernelCrossfader.h"
#include "dsp/convolution/PartitionedConvolver.h"
#include "dsp/core/SampleBlock.h"
#include "dsp/delay/BasicDelay.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/models/common/GainGlide.h"

/** The strip's convolution space: one of the built-in stereo responses through a cross-fading
    convolver, a pre-delay of at least one block, a tone shelf pair, a width matrix and the dry
    path ducked above amount 0.6.

    Threads: prepare and the convolver's loads run on the message thread (see SpaceResponse);
    the rest belongs to the audio thread, whose convolver adopts new responses lock-free. */
class SpaceStage
{
public:
    using Convolver = KernelCrossfader<PartitionedConvolver>;

    static constexpr float fadeSeconds = 0.3f;
    static constexpr float longestPreDelaySeconds = 0.03f;

    SpaceStage();

    /** Sizes the pre-delay lines for the rate and prepares the convolver; message thread. */
    void prepare(int numChannels, float sampleRate);
    void reset() noexcept;

    Convolver& getConvolver() noexcept { return convolver; }

    void setAmount(float normalised) noexcept { amount.setValue(normalised); }
    void setLevelDb(float dB) noexcept { level.setValueDb(dB); }
    /** "Space Wide" -10..10: width 0 (mono wet) .. 2. */
    void setWidth(float wide) noexcept { width = wide / 10.0f + 1.0f; }
    /** "Space Tone" -10..10. */
    void setTone(float value) noexcept;
    void setPreDelaySeconds(float seconds) noexcept { preDelaySeconds = seconds; }

    /** The wet signal mixed into io (numChannels blocks); work is scratch of two blocks. */
    void process(SampleBlock* io, SampleBlock* work, int numChannels) noexcept;

    /** The pre-delay in samples that process uses. */
    int preDelaySamples() const noexcept;

private:
    void designTone() noexcept;

    float sampleRate = 44100.0f;
    Convolver convolver;
    BasicDelay preDelay[2]{BasicDelay(16384), BasicDelay(16384)};
    BiquadSection tone[2];
    GainGlide amount = GainGlide::at(0.3f), level;
    float width = 1.0f, toneAmount = 0.0f, preDelaySeconds = 0.0f;
};
