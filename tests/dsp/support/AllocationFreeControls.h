#pragma once

#include "support/AllocationCounter.h"
#include "tests/dsp/support/ModelRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace dsptest
{
/** Moves every row of the rig's model through several values, with a new tempo each time, and
    processes a host block after each change: nothing may be allocated while processing. */
inline void expectProcessingAllocatesNothingWhileEveryRowChanges(ModelRig& rig, int numParameters)
{
    const auto input = signals::noise(512, 0.5f);
    std::vector<float> left(512), right(512);
    const float* in[2] = {input.data(), input.data()};
    float* out[2] = {left.data(), right.data()};

    for (int i = 0; i < 4 * numParameters; ++i)
    {
        rig.model().setParameterNormalised(i % numParameters, false,
                                           (float)((i * 37) % 11) / 10.0f);
        rig.facade().setBpm(80.0f + (float)i);
        zeltest::ScopedAllocationCounter allocations;
        rig.facade().process(out, in, 512);
        EXPECT_EQ(allocations.getCount(), 0) << "row " << i % numParameters;
    }
}
} // namespace dsptest
