#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/PendingControls.h"
#include "dsp/models/common/TableModel.h"
#include "dsp/models/companders/BandCompander.h"
#include "dsp/models/companders/LogCompander.h"

/** A parallel compressor (engine type 409): runs either a band-split compander or a log-domain
    compander, chosen by "Model", and maps its controls onto theirs with squared laws for the
    dry and wet amounts. "Compression" reaches the band compander only.

    Threads: setParameter runs on the message thread and only hands values over
    (PendingControls); process applies them to the companders at the start of its next block,
    so the companders are touched by the audio thread alone. getMeter reads the log compander's
    meter from any thread.
*/
class CompanderBlend : public TableModel
{
public:
    static constexpr int type = 409;
    static constexpr int numParameters = 6;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        model,
        dry,
        wet,
        vocalMod,
        compression,
        level
    };

    enum Model
    {
        bandModel,
        logModel
    };

    CompanderBlend();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    /** One block; outputs may be the inputs. */
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;
    float getMeter(int index) noexcept override;
    void setActive(int newActive) noexcept override;

    /** Off, the log compander's meter is not run (for an owner that never reads it). Set
        before processing starts. */
    void setMetering(bool on) noexcept { log.setMetering(on); }

private:
    void takeParameter(int index, float value, float normalised) noexcept override;
    void applyControls(uint32_t changed) noexcept;
    void setBandWet() noexcept;

    ModelChannels channels;
    BandCompander band;
    LogCompander log;
    int selectedModel = bandModel;
    float wetAmount = 0.5f, compressionAmount = 0.5f;
    LevelGlide levelGlide;

    PendingControls<numParameters> controls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CompanderBlend)
};
