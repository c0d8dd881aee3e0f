/*
 * Builds a stereo impulse response from one seeded random sequence. The seed first settles the
 * space's character, then supplies noise for the left tail, the right tail and finally the
 * reflections; the finished pair is faded and scaled together. Every stage draws from the same
 * generator, so adding, removing or reordering draws changes the result for a given seed.
 */
#include "impulse/SyntheticSpace.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr double pi = 3.141592653589793;
constexpr double peakLevel = 0.7;
constexpr double fadeOutShare = 0.05;

// splitmix64: the same numbers on every platform, unlike the standard distributions.
class Random
{
public:
    explicit Random(uint64_t seed) : state(seed) {}

    uint64_t nextBits()
    {
        auto z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    /** Uniform in [-1, 1). */
    double nextBipolar() { return static_cast<double>(nextBits() >> 11) * 0x1.0p-52 - 1.0; }

    /** Uniform in [low, high). */
    double nextIn(double low, double high)
    {
        return low + (high - low) * (nextBipolar() + 1.0) / 2.0;
    }

private:
    uint64_t state;
};

struct Character
{
    double preDelaySeconds, onsetSeconds, decayShare, highDecayRatio, crossoverHz;
    int numReflections;
};

Character characterOf(SyntheticSpace::Kind kind, Random& random)
{
    if (kind == SyntheticSpace::Kind::plate)
        return {random.nextIn(0.0005, 0.002), 0.004, 0.85, 0.6, random.nextIn(5000.0, 8000.0), 0};

    // Braced initialisers are evaluated left to right, which fixes the order of the draws. The
    // last one gives 8 to 13 reflections.
    return {random.nextIn(0.004, 0.02),
            0.012,
            0.75,
            0.4,
            random.nextIn(2500.0, 4500.0),
            8 + static_cast<int>(random.nextIn(0.0, 6.0))};
}

// Noise split at the crossover by a one-pole low-pass; the high band decays faster.
void renderTail(std::vector<float>& out, Random& random, const Character& c, int numSamples)
{
    const auto seconds = numSamples / sampleRate;
    const auto lowDecay = std::log(1000.0) / (c.decayShare * seconds); // -60 dB
    // A ratio below one makes the rate larger: a room of 2 seconds loses 60 dB in 1.5 seconds in
    // the low band and in 0.6 seconds in the high band.
    const auto highDecay = lowDecay / c.highDecayRatio;
    const auto lowpass = 1.0 - std::exp(-2.0 * pi * c.crossoverHz / sampleRate);
    const auto start = static_cast<int>(c.preDelaySeconds * sampleRate);
    double low = 0.0;

    // A pre-delay longer than the response leaves the channel without a tail.
    for (int i = start; i < numSamples; ++i)
    {
        const auto noise = random.nextBipolar();
        low += lowpass * (noise - low);
        // The high band is whatever the low-pass left over, so the two bands add up to the
        // original noise before their decays are applied.
        const auto high = noise - low;
        const auto t = (i - start) / sampleRate;
        const auto onset = std::min(1.0, t / c.onsetSeconds);
        out[static_cast<size_t>(i)] += static_cast<float>(
            onset * (low * std::exp(-lowDecay * t) + 0.5 * high * std::exp(-highDecay * t)));
    }
}

void addReflections(std::vector<float>& left, std::vector<float>& right, Random& random,
                    const Character& c)
{
    for (int i = 0; i < c.numReflections; ++i)
    {
        const auto time = c.preDelaySeconds + random.nextIn(0.001, 0.06);
        const auto index = static_cast<size_t>(time * sampleRate);

        // Skipped before level, pan and sign are drawn, so a short response uses up fewer random
        // numbers.
        if (index >= left.size())
            continue;

        // The time stays below 0.02 + 0.06 = 0.08 seconds, so the second factor stays above 0.2
        // and cannot turn the level negative.
        const auto level = random.nextIn(0.3, 1.0) * (1.0 - time / 0.1);
        const auto pan = random.nextIn(0.0, 1.0);
        const auto sign = random.nextBipolar() < 0.0 ? -1.0 : 1.0;
        // The square roots keep the summed power of both channels the same at any pan position.
        left[index] += static_cast<float>(sign * level * std::sqrt(1.0 - pan));
        right[index] += static_cast<float>(sign * level * std::sqrt(pan));
    }
}

void fadeAndNormalise(std::vector<float>& left, std::vector<float>& right)
{
    const auto numSamples = left.size();
    const auto fadeLength = std::max<size_t>(1, static_cast<size_t>(numSamples * fadeOutShare));
    float peak = 0.0f;

    for (size_t i = 0; i < numSamples; ++i)
    {
        // For 1000 samples the fade length is 50: index 951 is scaled by 49/50 and the last sample
        // by 1/50.
        if (i + fadeLength > numSamples)
        {
            const auto gain = static_cast<float>(numSamples - i) / static_cast<float>(fadeLength);
            left[i] *= gain;
            right[i] *= gain;
        }

        // Measured after the fade, so the final peak matches peakLevel even if the loudest sample
        // was faded.
        peak = std::max({peak, std::abs(left[i]), std::abs(right[i])});
    }

    // Silence is left alone, which avoids dividing by zero. One gain for both channels preserves
    // their balance.
    if (peak > 0.0f)
    {
        const auto gain = static_cast<float>(peakLevel) / peak;

        for (size_t i = 0; i < numSamples; ++i)
        {
            left[i] *= gain;
            right[i] *= gain;
        }
    }
}
} // namespace

void SyntheticSpace::render(const Design& design, std::vector<float>& left,
                            std::vector<float>& right)
{
    Random random(design.seed);
    const auto character = characterOf(design.kind, random);
    // The later stages add to the buffers, so both must start at zero whatever the caller passed
    // in.
    left.assign(static_cast<size_t>(design.numSamples), 0.0f);
    right.assign(static_cast<size_t>(design.numSamples), 0.0f);

    renderTail(left, random, character, design.numSamples);
    renderTail(right, random, character, design.numSamples);
    addReflections(left, right, random, character);
    fadeAndNormalise(left, right);
}
