#include "dsp/models/echo/KneeClip.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
TEST(KneeClip, EachLaneEqualsItsClipperOnTheKneesAndOnNoise)
{
    Clipper echoShape, otherShape;
    echoShape.setShape(Clipper::quadraticKnee, 0.85f, -0.8f, 0.5f, -0.35f);
    otherShape.setShape(Clipper::quadraticKnee, 1.0f, -0.6f, 0.3f, -0.5f);
    const Clipper* const lanes[4] = {&echoShape, &otherShape, &otherShape, &echoShape};
    const QuadraticKneeLanes clip(lanes);

    std::vector<float> input = {0.0f, 0.4f,  0.5f,       -0.35f,      1.2f, -1.25f, 0.85f, -0.8f,
                                5.0f, -5.0f, 0.5000001f, -0.3500001f, 0.3f, -0.5f,  1.0f,  -0.6f};
    std::minstd_rand random(5);
    std::uniform_real_distribution<float> uniform(-2.0f, 2.0f);
    while (input.size() < 4096)
        input.push_back(uniform(random));

    for (const float x : input)
    {
        alignas(16) float actual[4];
        _mm_store_ps(actual, clip(_mm_set1_ps(x)));

        for (int k = 0; k < 4; ++k)
        {
            float expected = x;
            lanes[k]->process(&expected, 1);
            ASSERT_EQ(actual[k], expected) << "input " << x << ", lane " << k;
        }
    }
}
} // namespace
