#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/core/TEffect.h"
#include "dsp/models/echo/SustainCore.h"

/** The sustain compressor as an effect model: a SustainCore with its four-parameter table.

    Not in the effect registry; it exists only inside other models, which preset it through
    setParameter and then run its core directly. Threads: as TEffect; the parameter setters
    write atomics that the next block reads.
*/
class SustainCompr : public TEffect
{
public:
    /** Parameter indices. */
    enum Parameter
    {
        sustain = 0, ///< dB, 0..36
        release,     ///< seconds, 0.4..2.5
        ratio,       ///< 0..10
        level,       ///< dB, -24..0
        numParameters
    };

    /** The parameter table, numParameters rows. */
    static const ParameterDescriptor parameterTable[numParameters];

    SustainCompr();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    int getInfo(EffectInfo& info) noexcept override;
    float setParameterNormalised(int index, bool queryOnly, float normalised) noexcept override;
    float setParameter(int index, bool queryOnly, float value) noexcept override;
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;

    /** The processing core, for owners that run it directly. */
    SustainCore& getCore() noexcept { return core; }

private:
    SustainCore core;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SustainCompr)
};
