#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/TableModel.h"
#include "dsp/models/companders/BandChannel.h"
#include "dsp/models/companders/CompanderMix.h"

/** A four-band compander (a sub-model without an engine type): each channel is split into
    bands whose quiet material is raised by up to +20 dB and whose peaks are soft-limited, and
    the result, with the input added, is mixed with the dry signal. "Vocal Mod" keeps only the
    two upper bands of the processed signal.

    Threads: setParameter applies at once, so the owner calls it on the thread that runs process
    (or while none runs). The active flag is not looked at.
*/
class BandCompander : public TableModel
{
public:
    static constexpr int numParameters = 5;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        dry,
        vocalMod,
        compression,
        wet,
        level
    };

    BandCompander();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    /** One block; outputs may be the inputs. */
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;

    /** Keeps only the high and air bands of the processed signal (in both channels). */
    void setUpperOnly(bool upperOnly) noexcept;

    /** The envelope of band (0 low .. 3 air) of channel 0 or 1. */
    float bandEnvelope(int channel, int band) const noexcept
    {
        return bandChannels[channel].envelope(band);
    }

private:
    void takeParameter(int index, float value, float normalised) noexcept override;

    float sampleRate = 44100.0f;
    ModelChannels channels;
    BandChannel bandChannels[2];
    CompanderMix mix;
    float inputGain = 1.0f, makeupGain = 1.0f;
    SampleBlock input, scratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BandCompander)
};
