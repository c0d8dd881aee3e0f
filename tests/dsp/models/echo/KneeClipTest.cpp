#include "dsp/models/echo/KneeClip.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace
{
TEST(KneeClip, EqualsTheClipperOnTheKneesAndOnNoise)
{
    Clipper clipper;
    clipper.setShape(Clipper::quadraticKnee, 0.85f, -0.8f, 0.5f, -0.35f); // the echo's shape

    std::vector<float> input = {0.0f,  0.4f,  0.5f, -0.35f, 1.2f,       -1.25f,
                                0.85f, -0.8f, 5.0f, -5.0f,  0.5000001f, -0.3500001f};
    std::minstd_rand random(5);
    std::uniform_real_distribution<float> uniform(-2.0f, 2.0f);
    while (input.size() < 4096)
        input.push_back(uniform(random));

    auto expected = input;
    clipper.process(expected.data(), static_cast<int>(expected.size()));
    auto actual = input;
    clipQuadraticKnee(clipper, actual.data(), static_cast<int>(actual.size()));

    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(actual[i], expected[i]) << "input " << input[i];
}
} // namespace
