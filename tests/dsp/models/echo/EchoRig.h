#pragma once

#include "dsp/core/EffectRegistry.h"
#include "dsp/core/TPublicEffect.h"
#include "dsp/models/echo/MultiHeadDelay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace echotest
{
using Channels = std::vector<std::vector<float>>;
using Param = MultiHeadDelay::Param;

constexpr int echoType = 412;
constexpr int hostBlockSize = 512;

/** The echo as the setup drives it: built by the registry, wrapped in the facade, prepared,
    given a tempo and reset; rendered in host blocks. */
class EchoRig
{
public:
    EchoRig(int numInputsIn, int numOutputsIn, float sampleRateIn, float bpm = 120.0f)
        : numInputs(numInputsIn), numOutputs(numOutputsIn), sampleRate(sampleRateIn),
          effect(std::make_unique<TPublicEffect>(EffectRegistry::create(echoType)))
    {
        effect->prepare(numInputs, numOutputs, sampleRate);
        effect->setBpm(bpm);
        effect->reset();
    }

    void set(int index, float value) { effect->setParameter(index, false, value); }

    /** Every play (and, when withRec, record) switch of both sections on or off. */
    void setHeads(bool playOn, bool recOn)
    {
        for (int k = 0; k < 4; ++k)
        {
            for (int first : {Param::play1Top, Param::play1Bot})
                set(first + k, playOn ? 1.0f : 0.0f);
            for (int first : {Param::rec1Top, Param::rec1Bot})
                set(first + k, recOn ? 1.0f : 0.0f);
        }
    }

    /** A clean echo for timing: wet only, single echoes of every head, no wow, hum or EQ. */
    void setForTiming()
    {
        set(Param::mix, 10.0f);
        set(Param::selectorTop, 0.0f);
        set(Param::selectorBot, 0.0f);
        set(Param::wow, 0.0f);
        set(Param::noise, 0.0f);
        setHeads(true, false);
    }

    /** Processes input (numInputs channels) in blocks of blockSize; returns numOutputs
        channels. */
    Channels render(const Channels& input, int blockSize = hostBlockSize)
    {
        const auto length = input[0].size();
        Channels output(static_cast<size_t>(numOutputs), std::vector<float>(length));

        for (size_t offset = 0; offset < length; offset += static_cast<size_t>(blockSize))
        {
            const int n = static_cast<int>(std::min<size_t>(blockSize, length - offset));
            const float* in[2] = {};
            float* out[2] = {};

            for (int c = 0; c < numInputs; ++c)
                in[c] = input[static_cast<size_t>(c)].data() + offset;
            for (int c = 0; c < numOutputs; ++c)
                out[c] = output[static_cast<size_t>(c)].data() + offset;

            effect->process(out, in, n);
        }

        return output;
    }

    const int numInputs, numOutputs;
    const float sampleRate;
    std::unique_ptr<TPublicEffect> effect;
};

inline int samplesFor(double seconds, double sampleRate)
{
    return static_cast<int>(std::lround(seconds * sampleRate));
}

/** numChannels silent channels of at least length samples, rounded up to whole host blocks so
    that the facade stays in direct mode (no added delay). */
inline Channels silence(int numChannels, int length)
{
    const int rounded = (length + hostBlockSize - 1) / hostBlockSize * hostBlockSize;
    return Channels(static_cast<size_t>(numChannels),
                    std::vector<float>(static_cast<size_t>(rounded)));
}

inline Channels impulse(int numChannels, int length, int position, float amplitude)
{
    auto signal = silence(numChannels, length);
    for (auto& channel : signal)
        channel[static_cast<size_t>(position)] = amplitude;
    return signal;
}

inline Channels noise(int numChannels, int length, float amplitude, uint32_t seed = 1)
{
    std::minstd_rand random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    auto signal = silence(numChannels, length);
    for (auto& channel : signal)
        for (auto& x : channel)
            x = uniform(random);
    return signal;
}

/** The largest magnitude of x[begin, end). */
inline float peak(const std::vector<float>& x, size_t begin = 0, size_t end = SIZE_MAX)
{
    end = std::min(end, x.size());
    float result = 0.0f;
    for (size_t i = begin; i < end; ++i)
        result = std::max(result, std::abs(x[i]));
    return result;
}

/** Index of the largest magnitude in x[begin, end). */
inline size_t peakIndex(const std::vector<float>& x, size_t begin, size_t end)
{
    end = std::min(end, x.size());
    size_t best = begin;
    for (size_t i = begin; i < end; ++i)
        if (std::abs(x[i]) > std::abs(x[best]))
            best = i;
    return best;
}

inline bool isFiniteAndNormal(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(),
                       [](float v) { return std::isfinite(v) && (v == 0.0f || std::isnormal(v)); });
}
} // namespace echotest
