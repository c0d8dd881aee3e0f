#pragma once

#include "dsp/delay/BasicDelay.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/delay/FractionalResampler.h"
#include "dsp/filters/HalfbandDecimator.h"
#include "dsp/modulation/Lfo.h"
#include "dsp/dynamics/MeterBallistics.h"
#include "dsp/core/SampleBlock.h"
#include "dsp/models/echo/RecordLanes.h"

#include <atomic>
#include <cstdint>
#include <vector>

/** One channel of the echo's tape mechanism: a record path (feedback in, input in, filtering,
    hum, saturation at twice the sample rate), one delay line and four play heads at fixed
    fractions of the section's time, moved by two slow oscillators (wow and flutter) and smoothed
    like a motor-driven mechanism.

    Threads: init() and prepare() allocate and run on the message thread while the section is
    not processing; reset(), process() and the setters of the timing run on the audio thread (or
    before processing starts). The public atomic control values may be written from any thread
    and are read once per block; getMeterReading() may be called from any thread.
*/
class HeadSection
{
public:
    /** Head routing by selector. */
    enum Selector
    {
        echo = 0,   ///< play heads to the output, no feedback
        repeat = 1, ///< play heads to the output, record heads to the feedback
        swell = 2,  ///< all four heads to the output, record heads to the feedback
    };

    static constexpr int numHeads = 4;

    /** Length of the tape line at ordinary sample rates; longer above about 190 kHz. */
    static constexpr int defaultLineLength = 262144;

    /** The longest read delay a head can reach: 1.36 s, plus the largest wow and flutter
        excursion (1.2 %), rounded up. The line is sized from it at prepare. */
    static constexpr double longestHeadTimeSeconds = 1.38;

    HeadSection();

    /** Sets the defaults and allocates the line for 44100 Hz. */
    void init();

    /** Sets the sample rate of every filter and oscillator, sizes the tape line and the hum
        buffer for it. */
    void prepare(float newSampleRate);

    /** Clears all audio state (line, filters, meter, oscillators, hum path); keeps the gains,
        the switches, the head times, the hum position and the start-up countdown. */
    void reset() noexcept;

    /** Processes one 32-sample block.
        @param out       receives the sum of the heads routed to the output
        @param in        the signal to record
        @param feedback  on entry the feedback left by the previous block (after the owner's
                         stereo mixing), on return this block's feedback
        @param active    false while the effect is switched off: the feedback is recorded at a
                         third of the gain and no hum is added
        @param wowA, wowB  replace the section's own wow and flutter values when above -1000;
                           the oscillator replaced does not advance
    */
    void process(SampleBlock& out, const SampleBlock& in, SampleBlock& feedback, bool active,
                 float wowA, float wowB) noexcept;

    /** What processTwo() needs of each section for one block, as process() takes it. */
    struct Block
    {
        SampleBlock& out;
        const SampleBlock& in;
        SampleBlock& feedback;
        float wowA, wowB;
        /** For the second section only: the first section's wow and flutter values of the same
            block replace wowA and wowB. */
        bool followsFirstOscillators = false;
    };

    /** Processes one block of two independent sections, as first.process() then
        second.process() would, with their record paths side by side. */
    static void processTwo(HeadSection& first, HeadSection& second, const Block& a,
                           const Block& b, bool active) noexcept;

    /** Sets the section's time in seconds: the heads sit at 0.261, 0.503, 0.745 and 1 of it,
        and the wow and flutter rates follow it. A section that has not processed a block yet
        starts at the new head times instead of gliding to them. */
    void setTimeSeconds(float timeSeconds) noexcept;

    /** The last outputs of the section's own wow and flutter oscillators (-1..1). */
    float getWowValue() const noexcept { return wowValue; }
    float getFlutterValue() const noexcept { return flutterValue; }

    /** Off, the meter is not run (for an owner that never reads it): its reading stays where
        it was and costs nothing. Set before processing starts. */
    void setMetering(bool on) noexcept { metering = on; }

    /** The level reading of the record signal (1 = full scale); any thread. */
    float getMeterReading() const noexcept { return meterReading.load(std::memory_order_relaxed); }

    /** The current time of a head (0..3) in seconds, after the slew limit. */
    float getHeadTime(int head) const noexcept { return headTime[head]; }

    /** Linear input gain; glided towards per block. */
    std::atomic<float> inputGainTarget{1.0f};
    /** Normalised feedback amount 0..1; glided towards per block. */
    std::atomic<float> feedbackGainTarget{0.0f};
    /** A Selector value. */
    std::atomic<int> selector{echo};
    /** Bit k - 1 for head k. */
    std::atomic<int> playHeads{8};
    std::atomic<int> recHeads{8};
    /** Scale of the wow and flutter excursion, 0.1..1. */
    std::atomic<float> wowDepth{0.1f};
    /** Linear level of the hum, 0 for none. */
    std::atomic<float> humLevel{0.0f};

private:
    template <size_t n>
    static void processStages(HeadSection* const (&sections)[n], const Block* const (&blocks)[n],
                              bool active) noexcept;
    RecordLanes::Channel startRecord(const Block& block, bool active) noexcept;
    void readTape(SampleBlock& out, SampleBlock& feedback, float wowA, float wowB) noexcept;
    /** Writes the block's hum to hum; false, with hum left as it was, while the hum is silent. */
    bool makeHum(float* hum) noexcept;
    /** Writes the hum loop's next numSamples samples times level, from humPosition on. */
    void readHumLoop(float* destination, int numSamples, float level) noexcept;
    void readHeads(SampleBlock& out, SampleBlock& feedback) noexcept;

    float sampleRate = 44100.0f;

    Lfo wowLfo, flutterLfo;
    float wowValue = 0.0f, flutterValue = 0.0f;

    float inputGain = 1.0f;
    float feedbackGain = 0.0f;

    BiquadSection feedbackFilter;
    FirstOrderSection inputHighpass, preEmphasis, deEmphasis, outputHighpass;
    Clipper clipper;

    float upsamplerHistory[3] = {};
    HalfbandDecimator decimator;

    MeterBallistics meter;
    std::atomic<float> meterReading{0.0f};
    bool metering = true;

    BasicDelay line{defaultLineLength};
    float longestReadDelaySamples = 0.0f;

    DelayItem::ReaderDelay headPosition[numHeads] = {};
    FirstOrderSection timeSmoother[numHeads];
    float headTime[numHeads] = {};
    float headBaseTime[numHeads] = {};
    float slewStep = 0.0f;

    int startupCountdown = 0;
    SampleBlock scratch;
    bool processed = false;

    int humPosition = 0;
    FractionalResampler humResampler;
    std::vector<float> humBuffer; // 4 history samples plus the new samples of one block
    const int16_t* humLoop = nullptr; // the shared loop's samples, built at prepare

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(HeadSection)
};
