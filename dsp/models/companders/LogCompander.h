#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/PublishedMeter.h"
#include "dsp/models/common/TableModel.h"
#include "dsp/models/companders/CompanderMix.h"
#include "dsp/models/companders/LogChannel.h"

/** A wide-band 2:1 feedback compressor whose detector works on the logarithm of the weighted
    output power (a sub-model without an engine type), mixed with the dry signal; a PPM meter
    follows the first channel's wet output.

    Threads: setParameter applies at once, so the owner calls it on the thread that runs process
    (or while none runs); getMeter may be called from any thread. While inactive, process only
    lets the meter fall and leaves the outputs for the owner to write.
*/
class LogCompander : public TableModel
{
public:
    static constexpr int numParameters = 4;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        dry,
        wet,
        compression,
        level
    };

    LogCompander();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    /** One block; outputs may be the inputs. While inactive nothing is written. */
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;

    /** The meter in dB (any index); -10000 below a reading of 0.0001. */
    float getMeter(int index) noexcept override;

    /** Off, the meter is not run (for an owner that never reads it): it stays where it was
        and costs nothing. Set before processing starts. */
    void setMetering(bool on) noexcept { metering = on; }

    /** Channel 0 or 1, for inspection. */
    const LogChannel& channel(int c) const noexcept { return logChannels[c]; }

    /** Whether the model runs (1) or only lets its meter fall (0). */
    int isActive() const noexcept { return active; }

private:
    void takeParameter(int index, float value, float normalised) noexcept override;

    float sampleRate = 44100.0f;
    ModelChannels channels;
    LogChannel logChannels[2];
    CompanderMix mix;
    float inputGain = 1.0f, outputGain = 1.0f;
    PublishedMeter meter;
    bool metering = true;
    SampleBlock input[2];

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LogCompander)
};
