#pragma once

#include "tests/dsp/support/ModelRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace dsptest
{
/** Renders noise through the rig on an audio thread while this thread runs controlStep(i) for
    3000 steps, switching the model off and on now and then; every output sample must stay
    finite. ThreadSanitizer checks the hand-overs between the two threads. */
template <typename ControlStep>
void expectFiniteWhileControlledFromAnotherThread(ModelRig& rig, ControlStep&& controlStep)
{
    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::atomic<bool> allFinite{true};

    std::thread audio(
        [&]
        {
            const Channels input{signals::noise(512, 0.5f, 5), signals::noise(512, 0.5f, 6)};
            while (running)
            {
                for (const auto& channel : rig.render(input))
                    for (float x : channel)
                        if (!std::isfinite(x))
                            allFinite = false;
                ++blocks;
            }
        });

    for (int i = 0; i < 3000; ++i)
    {
        controlStep(i);
        if (i % 211 == 0)
            rig.facade().setActive((i / 211) % 2);
        // Wait for the audio thread to take part of the changes, never for a fixed time.
        const int seen = blocks;
        while (i % 20 == 0 && blocks == seen)
            std::this_thread::yield();
    }

    running = false;
    audio.join();
    EXPECT_TRUE(allFinite);
}

/** The control step of a tempo-following model: a row, the tempo and eight meters. */
inline void setRowTempoAndReadMeters(ModelRig& rig, int numParameters, int i)
{
    rig.model().setParameterNormalised(i % numParameters, false,
                                       (float)((i * 7919) % 101) / 100.0f);
    rig.facade().setBpm(60.0f + (float)(i % 120));
    for (int meter = 0; meter < 8; ++meter)
        (void)rig.facade().getMeter(meter);
}
} // namespace dsptest
