#pragma once

#include "dsp/core/ParameterDescriptor.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/Oversampler.h"
#include "dsp/interpolators/ValueGlide.h"
#include "dsp/models/common/LevelGlide.h"
#include "dsp/models/common/ModelChannels.h"
#include "dsp/models/common/PendingControls.h"
#include "dsp/models/common/TableModel.h"

#include <atomic>

/** A two-channel four-band equaliser (engine type 410): input and output gains, a low and a
    high band that are each a shelf or a bell, two bell mid bands, a switchable 30 Hz - 20 kHz
    band-pass pair, a cue mode that plays one band alone, and a mild saturation stage that can
    run at twice the sample rate.

    Threads: setParameter runs on the message thread and only hands values over
    (PendingControls); process applies them and redesigns the filters at the start of its next
    block, so every filter is written by the audio thread alone.
*/
class FourBandEQ : public TableModel
{
public:
    static constexpr int type = 410;
    static constexpr int numParameters = 19;
    static const ParameterDescriptor parameterTable[numParameters];

    enum Param
    {
        gain,
        outLevel,
        highFreq,
        highGain,
        highMode,
        highPower,
        mid1Freq,
        mid1Gain,
        mid1Power,
        mid2Freq,
        mid2Gain,
        mid2Power,
        lowFreq,
        lowGain,
        lowMode,
        lowPower,
        bpfPower,
        cue,
        oversampling
    };

    /** Cue values: the band heard alone. */
    enum Cue
    {
        cueNone,
        cueLow,
        cueMid2,
        cueMid1,
        cueHigh
    };

    FourBandEQ();

    void reset() noexcept override;
    void prepare(int numInputs, int numOutputs, float sampleRate) override;
    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;

    /** The saturation reading: min(1, 3 max(0, drive - 0.2)) squared, 0..1. */
    float getMeter(int index) noexcept override;

    /** The gain in dB of the shared gain law for the magnitude a (0..1) of a bipolar control. */
    static float gainLawDb(float a) noexcept;

    /** The band frequency (Hz) of control v (0..1) through five corner frequencies. */
    static float cornerLaw(const float (&corners)[5], float v) noexcept;

    static constexpr float lowCorners[5] = {50.0f, 100.0f, 200.0f, 300.0f, 400.0f};
    static constexpr float midCorners[5] = {400.0f, 790.0f, 1450.0f, 2930.0f, 4900.0f};
    static constexpr float highCorners[5] = {4900.0f, 7000.0f, 9800.0f, 12000.0f, 15000.0f};

private:
    void takeParameter(int index, float value, float normalised) noexcept override;
    /** The band settings the audio thread works from. */
    struct Bands
    {
        float highFreq = 0.5f, highGain = 0.5f, mid1Freq = 0.5f, mid2Freq = 0.5f;
        float mid1Gain = 0.5f, mid2Gain = 0.5f, lowFreq = 0.5f;
        bool highOff = false, mid1Off = false, mid2Off = false, lowOff = false, bpfOn = false;
        bool highPeak = false, lowPeak = false;
        int cue = cueNone;
    };

    void applyControls(uint32_t changed) noexcept;
    void designPeak(BiquadSection& section, bool cued, float v, float f) noexcept;
    void updateLowBand() noexcept;
    void updateHighBand() noexcept;
    void updateMidBand(BiquadSection* sections, bool off, int bandCue, float gainControl,
                       float freqControl) noexcept;
    void updateBandPass() noexcept;
    void updateSaturationLowpass() noexcept;
    void updateAllBands() noexcept;
    void processCued(SampleBlock* outputs, const SampleBlock* inputs, float gi, float go) noexcept;
    void processChannel(int c, SampleBlock& out, const SampleBlock& in, float gi,
                        float go) noexcept;
    void addHarmonics(int c) noexcept;
    void addHarmonicsOversampled(int c, SampleBlock& out) noexcept;

    ModelChannels channels;
    float sampleRate = 44100.0f;
    BiquadSection lowSection[2], mid1Section[2], mid2Section[2], highSection[2];
    BiquadSection bpfHighpass[2], bpfLowpass[2], saturationLowpass[2];
    FirstOrderSection dcBlocker[2];
    SampleBlock saturationBlock, harmonicsBlock;
    LevelGlide inputGain, outputGain;
    ValueGlide lowGainGlide{0.5f, 0.5f, false, 0, 0};
    Bands bands;
    float drive = 0.0f;
    Clipper saturationClipper;
    Oversampler oversamplers[2];
    bool oversamplingOn = false;
    alignas(16) float oversampledBuffer[2 * SampleBlock::numSamples] = {};

    PendingControls<numParameters> controls;
    std::atomic<float> meterDrive{0.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FourBandEQ)
};
