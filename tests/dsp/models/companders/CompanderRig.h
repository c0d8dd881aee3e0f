#pragma once

#include "dsp/models/companders/BandCompander.h"
#include "dsp/models/companders/CompanderBlend.h"
#include "dsp/models/companders/LogCompander.h"
#include "tests/dsp/support/ModelRig.h"

#include <cstddef>

namespace dsptest
{
/** The steady gain in dB of a sine of amplitudeDb through rig from reset, measured by Goertzel
    after settleBlocks host blocks over eight more (whole host blocks, so that the facade adds no
    delay on the way). */
inline double steadySineGainDb(ModelRig& rig, double frequencyHz, double amplitudeDb,
                               int settleBlocks = 48)
{
    const auto amplitude = static_cast<float>(std::pow(10.0, amplitudeDb / 20.0));
    rig.reset();
    const auto out = rig.render(signals::sine(rig.samplesForBlocks(settleBlocks + 8), frequencyHz,
                                              rig.getSampleRate(), amplitude));
    const auto measured =
        measures::goertzelAmplitude(out[0], frequencyHz, rig.getSampleRate(),
                                    static_cast<size_t>(rig.samplesForBlocks(settleBlocks)));
    return measures::toDb(measured / amplitude);
}

/** The samples from settleBlocks host blocks on of every channel of a render. */
inline Channels settledPart(const Channels& render, const ModelRig& rig, int settleBlocks = 24)
{
    Channels result;
    for (const auto& channel : render)
        result.emplace_back(channel.begin() + rig.samplesForBlocks(settleBlocks), channel.end());
    return result;
}

/** The largest sample difference between two renders of the same length. */
inline float largestDifference(const Channels& a, const Channels& b)
{
    float result = 0.0f;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t i = 0; i < a[c].size(); ++i)
            result = std::max(result, std::abs(a[c][i] - b[c][i]));
    return result;
}
} // namespace dsptest
