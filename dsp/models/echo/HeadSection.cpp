/*
 * Models a tape loop with four read heads, in blocks of 32 samples. For one or two sections at
 * once, startRecord steps the gains and hum, RecordLanes turns input and returned feedback into
 * the record signal, the line stores it, and readTape moves the heads and sums them into output
 * and feedback. Gains, wow depth, hum level, head sets and routing are relaxed atomics loaded as
 * each block needs them. The remaining state is plain, so prepare, reset and setTimeSeconds must
 * not overlap process. Call prepare before the first block: it designs the filters and supplies
 * the hum loop.
 */
#include "dsp/models/echo/HeadSection.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/echo/EchoMath.h"
#include "dsp/models/echo/HumLoop.h"

#include <algorithm>
#include <cmath>

#include <xmmintrin.h>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;

constexpr float initialHeadTimesSeconds[HeadSection::numHeads] = {0.0f, 0.075f, 0.15f, 0.225f};
// Fractions of the set time, so that time is the last head's delay: 0.3 s puts the heads at
// 0.0783, 0.1509, 0.2235 and 0.3 s.
constexpr float headTimeFractions[HeadSection::numHeads] = {0.261f, 0.503f, 0.745f, 1.0f};
constexpr float flutterWeights[HeadSection::numHeads] = {0.006f, 0.0045f, 0.0038f, 0.003f};
constexpr float headGains[HeadSection::numHeads] = {0.95f, 0.97f, 1.02f, 1.0f};

// Gain of each feedback head by the set of feedback heads: 1 for none or one, 0.55 for two,
// 0.4 for three, 0.3 for four.
constexpr float feedbackHeadGains[16] = {1.0f, 1.0f,  1.0f,  0.55f, 1.0f,  0.55f, 0.55f, 0.4f,
                                         1.0f, 0.55f, 0.55f, 0.4f,  0.55f, 0.4f,  0.4f,  0.3f};
constexpr int allHeads = 15;

constexpr int startupMuteSamples = 128;
constexpr float meterInputGain = 0.19952624f; // -14 dB

// Wow and flutter rates at the reference time of 0.301 s; they scale with 1/sqrt(time).
constexpr float wowRateHz = 0.92f;
constexpr float flutterRateHz = 2.0f;
constexpr float referenceTimeSeconds = 0.301f;

// Record path.
constexpr double feedbackLowpassRadPerSecond = 14450.9; // about 2300 Hz
constexpr double feedbackShelfRadPerSecond = 3141.5;    // half gain above about 500 Hz
constexpr float inputHighpassHz = 132.0f;
constexpr float outputHighpassHz = 170.0f;
constexpr float emphasisHz = 3000.0f;
constexpr float timeSmootherHz = 2.0f;
constexpr float activeFeedbackScale = 1.5f;
constexpr float inactiveFeedbackScale = 0.5f;
constexpr float feedbackGainOffset = 0.1f;
// Maps the loop's 16-bit samples to -1..1.
constexpr float humSampleScale = 1.0f / 32768.0f;

// The cubic reader reads 3 samples behind its delay and needs a further neighbour.
constexpr int cubicReaderMargin = 37;

constexpr int resamplerHistory = 4;

// The hum loop is fetched two cache lines of 16-bit samples ahead; a block at 44.1 kHz reads
// about one.
constexpr int samplesPerCacheLine = 32;
constexpr int humPrefetchSamples = 2 * samplesPerCacheLine;

// Room for the longest head time plus the reader's margin and one block, because a block is
// written before the heads are read.
int lineLengthFor(float sampleRate)
{
    const auto needed =
        static_cast<int>(std::ceil(HeadSection::longestHeadTimeSeconds * sampleRate)) +
        cubicReaderMargin + blockSize;
    return std::max(HeadSection::defaultLineLength, needed);
}

bool isHeadSet(int heads, int index) noexcept
{
    return (heads & (1 << index)) != 0;
}
} // namespace

HeadSection::HeadSection()
{
    init();
}

// Restores the default settings as well as the state, whereas reset keeps the settings.
void HeadSection::init()
{
    wowLfo.setShape(Lfo::sine, 1.0f, 0.5f);
    flutterLfo.setShape(Lfo::sine, 1.0f, 0.5f);

    // The running gains are set along with their targets, so no glide starts from an older value.
    inputGain = 1.0f;
    inputGainTarget.store(1.0f, std::memory_order_relaxed);
    feedbackGain = 0.0f;
    feedbackGainTarget.store(0.0f, std::memory_order_relaxed);
    wowDepth.store(0.1f, std::memory_order_relaxed);
    humLevel.store(0.0f, std::memory_order_relaxed);
    humPosition = 0;

    std::copy(std::begin(initialHeadTimesSeconds), std::end(initialHeadTimesSeconds), headTime);
    std::copy(std::begin(initialHeadTimesSeconds), std::end(initialHeadTimesSeconds), headBaseTime);
    std::fill(std::begin(headPosition), std::end(headPosition), 0u);

    // 128 samples mute the first four blocks. Only init starts this countdown; prepare and reset
    // leave it as it is.
    startupCountdown = startupMuteSamples;
    selector.store(echo, std::memory_order_relaxed);
    // Bit k stands for head k, so 8 selects only the last head, the one with the longest delay.
    playHeads.store(8, std::memory_order_relaxed);
    recHeads.store(8, std::memory_order_relaxed);

    clipper.setShape(Clipper::quadraticKnee, 0.85f, -0.8f, 0.5f, -0.35f);

    meter.init();
    meter.setMode(MeterBallistics::ppmMode);
    meter.inputGain = meterInputGain;
    meter.setFullScaleDb(0.0f);

    line.setLength(lineLengthFor(sampleRate));
    line.clear();
    line.feedback = 0.0f;
}

void HeadSection::prepare(float newSampleRate)
{
    sampleRate = newSampleRate;
    feedbackFilter.sampleRate = sampleRate;

    for (auto* section : {&inputHighpass, &preEmphasis, &deEmphasis, &outputHighpass})
        section->sampleRate = sampleRate;

    meter.setSampleRate(sampleRate);

    for (auto* lfo : {&wowLfo, &flutterLfo})
    {
        // readTape ticks the oscillators once per block, so their period is a block's length: 32 /
        // 44100 = 0.726 ms. Shape, rate and symmetry stay as they were.
        lfo->tickPeriod = static_cast<float>(blockSize) / sampleRate;
        lfo->setShape(lfo->shape, lfo->frequency, lfo->symmetry);
    }

    // The product of a lowpass, w / (s + w), and a shelf, (0.5 s + w) / (s + w), whose gain falls
    // from 1 at low frequencies to 0.5 at high ones.
    feedbackFilter.setFirstOrderProduct(0.0, feedbackLowpassRadPerSecond, 1.0,
                                        feedbackLowpassRadPerSecond, 0.5, feedbackShelfRadPerSecond,
                                        1.0, feedbackShelfRadPerSecond);
    outputHighpass.setHighpass(outputHighpassHz);
    inputHighpass.setHighpass(inputHighpassHz);
    // The two shelves share a corner and their gains multiply to 1, so the de-emphasis takes back
    // the treble that the pre-emphasis adds.
    preEmphasis.setHighShelf(emphasisHz, 2.0f);
    deEmphasis.setHighShelf(emphasisHz, 0.5f);

    // readHeads ticks the smoothers once per block, so they are designed for the block rate: 44100
    // / 32 = 1378.125 Hz. The other heads copy the coefficients but keep their own histories.
    timeSmoother[0].sampleRate = sampleRate / blockSize;
    timeSmoother[0].setLowpass(timeSmootherHz);

    for (int k = 1; k < numHeads; ++k)
    {
        timeSmoother[k].sampleRate = timeSmoother[0].sampleRate;
        timeSmoother[k].b0 = timeSmoother[0].b0;
        timeSmoother[k].b1 = timeSmoother[0].b1;
        timeSmoother[k].a1 = timeSmoother[0].a1;
    }

    // One block's duration in seconds, the unit in which readTape limits head movement.
    slewStep = blockSize / sampleRate;

    // Loop samples consumed per output sample. At a step of exactly 1 makeHum copies the loop
    // without interpolating, which fits only a phase of zero.
    humResampler.step = static_cast<float>(HumLoop::sampleRateHz / sampleRate);
    if (humResampler.step == 1.0f)
        humResampler.phase = 0.0f;

    // Up to ceil(32 x step) new loop samples per block after the resampler's history.
    const auto newHumSamples = static_cast<int>(std::ceil(blockSize * humResampler.step)) + 1;
    humBuffer.assign(static_cast<size_t>(resamplerHistory + newHumSamples), 0.0f);
    humLoop = HumLoop::get().getSamples();

    // The line is replaced, and its contents lost, only when the new rate needs another length.
    const int length = lineLengthFor(sampleRate);
    if (length != line.length)
    {
        line.setLength(length);
        line.clear();
    }

    // Undoes the margins of lineLengthFor, so the longest head time still fits; readHeads caps
    // delays here when wow pushes a head further.
    longestReadDelaySamples = static_cast<float>(line.length - cubicReaderMargin - blockSize);
}

// Silences all signal memory but keeps the gains, head times and position in the hum loop.
void HeadSection::reset() noexcept
{
    feedbackFilter.clearHistory();

    for (auto* section : {&inputHighpass, &preEmphasis, &deEmphasis, &outputHighpass})
        section->clearHistory();

    std::fill(std::begin(upsamplerHistory), std::end(upsamplerHistory), 0.0f);
    clearDecimatorStage(decimator.stage1);
    clearDecimatorStage(decimator.stage2);
    line.clear();
    meter.reset();
    meterReading.store(meter.reading, std::memory_order_relaxed);

    wowLfo.phase = 0;
    flutterLfo.phase = 0;
    wowValue = wowLfo.tick();
    flutterValue = flutterLfo.tick();

    // Input and output histories both hold the current head time, so the lowpass starts settled
    // instead of sweeping up from zero.
    for (int k = 0; k < numHeads; ++k)
        timeSmoother[k].x1 = timeSmoother[k].y1 = headTime[k];

    std::fill(humBuffer.begin(), humBuffer.end(), 0.0f);
    humResampler.phase = 0.0f;
    std::fill(std::begin(humResampler.history), std::end(humResampler.history), 0.0f);
}

// Once a block has been processed, only the base times change and readTape slews the heads towards
// them. Before that the heads and smoothers jump, so the first sound doesn't start with a pitch
// sweep. The time must be above zero, as the rate scale divides by it.
void HeadSection::setTimeSeconds(float timeSeconds) noexcept
{
    for (int k = 0; k < numHeads; ++k)
    {
        headBaseTime[k] = headTimeFractions[k] * timeSeconds;

        if (!processed)
        {
            headTime[k] = headBaseTime[k];
            timeSmoother[k].x1 = timeSmoother[k].y1 = headBaseTime[k];
        }
    }

    // Longer times slow the oscillators: 1.204 s, four times the reference, halves them to 0.46
    // and 1 Hz.
    const float rateScale = std::sqrt(referenceTimeSeconds / timeSeconds);
    wowLfo.setShape(Lfo::sine, wowRateHz * rateScale, wowLfo.symmetry);
    flutterLfo.setShape(Lfo::sine, flutterRateHz * rateScale, flutterLfo.symmetry);
}

void HeadSection::process(SampleBlock& out, const SampleBlock& in, SampleBlock& feedback,
                          bool active, float wowA, float wowB) noexcept
{
    const Block block{out, in, feedback, wowA, wowB};
    HeadSection* const sections[] = {this};
    const Block* const blocks[] = {&block};
    processStages(sections, blocks, active);
}

void HeadSection::processTwo(HeadSection& first, HeadSection& second, const Block& a,
                             const Block& b, bool active) noexcept
{
    HeadSection* const sections[] = {&first, &second};
    const Block* const blocks[] = {&a, &b};
    processStages(sections, blocks, active);
}

// The order matters because buffers are reused. Feedback holds the returned signal, then the
// record signal, then the new head sum; out holds the meter's signal until the heads overwrite it.
// Metering and line writes must therefore finish before readTape.
template <size_t n>
void HeadSection::processStages(HeadSection* const (&sections)[n],
                                const Block* const (&blocks)[n], bool active) noexcept
{
    // The record path of the sections runs side by side. Its signal behind the input highpass,
    // which the meter reads, goes to out and the record signal to feedback, both free until
    // the heads are read.
    static_assert(n == 1 || n == 2);
    const auto first = sections[0]->startRecord(*blocks[0], active);

    if constexpr (n == 2)
    {
        const auto second = sections[1]->startRecord(*blocks[1], active);
        RecordLanes::process(first, &second);
    }
    else
    {
        RecordLanes::process(first, nullptr);
    }

    // The sections of one owner meter alike.
    if (sections[0]->metering)
    {
        if constexpr (n == 2)
            MeterBallistics::processTwoBlocks(sections[0]->meter, blocks[0]->out.data,
                                              sections[1]->meter, blocks[1]->out.data);
        else
            sections[0]->meter.processBlock(blocks[0]->out.data);

        for (auto* section : sections)
            section->meterReading.store(section->meter.reading, std::memory_order_relaxed);
    }

    // Writing comes before reading, so the heads already find this block on the line.
    for (size_t i = 0; i < n; ++i)
        sections[i]->line.writeBlock(blocks[i]->feedback.data);

    // The first section is read first, so a second one that follows its oscillators gets the
    // values of this same block.
    for (size_t i = 0; i < n; ++i)
    {
        const auto& block = *blocks[i];
        const bool followsFirst = i > 0 && block.followsFirstOscillators;
        sections[i]->readTape(block.out, block.feedback,
                              followsFirst ? sections[0]->getWowValue() : block.wowA,
                              followsFirst ? sections[0]->getFlutterValue() : block.wowB);
    }
}

// Does the once-per-block work of the record path and bundles the section's filters, buffers and
// gains for RecordLanes. While muted, the gains hold still and begin gliding only after the
// countdown.
RecordLanes::Channel HeadSection::startRecord(const Block& block, bool active) noexcept
{
    processed = true;
    const bool muted = startupCountdown > 0;

    if (muted)
    {
        startupCountdown -= blockSize;
    }
    else
    {
        feedbackGain =
            glideControl(feedbackGain, feedbackGainTarget.load(std::memory_order_relaxed));
        inputGain = glideControl(inputGain, inputGainTarget.load(std::memory_order_relaxed));
    }

    // An inactive section skips makeHum altogether, so its loop position stands still.
    const bool hum = active && makeHum(scratch.data);
    // The offset keeps some feedback at a gain of zero: 0.1 x 1.5 = 0.15 when active, 0.1 x 0.5 =
    // 0.05 when not.
    const float feedbackScale =
        (feedbackGain + feedbackGainOffset) * (active ? activeFeedbackScale : inactiveFeedbackScale);

    return {feedbackFilter, inputHighpass,  preEmphasis,
            clipper,        upsamplerHistory, decimator,
            outputHighpass, deEmphasis,     block.feedback.data,
            feedbackScale,  block.in.data,  inputGain,
            hum ? scratch.data : nullptr, muted, block.out.data,
            block.feedback.data};
}

void HeadSection::readTape(SampleBlock& out, SampleBlock& feedback, float wowA,
                           float wowB) noexcept
{
    // An oscillator whose value is replaced stays at rest: its sine would go unused.
    const bool ownWow = !(wowA > -1000.0f), ownFlutter = !(wowB > -1000.0f);

    if (ownWow)
        wowValue = wowLfo.tick();

    if (ownFlutter)
        flutterValue = flutterLfo.tick();

    const float a = ownWow ? wowValue : wowA;
    const float b = ownFlutter ? flutterValue : wowB;
    // Squaring makes the swing lopsided: an oscillator value of 0 gives no offset, 1 gives +0.0075
    // and -1 gives -0.0025, as fractions of the head time before depth is applied.
    const float wowOffset = 0.01f * ((a * 0.5f + 0.5f) * (a * 0.5f + 0.5f) - 0.25f);
    const float flutterOffset = (b * 0.5f + 0.5f) * (b * 0.5f + 0.5f) - 0.25f;
    const float depth = wowDepth.load(std::memory_order_relaxed);

    for (int k = 0; k < numHeads; ++k)
    {
        const float target =
            ((flutterWeights[k] * flutterOffset + wowOffset) * depth + 1.0f) * headBaseTime[k];
        // A delay may grow by at most one block per block, at which the read point stands still on
        // the tape, and shrink by three, at which it runs at four times normal speed.
        headTime[k] += std::clamp(target - headTime[k], -3.0f * slewStep, slewStep);
    }

    readHeads(out, feedback);
}

// Returns false when there is nothing to add, leaving the buffer unwritten. Otherwise it fills one
// block with hum already scaled by the level.
bool HeadSection::makeHum(float* hum) noexcept
{
    const float level = humLevel.load(std::memory_order_relaxed) * humSampleScale;
    const int maxNewSamples = static_cast<int>(humBuffer.size()) - resamplerHistory;
    // Whole loop samples due in this block: a step of 1.5 and a phase of 0.5 give 48.5, so 48. The
    // cap keeps the read within humBuffer.
    const int count = std::min(
        maxNewSamples, static_cast<int>(humResampler.step * blockSize + humResampler.phase));
    humResampler.advance = count;

    // Silent hum through a silent resampler adds zeros: only the positions move.
    if (level == 0.0f && humResampler.isHistorySilent())
    {
        humPosition = (humPosition + count) % HumLoop::numSamples;
        humResampler.skipSilenceWithHistory(blockSize);
        return false;
    }

    if (humResampler.step == 1.0f)
    {
        // At the loop's own rate the resampler passes the loop through three samples late,
        // behind its history; the samples go straight where it would put them.
        auto& history = humResampler.history;
        // Three history samples and 29 new ones fill the block; three more go into the history, so
        // 32 are consumed, the same as count.
        std::copy(std::begin(history) + 1, std::end(history), hum);
        readHumLoop(hum + resamplerHistory - 1, blockSize - resamplerHistory + 1, level);
        history[0] = hum[blockSize - 1];
        readHumLoop(history + 1, resamplerHistory - 1, level);
    }
    else
    {
        readHumLoop(humBuffer.data() + resamplerHistory, count, level);
        humResampler.processWithHistory(hum, humBuffer.data(), blockSize);
    }

    // A whole loop has passed since the next blocks' samples were read, so they are out of
    // the cache by now.
    for (const int ahead : {humPrefetchSamples, humPrefetchSamples + samplesPerCacheLine})
        _mm_prefetch(
            reinterpret_cast<const char*>(humLoop + (humPosition + ahead) % HumLoop::numSamples),
            _MM_HINT_T0);

    return true;
}

// With 10 samples left before the loop's end, a request for 32 copies 10, wraps to the start and
// copies 22. The position carries over to the next call.
void HeadSection::readHumLoop(float* destination, int numSamples, float level) noexcept
{
    // In runs up to the loop's end, so that the copy needs no per-sample wrap.
    for (int done = 0; done < numSamples;)
    {
        const int run = std::min(numSamples - done, HumLoop::numSamples - humPosition);

        for (int i = 0; i < run; ++i)
            destination[done + i] = humLoop[humPosition + i] * level;

        done += run;
        humPosition += run;

        if (humPosition >= HumLoop::numSamples)
            humPosition = 0;
    }
}

void HeadSection::readHeads(SampleBlock& out, SampleBlock& feedback) noexcept
{
    const int routing = selector.load(std::memory_order_relaxed);
    // The mask keeps each set within 0..15, the range of the feedbackHeadGains table.
    const int play = playHeads.load(std::memory_order_relaxed) & allHeads;
    const int rec = recHeads.load(std::memory_order_relaxed) & allHeads;

    // Swell sends every head to the output, and echo sends none to the feedback. Any other routing
    // uses both sets as chosen.
    const int outputHeads = routing == swell ? allHeads : play;
    const int feedbackHeads = routing == echo ? 0 : rec;

    // The heads are read in one pass, each straight into the sums; the first head to each sum
    // is written, not added to zeros.
    DelayItem::CubicTap taps[numHeads];
    int numTaps = 0;
    DelayItem::CubicMix mix;
    // Recording heads 0 and 2 make the set 1 + 4 = 5, whose gain is 0.55.
    mix.scale = feedbackHeadGains[feedbackHeads];

    for (int k = 0; k < numHeads; ++k)
    {
        // Unused heads are smoothed too, so one switched on later starts at its current time
        // rather than an outdated one.
        const float t = tickSection(timeSmoother[k], headTime[k]);
        const bool toOutput = isHeadSet(outputHeads, k);
        const bool toFeedback = isHeadSet(feedbackHeads, k);

        if (!(toOutput || toFeedback))
            continue;

        mix.sum = toOutput ? out.data : nullptr;
        mix.scaledSum = toFeedback ? feedback.data : nullptr;
        taps[numTaps++] = {&headPosition[k], std::min(t * sampleRate, longestReadDelaySamples),
                           headGains[k], mix};
        // Set after the tap has taken its copy of mix, so the first head of each sum overwrites
        // the buffer and later heads add to it.
        mix.addToSum = mix.addToSum || toOutput;
        mix.addToScaledSum = mix.addToScaledSum || toFeedback;
    }

    line.readBlockCubicTaps(taps, numTaps);

    // With no head routed here, out still holds the meter's signal and must be cleared.
    if (!mix.addToSum)
        blockFill(out, blockFillZeros);

    // Likewise, the record signal would otherwise be returned as feedback.
    if (!mix.addToScaledSum)
        blockFill(feedback, blockFillZeros);
}
