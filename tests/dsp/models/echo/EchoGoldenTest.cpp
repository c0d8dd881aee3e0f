/*
 * Compares what the echo renders now with float samples stored in a binary file, one test case per
 * setting number. Each case seeks to its own stretch of the file, renders the same setting through
 * echogolden and looks for the largest difference. Without ZEL_ECHO_GOLDEN_FILE defined at build
 * time the cases are skipped.
 */
#include "tools/echo/EchoGoldenRenders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace
{
constexpr size_t renderLength = static_cast<size_t>(echogolden::numChannels * echogolden::numSamples);

class EchoGolden : public ::testing::TestWithParam<int>
{
};

// The code under test against the reference renders of a fixed build of the echo: the sound
// may not move by more than float rounding (1e-5 of full scale) anywhere.
TEST_P(EchoGolden, MatchesTheReferenceRenderSampleBySample)
{
#ifndef ZEL_ECHO_GOLDEN_FILE
    GTEST_SKIP() << "the reference renders need the git history of the checkout";
#else
    const int setting = GetParam();
    std::ifstream file(ZEL_ECHO_GOLDEN_FILE, std::ios::binary);
    ASSERT_TRUE(file) << ZEL_ECHO_GOLDEN_FILE;

    std::vector<float> expected(renderLength);
    // The renders lie end to end as raw floats, so setting 2 starts 2 * renderLength * 4 bytes in.
    // The file must keep the order of the setting numbers.
    file.seekg(static_cast<std::streamoff>(setting * renderLength * sizeof(float)));
    file.read(reinterpret_cast<char*>(expected.data()),
              static_cast<std::streamsize>(renderLength * sizeof(float)));
    ASSERT_TRUE(file) << "the reference file is short";

    const auto actual = echogolden::render(setting);
    ASSERT_EQ(actual.size(), expected.size());

    float worst = 0.0f, loudest = 0.0f;
    size_t worstIndex = 0;
    for (size_t i = 0; i < actual.size(); ++i)
    {
        const float difference = std::abs(actual[i] - expected[i]);
        if (!(difference <= worst))
        {
            worst = difference;
            worstIndex = i;
        }
        loudest = std::max(loudest, std::abs(expected[i]));
    }

    // Two silent renders would agree perfectly, so the reference itself has to exceed 0.01.
    EXPECT_GT(loudest, 0.01f) << "the setting renders silence";
    // The channels follow one another whole, which is why division and remainder by numSamples
    // give channel and sample.
    EXPECT_LT(worst, 1.0e-5f) << "channel " << worstIndex / echogolden::numSamples << ", sample "
                              << worstIndex % echogolden::numSamples;
#endif
}

INSTANTIATE_TEST_SUITE_P(Settings, EchoGolden, ::testing::Range(0, int{echogolden::numSettings}),
                         [](const auto& info) { return std::string(echogolden::nameOf(info.param)); });
} // namespace
