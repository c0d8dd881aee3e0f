#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/models/common/GainGlide.h"
#include "dsp/models/echo/MultiHeadDelay.h"

/** The strip's echo: the embedded multi-head echo set by seven delay models, with a level that
    rises with the amount. It gets no tempo from the strip. Audio thread only, except prepare
    (message thread). */
class StripDelay
{
public:
    static constexpr int numModels = 7;

    StripDelay();

    void prepare(int numChannels, float sampleRate);
    void reset() noexcept { echo.reset(); }

    /** Sets echo rows "Feedback Top" .. "Noise" to the model's values. */
    void setModel(int model) noexcept;
    /** "Delay Amount" as its normalised position: the echo's mix and the stage level. */
    void setAmount(float normalised) noexcept;
    /** Forwards one of the strip's echo rows ("Time", "sync_speed", ...) by its echo index. */
    void setEchoRow(int echoIndex, float value) noexcept
    {
        echo.setParameter(echoIndex, false, value);
    }

    /** One block of in into out. */
    void process(SampleBlock* out, const SampleBlock* in, int numChannels) noexcept;

    MultiHeadDelay& getEcho() noexcept { return echo; }

private:
    MultiHeadDelay echo;
    GainGlide level;
};
