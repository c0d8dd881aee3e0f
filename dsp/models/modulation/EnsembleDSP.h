#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/dynamics/MeterBallistics.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/PendingControls.h"
#include "dsp/models/common/TableModel.h"
#include "dsp/models/modulation/DimensionSection.h"
#include "dsp/models/modulation/EnsembleSection.h"
#include "dsp/models/modulation/SymphonicSection.h"
#include "dsp/modulation/Lfo.h"

#include <atomic>

/** The ensemble chorus (engine type 418): three flavours of chorus, each a pair of voice
    sections (Dimension, Ensemble, Symphonic), chosen by "Input Mode". Around them: an input
    level with a soft clipper and a 16 Hz high-pass, an input envelope and a smoothed random
    value that vary the sections' speed, depth and amount, a "Dual" mode in which section 2
    takes over the right channel, a stereo width matrix, a two-band equaliser, dry/wet mix,
    output level, meters, and a slow fade to dry when switched off.

    Threads: setParameter and setBpm run on the message thread and only hand values over
    (PendingControls, an atomic tempo); process applies them at the start of its next block, so
    the sections and filters are written by the audio thread alone. setActive comes from the
    facade on the audio thread. getMeter reads values that process publishes as atomics.
*/
class EnsembleDSP : public TableModel
{
public:
    static constexpr int type = 418;
    static constexpr int numParameters = 78;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        inputMode,
        inLevel,
        eqOn,
        eq1Gain,
        eq1Freq,
        eq1Q,
        eq2Gain,
        eq2Freq,
        eq2Q,
        random,
        timelineSync,
        dualOn,
        stereo,
        mix,
        outLevel,
        ensemble1Rows, ///< first of the rows of each section, in this order
        ensemble2Rows = ensemble1Rows + EnsembleSection::numRows,
        dimension1Rows = ensemble2Rows + EnsembleSection::numRows,
        dimension2Rows = dimension1Rows + DimensionSection::numRows,
        symphonic1Rows = dimension2Rows + DimensionSection::numRows,
        symphonic2Rows = symphonic1Rows + SymphonicSection::numRows,
        oversampling = symphonic2Rows + SymphonicSection::numRows
    };

    enum Mode
    {
        dimensionMode,
        ensembleMode,
        symphonicMode
    };

    EnsembleDSP();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    int getInfo(EffectInfo& info) noexcept override;
    void setBpm(float bpm) noexcept override;
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;
    float getMeter(int index) noexcept override;
    void setActive(int newActive) noexcept override;

    /** The sections, for inspection by tests. */
    const DimensionSection& getDimension(int section) const noexcept { return dimension[section]; }
    const EnsembleSection& getEnsemble(int section) const noexcept { return ensemble[section]; }
    const SymphonicSection& getSymphonic(int section) const noexcept { return symphonic[section]; }

private:
    void takeParameter(int index, float value, float normalised) noexcept override;

    static constexpr int numDisplayValues = 100;

    void applyControl(int index, float value) noexcept;
    void updateEqualiser() noexcept;
    void runSections(float envelope, float randomValue, SampleBlock* outputs) noexcept;
    void followEnvelope(SampleBlock& scratch, const SampleBlock* inputs) noexcept;
    float nextRandomValue() noexcept;

    float sampleRate = 44100.0f;
    ModelChannels channels;
    bool activeSwitch = true;
    int mode = dimensionMode;
    bool started = false;
    bool dual = false;
    float dualFade = 0.0f, dualFadeStep = 0.0f;

    DimensionSection dimension[2];
    SymphonicSection symphonic[2];
    EnsembleSection ensemble[2];

    LevelGlide inLevelGlide{1.0f, 1.0f}, stereoWidth{1.0f, 1.0f}, mixGlide{0.5f, 0.5f},
        outLevelGlide{1.0f, 1.0f};
    float activeFade = 1.0f, activeFadeTarget = 1.0f;

    FirstOrderSection inputHighpass[2];
    Clipper inputClipper;
    MeterBallistics meters[2];

    FirstOrderSection detectorHighpass;
    float envelopeCoefficient = 0.0f;
    float envelope = 0.0f;

    Lfo randomLfo;
    BiquadSection randomSmoother;
    float randomAmount = 0.0f;

    bool equaliserOn = false;
    float eq1GainDb = 0.0f, eq1FreqHz = 400.0f, eq1Quality = 1.0f;
    float eq2GainDb = 0.0f, eq2FreqHz = 2000.0f, eq2Quality = 1.0f;
    BiquadSection eq1[2], eq2[2];

    SampleBlock conditioned[2], secondSection[2];

    PendingControls<numParameters> controls;
    std::atomic<float> pendingTempo{SectionControls::defaultTempo};
    float appliedTempo = SectionControls::defaultTempo;

    // Read by getMeter on the message thread.
    std::atomic<float> displayValues[numDisplayValues] = {};
    std::atomic<float> publishedEnvelope{0.0f};
    std::atomic<float> publishedMeters[2] = {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EnsembleDSP)
};
