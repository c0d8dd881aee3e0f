#include "dsp/models/modulation/VoiceLine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr int blockSize = 32;

/** Writes a unit impulse then silence through line at delaySamples; returns the sample index
    of the output's first non-zero sample within numBlocks blocks, or -1. */
int firstEcho(VoiceLine& line, float delaySamples, int numBlocks)
{
    float in[blockSize] = {}, out[blockSize] = {};
    for (int b = 0; b < numBlocks; ++b)
    {
        in[0] = b == 0 ? 1.0f : 0.0f;
        line.process(out, in, delaySamples);
        for (int i = 0; i < blockSize; ++i)
            if (out[i] != 0.0f)
                return b * blockSize + i;
    }
    return -1;
}

TEST(VoiceLine, DelayNeverFallsBelowOneSampleNorBeyondTheRing)
{
    struct Case
    {
        float requested;
        int expectedEcho; // in samples after the impulse
    };
    // A delay of zero or less would read the oldest end of the ring (a whole ring late).
    for (const auto& c :
         {Case{-250.0f, 1}, Case{0.0f, 1}, Case{0.25f, 1}, Case{std::nanf(""), 1}, Case{40.0f, 40}})
    {
        VoiceLine line;
        // Start the glide at the requested delay, then measure.
        float silent[blockSize] = {}, out[blockSize];
        for (int b = 0; b < 4; ++b)
            line.process(out, silent, c.requested);
        EXPECT_EQ(firstEcho(line, c.requested, 8), c.expectedEcho) << c.requested;
        EXPECT_GE(line.currentDelaySamples(), 1.0f);
    }

    VoiceLine line;
    float silent[blockSize] = {}, out[blockSize];
    line.process(out, silent, 1.0e9f);
    EXPECT_LE(line.currentDelaySamples(), line.longestDelaySamples());
}

TEST(VoiceLine, RingGrowsWithTheSampleRate)
{
    VoiceLine line;
    EXPECT_EQ(line.longestDelaySamples(), 16383.0f);
    line.setSampleRate(768000.0f);
    EXPECT_GE(line.longestDelaySamples(), 0.05f * 768000.0f);
    EXPECT_EQ(firstEcho(line, 30000.0f, 1000), 30000); // cleared, and long enough
}
} // namespace
