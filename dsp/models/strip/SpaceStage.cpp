/*
 * Mixes a convolved, delayed and tone-shaped copy of the input back into it. Amount and level step
 * once per block, and the level scales dry and wet alike. The convolver, delay lines and tone
 * sections carry state between blocks, which reset clears.
 */
#include "dsp/models/strip/SpaceStage.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/common/SectionPairs.h"

#include <algorithm>
#include <cmath>

SpaceStage::SpaceStage()
{
    convolver.setFadeTime(fadeSeconds);
    for (auto& line : preDelay)
        line.clear();
}

void SpaceStage::prepare(int numChannels, float rate)
{
    sampleRate = rate;
    convolver.prepare(numChannels, rate);
    convolver.setFadeTime(fadeSeconds);

    const int longest =
        static_cast<int>(longestPreDelaySeconds * rate) + 2 * SampleBlock::numSamples;
    // Lines only grow, so a return to a lower rate keeps the longer ones and their contents.
    for (auto& line : preDelay)
        if (line.length < longest)
        {
            line.setLength(longest);
            line.clear();
        }

    tone[0].sampleRate = rate;
    designTone();
}

void SpaceStage::reset() noexcept
{
    convolver.clearState();
    for (auto& line : preDelay)
        line.clear();
    tone[0].clearHistory();
    tone[1].clearHistory();
}

void SpaceStage::setTone(float value) noexcept
{
    toneAmount = value / 10.0f;
    designTone();
}

void SpaceStage::designTone() noexcept
{
    const float a = toneAmount;
    float lowDb, highDb;
    // The high shelf meets at -3 and 3 dB where the ranges join. At the ends, -1 gives +6 dB low
    // and -6 dB high, and 1 gives -3 dB low and +10 dB high.
    if (a < -0.35f)
    {
        const float d = -0.35f - a;
        lowDb = 6.0f * d / 0.65f;
        highDb = -3.0f - 3.0f * d / 0.65f;
    }
    else if (a < 0.35f)
    {
        lowDb = -0.1f;
        highDb = 3.0f * a / 0.35f;
    }
    else
    {
        const float d = a - 0.35f;
        lowDb = -3.0f * d / 0.65f;
        highDb = 3.0f + 7.0f * d / 0.65f;
    }

    tone[0].setShelfPair(500.0f, std::pow(10.0f, lowDb / 20.0f), 2000.0f,
                         std::pow(10.0f, highDb / 20.0f));
    sectionpairs::copyToSecond(tone);
}

int SpaceStage::preDelaySamples() const noexcept
{
    const int d = static_cast<int>(preDelaySeconds * sampleRate);
    // A setting of 0 seconds still delays by one block of 32 samples.
    return std::clamp(d, SampleBlock::numSamples, preDelay[0].length - SampleBlock::numSamples);
}

void SpaceStage::process(SampleBlock* io, SampleBlock* work, int numChannels) noexcept
{
    const float a = amount.step();
    const float l = level.step();
    // The duck starts smoothly, with a factor of 1 at amount 0.6 falling to 0.6 at amount 1.
    const float dry = (a > 0.6f ? 1.6f - a : 1.0f) * l;
    // Width 0 makes direct and cross equal, so both sides get the same wet sum; width 1 has no
    // cross part; width 2 gives 0.33 direct and -0.11 cross, before amount and level.
    const float direct = (width + 1.0f) * 0.11f * a * l;
    const float cross = (1.0f - width) * 0.11f * a * l;
    const int d = preDelaySamples();

    // Must run before io is scaled below, since the wet path takes the unducked input.
    convolver.process(work, io);

    const int channels = std::min(numChannels, 2);
    for (int c = 0; c < channels; ++c)
    {
        preDelay[c].writeBlock(work[c].data);
        preDelay[c].readBlock(work[c].data, d);
    }
    sectionpairs::processBlocks(tone, work, channels);

    if (channels == 1)
    {
        blockScaleInPlace(io[0].data, dry);
        blockAddScaledInPlace(io[0].data, work[0].data, direct);
        return;
    }

    blockScaleInPlace(io[0].data, dry);
    blockAddScaledInPlace(io[0].data, work[0].data, direct);
    blockAddScaledInPlace(io[0].data, work[1].data, cross);
    blockScaleInPlace(io[1].data, dry);
    blockAddScaledInPlace(io[1].data, work[0].data, cross);
    blockAddScaledInPlace(io[1].data, work[1].data, direct);
}
