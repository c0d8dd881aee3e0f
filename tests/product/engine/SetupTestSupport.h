#pragma once

#include "product/engine/Setup.h"

#include <vector>

// Helpers of the setup tests: a setup that logs what reaches its engine, and a renderer that
// drives a setup's engine as the engine host does.
namespace setuptest
{
/** One call of the engine's setParameter. */
struct EngineCall
{
    juce::String parameterId;
    int engineIndex;
    float value;
};

/** A Setup that logs each setParameter call after its construction, then forwards it. */
class RecordingSetup : public Setup
{
public:
    using Setup::Setup;

    float setParameter(const kp::ParameterAddress& address, int engineIndex, float value) override;

    /** The calls with that parameter id. */
    std::vector<EngineCall> callsFor(const juce::String& parameterId) const;

    std::vector<EngineCall> calls;
};

/** The two output channels of a render. */
struct StereoSignal
{
    std::vector<float> left, right;

    /** The largest sample difference to another signal of the same length. */
    float maxDifference(const StereoSignal& other) const;
    /** The largest absolute sample over both channels. */
    float peak() const;
};

/** Renders at least seconds of audio at 44100 Hz in 512-sample blocks: a noise burst on the left
   and a quieter, different one on the right in the first 2048 samples, then silence. */
StereoSignal renderBurst(ZelsSetup& setup, double seconds);
} // namespace setuptest
