#pragma once

#include "tests/dsp/support/ModelRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace dsptest
{
/** Checks that a model prepared for one input and two outputs writes, on both outputs, what
    the same model gives on its first output for a stereo input with the same signal in both
    channels; also after a stereo run has left a different second input block in the facade.
    make builds a fresh model; rows are set on both before anything runs. */
inline void expectMonoInputFeedsBothOutputs(const std::function<TEffect*()>& make,
                                            const std::vector<std::pair<int, float>>& rows)
{
    const auto left = signals::noise(16384, 0.3f, 1), right = signals::noise(16384, 0.3f, 2);
    ModelRig stereo(make()), mono(make());

    for (auto* rig : {&stereo, &mono})
    {
        for (const auto& [index, value] : rows)
            rig->set(index, value);
        rig->render({left, right});
    }

    stereo.reset();
    const auto reference = stereo.render({left, left});
    mono.prepare(1, 2, stereo.getSampleRate());
    mono.reset();
    const auto out = mono.render({left});

    EXPECT_EQ(out[0], reference[0]);
    EXPECT_EQ(out[1], reference[0]);
}
} // namespace dsptest
