/*
 * Checks the mapping from a level in decibels to a meter frame, including its limits.
 */
#include "product/editor/panel/MeterFrame.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
TEST(MeterFrame, EighthsOfADecibelFromMinus32To0WithHalvesToTheEvenFrame)
{
    // The frame is (level + 32) * 8, held within 0 to 256. Ties go to the even frame: -31.9375
    // gives 0.5 and so 0, -31.8125 gives 1.5 and so 2. NaN gives 0.
    const std::pair<float, int> cases[] = {
        {-40.0f, 0},      {-32.0f, 0},     {-16.0f, 128},   {-0.5f, 252},
        {0.0f, 256},      {3.0f, 256},     {-31.9375f, 0},  {-31.8125f, 2},
        {-31.875f, 1},    {-1000.0f, 0},   {std::numeric_limits<float>::infinity(), 256},
        {-std::numeric_limits<float>::infinity(), 0},
        {std::numeric_limits<float>::quiet_NaN(), 0}};

    for (const auto& [levelDb, frame] : cases)
        EXPECT_EQ(getMeterFrame(levelDb), frame) << levelDb << " dB";
}
} // namespace
