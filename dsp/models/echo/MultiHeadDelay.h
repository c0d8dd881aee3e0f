#pragma once

#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/core/ParameterDescriptor.h"
#include "dsp/core/SampleBlock.h"
#include "dsp/core/TEffect.h"
#include "dsp/models/echo/HeadSection.h"
#include "dsp/models/echo/SustainCompr.h"

#include <atomic>
#include <cstdint>

/** The echo: a multi-head tape echo with two sections of four play and four record head
    switches, a sustain compressor in front, a tone control, a two-band equaliser behind and a
    dry/wet mix. Engine type 412.

    The top section processes the left or mono channel. The bottom section processes the right
    channel while "Stereo hide/show" is on; while it is off a twin of the top section, following
    the top settings and the top's wow and flutter, processes it instead.

    Threads: the constructor and prepare() allocate and run on the message thread while the
    model is not processing. process(), reset() and setActive() run on the audio thread.
    setParameter(), setParameterNormalised(), setBpm() and getMeter() may be called from any
    thread while the audio thread processes: they only write and read atomics, and the audio
    thread recomputes coefficients, and resets the section that takes over the right channel,
    at the start of its next block.
*/
class MultiHeadDelay : public TEffect
{
public:
    /** Parameter indices. */
    struct Param
    {
        enum : int
        {
            inLevel = 0,
            mix = 1,
            outLevel = 2,
            time = 3,
            syncSpeed = 4,
            syncOnOff = 5,
            feedbackTop = 6,
            selectorTop = 7,
            play1Top = 8, ///< "Play 1 Top"; heads 2 to 4 follow
            rec1Top = 12, ///< "Rec 1 Top"; heads 2 to 4 follow
            secondTimeMult = 16,
            feedbackBot = 17,
            selectorBot = 18,
            play1Bot = 19, ///< "Play 1 Bot"; heads 2 to 4 follow
            rec1Bot = 23,  ///< "Rec 1 Bot"; heads 2 to 4 follow
            tone = 27,
            stereoMode = 28,
            wow = 29,
            eqOn = 30,
            eq1Gain = 31,
            eq1Freq = 32,
            eq1Q = 33,
            eq2Gain = 34,
            eq2Freq = 35,
            eq2Q = 36,
            stereoHideShow = 37,
            noise = 38,
        };
    };

    static constexpr int numParameters = 39;

    /** Stereo feedback modes ("Stereo Mode"). */
    enum StereoMode
    {
        mono = 0,  ///< each section keeps its own feedback
        cross = 1, ///< the sections swap their feedback every block
        verb = 2,  ///< both take 0.55 x the sum
    };

    /** Meter indices of getMeter(). */
    static constexpr int topMeter = 0;
    static constexpr int bottomMeter = 1;

    /** The parameter table, numParameters rows. */
    static const ParameterDescriptor parameterTable[numParameters];

    /** Fractions of a whole note of the "sync_speed" steps 0..10. */
    static constexpr float divisionTable[11] = {0.0625f,   0.09375f,  0.0833333f, 0.125f,
                                                0.1875f,   0.166667f, 0.25f,      0.375f,
                                                0.333333f, 0.5f,      0.75f};

    /** Builds the model prepared for 2 inputs, 2 outputs and 44100 Hz, and resets it. */
    MultiHeadDelay();

    /** Clears all audio state: compressor, filters, the three sections and the carried
        feedback. Audio thread (TPublicEffect defers the message thread's requests to it). */
    void reset() noexcept override;

    /** Prepares for 1 or 2 inputs and outputs at sampleRate Hz; sizes the tape lines for it.
        Message thread, not while processing. */
    void prepare(int numInputs, int numOutputs, float sampleRate) override;

    int getInfo(EffectInfo& info) noexcept override;
    float setParameterNormalised(int index, bool queryOnly, float normalised) noexcept override;

    /** Clamps value to the row's range and applies it (unless queryOnly); returns its normalised
        value. A NaN value is ignored. */
    float setParameter(int index, bool queryOnly, float value) noexcept override;

    /** Tempo in beats per minute for the synced time; non-finite or non-positive tempos are
        ignored. */
    void setBpm(float bpm) noexcept override;

    void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept override;

    /** Off, the sections' meters are not run (for an owner that never reads them): they stay
        where they were and cost nothing. Set before processing starts. */
    void setMetering(bool on) noexcept;

    /** Meter topMeter or bottomMeter in dB: the level of the section's record signal, -10000
        below 0.0001; -1000 for any other index. */
    float getMeter(int index) noexcept override;

private:
    enum PendingWork : uint32_t
    {
        updateTone = 1u << 0,
        updateTimes = 1u << 1,
        updateEqualiser = 1u << 2,
    };

    void request(uint32_t work) noexcept;
    void performPendingWork() noexcept;
    void updateToneShelves() noexcept;
    void updateHeadTimes() noexcept;
    void updateEqualisers() noexcept;
    static void setHeadSwitch(std::atomic<int>& heads, int head, bool on) noexcept;
    void processSections(SampleBlock* outputs, bool isActive) noexcept;
    /** The tone shelf and the equalisers of one channel, in place. */
    void processOutputFilters(int channel, float* out) noexcept;
    /** The same for both channels in one pass. */
    void processOutputPair(SampleBlock* outputs) noexcept;

    int numInputs = 2, numOutputs = 2;
    float sampleRate = 44100.0f;

    std::atomic<float> toneAmount{0.5f};
    SustainCompr compressor;
    HeadSection top, twin, bottom;

    std::atomic<int> stereoMode{mono};
    std::atomic<int> stereoShow{0}; ///< as last set
    int shownStereo = 0;            ///< as the audio thread applies it

    FirstOrderSection toneShelf[2];
    SampleBlock compressed[2];
    SampleBlock feedbackLeft, feedbackRight, silence;

    float mixGain = 0.2f;
    std::atomic<float> mixTarget{0.2f};
    float outGain = 1.0f;
    std::atomic<float> outTarget{1.0f};

    std::atomic<float> timeSeconds{0.301f};
    std::atomic<float> secondTimeMultiplier{1.0f};
    std::atomic<bool> syncOn{false};
    std::atomic<float> tempoBpm{120.0f};
    std::atomic<float> division{0.5f};

    std::atomic<bool> eqOn{false};
    std::atomic<float> eq1Gain{0.0f}, eq1Freq{400.0f}, eq1Q{1.0f};
    std::atomic<float> eq2Gain{0.0f}, eq2Freq{2000.0f}, eq2Q{1.0f};
    BiquadSection eq1[2], eq2[2];

    std::atomic<uint32_t> pendingWork{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MultiHeadDelay)
};
