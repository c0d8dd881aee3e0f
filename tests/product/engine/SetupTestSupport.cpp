/*
 * Feeds a fixed noise burst through a setup's engine and logs the parameter calls on their way
 * there, so that tests can compare how two setups treat the same input. The noise seeds are
 * constant, so two renders of equal length get identical input and maxDifference measures the
 * engines alone.
 */
#include "SetupTestSupport.h"

#include <algorithm>
#include <cmath>

namespace setuptest
{
namespace
{
constexpr double sampleRateHz = 44100.0;
constexpr int blockSize = 512;
constexpr int burstSamples = 2048;
} // namespace

float RecordingSetup::setParameter(const kp::ParameterAddress& address, int engineIndex,
                                   float value)
{
    // Logged before the base class runs, so the log holds the value as requested, not the one
    // returned.
    calls.push_back({address.parameterId, engineIndex, value});
    return Setup::setParameter(address, engineIndex, value);
}

std::vector<EngineCall> RecordingSetup::callsFor(const juce::String& parameterId) const
{
    std::vector<EngineCall> found;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(found),
                 [&](const EngineCall& call) { return call.parameterId == parameterId; });
    return found;
}

float StereoSignal::maxDifference(const StereoSignal& other) const
{
    float largest = 0.0f;

    // Bounded by this left channel alone, so the other three vectors must be at least as long.
    for (size_t i = 0; i < left.size(); ++i)
        largest = std::max(
            {largest, std::abs(left[i] - other.left[i]), std::abs(right[i] - other.right[i])});

    return largest;
}

float StereoSignal::peak() const
{
    float largest = 0.0f;

    for (size_t i = 0; i < left.size(); ++i)
        largest = std::max({largest, std::abs(left[i]), std::abs(right[i])});

    return largest;
}

StereoSignal renderBurst(ZelsSetup& setup, double seconds)
{
    // Rounds up to whole blocks: 0.5 s is 22050 samples or 43.07 blocks, which gives 44 blocks and
    // 22528 samples.
    const auto numBlocks = (int)std::ceil(seconds * sampleRateHz / blockSize);
    const auto numSamples = numBlocks * blockSize;
    std::vector<float> inLeft((size_t)numSamples), inRight((size_t)numSamples);
    juce::Random leftNoise(1), rightNoise(2);

    // The burst fills the first four blocks, so seconds must yield at least 2048 samples.
    for (int i = 0; i < burstSamples; ++i)
    {
        inLeft[(size_t)i] = 0.5f * (leftNoise.nextFloat() * 2.0f - 1.0f);
        inRight[(size_t)i] = 0.2f * (rightNoise.nextFloat() * 2.0f - 1.0f);
    }

    StereoSignal out;
    out.left.resize((size_t)numSamples);
    out.right.resize((size_t)numSamples);

    for (int start = 0; start < numSamples; start += blockSize)
    {
        const float* inputs[] = {inLeft.data() + start, inRight.data() + start};
        float* outputs[] = {out.left.data() + start, out.right.data() + start};
        setup.getEngine()->process(outputs, inputs, blockSize);
    }

    return out;
}
} // namespace setuptest
