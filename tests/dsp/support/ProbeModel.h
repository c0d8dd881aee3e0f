#pragma once

#include "dsp/core/TEffect.h"

#include <algorithm>
#include <vector>

namespace dsptest
{
/** What a ProbeModel did, kept outside it so that a test can read it while a facade owns the
    model (and after the facade deleted it). */
struct ProbeLog
{
    int resets = 0;
    int processCalls = 0;
    int processCallsAtLastReset = -1;
    int activeSeenByLastProcess = -1;
    int preparedInputs = -1, preparedOutputs = -1;
    float preparedSampleRate = 0.0f;
    bool destroyed = false;
    int sideChainsSeenByLastProcess = -1;
};

/** A model test double: copies input block j to output block j, for each prepared output channel,
    delayed by its own latency. Keeps the defaults of setParameter and setActive. */
class ProbeModel : public TEffect
{
public:
    explicit ProbeModel(ProbeLog& logToWrite, int latency = 0)
        : log(logToWrite), latencySamples(latency),
          history(static_cast<size_t>(maxChannels * latency), 0.0f)
    {
    }

    ~ProbeModel() override { log.destroyed = true; }

    void reset() noexcept override
    {
        ++log.resets;
        log.processCallsAtLastReset = log.processCalls;
    }

    void prepare(int numInputs, int numOutputs, float sampleRate) override
    {
        log.preparedInputs = numInputs;
        log.preparedOutputs = numOutputs;
        log.preparedSampleRate = sampleRate;
        numChannels = std::min(numOutputs, maxChannels);
    }

    int getInfo(EffectInfo& info) noexcept override
    {
        info.latencySamples = latencySamples;
        return 0;
    }

    float setParameterNormalised(int, bool, float normalised) noexcept override
    {
        return normalised;
    }

    void process(SampleBlock* outputs, const SampleBlock* inputs,
                 int sideChainCount) noexcept override
    {
        process(outputs, inputs);
        log.sideChainsSeenByLastProcess = sideChainCount;
    }

    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override
    {
        ++log.processCalls;
        log.activeSeenByLastProcess = active;

        for (int j = 0; j < numChannels; ++j)
        {
            float line[maxLatency + SampleBlock::numSamples];
            auto* past = history.data() + j * latencySamples;
            std::copy(past, past + latencySamples, line);
            std::copy(inputs[j].data, inputs[j].data + SampleBlock::numSamples,
                      line + latencySamples);
            std::copy(line, line + SampleBlock::numSamples, outputs[j].data);
            std::copy(line + SampleBlock::numSamples,
                      line + SampleBlock::numSamples + latencySamples, past);
        }
    }

    static constexpr int maxLatency = 64;

private:
    static constexpr int maxChannels = 4;

    ProbeLog& log;
    int latencySamples;
    int numChannels = 2;
    std::vector<float> history;
};
} // namespace dsptest
