#pragma once

#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/common/ModelChannels.h"

#include <algorithm>
#include <cmath>

/** The dry, wet and level glides of a compander sub-model, stepped once per 32-sample block.
    Dry and wet are linear amounts (0..1), level a linear gain. Audio thread only. */
struct CompanderMix
{
    CompanderMix() noexcept
    {
        dry.current = dry.target = 0.5f;
        wet.current = wet.target = 0.5f;
    }

    /** One block's step of the three glides. */
    void step() noexcept
    {
        dry.step();
        wet.step();
        level.step();
    }

    float dryGain() const noexcept { return dry.current * level.current; }
    float wetGain() const noexcept { return wet.current * level.current; }

    LevelGlide dry, wet, level;
};

namespace companders
{
/** A one-pole smoothing coefficient for a time constant: 1 - e^(-1 / (seconds x rate)), with e
    taken as 2.7185. */
inline float smoothingCoefficient(float seconds, float rate) noexcept
{
    return 1.0f - std::pow(2.7185f, -1.0f / (seconds * rate));
}

/** The channels a compander writes (its output count when positive, else its input count) and
    processes (no more than it reads); a mono input feeding two outputs is processed once and
    copied, so no output is made from a block the host never filled. */
inline void setChannels(ModelChannels& channels, int inputs, int outputs) noexcept
{
    const int written = outputs > 0 ? outputs : inputs;
    channels.set(std::min(inputs, written), written);
}
} // namespace companders
