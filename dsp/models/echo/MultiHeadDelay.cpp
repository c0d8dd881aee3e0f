/*
 * Compresses a block, records it through one or two tape head sections, shapes the echoes with a
 * tone shelf and two equalisers and mixes them with the dry input. Parameter setters only write
 * atomics; where a change needs a filter redesign or new head times they also raise a bit in
 * pendingWork, which process() takes at the start of the next block. The left output comes from
 * top, the right from twin or bottom as shownStereo says, and a single output runs top alone. The
 * two feedback blocks outlive each call: the sections overwrite them and the next block records
 * them, after any stereo mixing.
 */
#include "dsp/models/echo/MultiHeadDelay.h"

#include "dsp/models/common/TableParameter.h"

#include "dsp/core/BlockOps.h"
#include "dsp/core/CpuFeatures.h"
#include "dsp/filters/StereoBlockLanes.h"
#include "dsp/models/echo/EchoMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// HeadSection replaces its oscillators only by values above -1000, so exactly -1000 leaves them
// running.
constexpr float useOwnOscillators = -1000.0f; // lets a section use its own oscillators

// Applies to the echoes alone: fully wet at unity output gain, they leave at 0.89.
constexpr float wetGainScale = 0.89f;
// Scales the sum of both feedbacks, so two equal signals x come back as 0.55 (x + x) = 1.1 x on
// each side, before the sections apply their own feedback gain.
constexpr float verbFeedbackScale = 0.55f;

// Section times in seconds: top and twin, and the bottom with its multiplier.
constexpr float shortestTimeSeconds = 0.07f;
constexpr float longestTopTimeSeconds = 1.36f;
constexpr float longestBottomTimeSeconds = 1.35f;
constexpr float beatsPerWholeNoteTimesSecondsPerMinute = 240.0f;

constexpr float toneShelfHz = 700.0f;

// "EQ1 Q" and "EQ2 Q" at their ends turn the peaks into shelves and cut filters.
constexpr float shelfBelowQ = 0.20001f;
// Like shelfBelowQ, a hair inside the parameter's range of 0.2 to 20, so that a small rounding
// error at the end of the knob still selects the special shape.
constexpr float cutAboveQ = 19.99999f;
constexpr float shelfQ = 0.7f;
// Damping of the cut filters at 0 dB of band gain; updateEqualisers() scales it by the gain.
constexpr float cutDamping = 0.707f;

// Equals -80 dB. Anything lower, zero included, reads as meterFloorDb, which keeps log10 away from
// zero.
constexpr float meterFloor = 0.0001f;
constexpr float meterFloorDb = -10000.0f;
// Answer of getMeter() for an index that is neither meter; it differs from meterFloorDb so that
// the two can be told apart.
constexpr float unknownMeterDb = -1000.0f;

float decibelsToGain(float dB) noexcept
{
    return std::pow(10.0f, dB / 20.0f);
}

float readingToDb(float reading) noexcept
{
    return reading < meterFloor ? meterFloorDb : 20.0f * std::log10(reading);
}

// Relaxed order is enough for a value that is used alone. Where a value belongs to a redesign, the
// release and acquire on pendingWork order it.
template <typename T> void storeRelaxed(std::atomic<T>& target, T value) noexcept
{
    target.store(value, std::memory_order_relaxed);
}

template <typename T> T loadRelaxed(const std::atomic<T>& source) noexcept
{
    return source.load(std::memory_order_relaxed);
}

/** The output stages of a channel pair with both channels side by side in the halves of AVX2
    registers: the tone shelves and the equalisers in place, then outputs = outputs x wet +
    dryInputs x dry, each with the float operations of its stage in process(); no fused
    multiply-add. Both channels share each design. */
__attribute__((target("avx2"))) void finishPairWithAvx2(FirstOrderSection (&toneShelf)[2],
                                                        BiquadSection* const (&equalisers)[2],
                                                        SampleBlock* outputs,
                                                        const float* const (&dryInputs)[2],
                                                        float wet, float dry) noexcept
{
    // Interleaves the channels once, so that the filters and the mix all work on the same
    // registers before the single store at the end.
    StereoBlockLanes block;
    block.load(outputs[0].data, outputs[1].data);
    block.runFirstOrder(toneShelf[0], toneShelf[1]);

    for (auto* eq : equalisers)
    {
        // Asking the first channel is enough because the second one's design is copied from it.
        if (eq[0].isPassThrough())
            block.passBiquad(eq[0], eq[1]);
        else
            block.runBiquad(eq[0], eq[1]);
    }

    const __m256 wetGain = _mm256_set1_ps(wet), dryGain = _mm256_set1_ps(dry);

    // Group k holds samples 4k to 4k + 3 of both channels, so the dry input is loaded in the same
    // layout.
    for (int k = 0; k < StereoBlockLanes::numGroups; ++k)
    {
        const __m256 dryPair =
            sectionPairLanes::loadPair(dryInputs[0] + 4 * k, dryInputs[1] + 4 * k);
        block.groups[k] =
            _mm256_add_ps(_mm256_mul_ps(block.groups[k], wetGain), _mm256_mul_ps(dryPair, dryGain));
    }

    block.store(outputs[0].data, outputs[1].data);
}
} // namespace

// clang-format off
const ParameterDescriptor MultiHeadDelay::parameterTable[numParameters] = {
    {0, -15.0f, 15.0f, 0, "In Level", "dB"},
    {0, 0.0f, 10.0f, 0, "Mix", nullptr},
    {0, -15.0f, 15.0f, 0, "Out Level", "dB"},
    {1, 0.07f, 1.3f, 0, "Time", "s"},
    {2, 0.0f, 10.0f, 0, "sync_speed", nullptr},
    {2, 0.0f, 1.0f, 0, "sync_onoff", nullptr},
    {0, 0.0f, 10.0f, 0, "Feedback Top", nullptr},
    {2, 0.0f, 2.0f, 0, "Selector Top", nullptr},
    {2, 0.0f, 1.0f, 0, "Play 1 Top", nullptr},
    {2, 0.0f, 1.0f, 0, "Play 2 Top", nullptr},
    {2, 0.0f, 1.0f, 0, "Play 3 Top", nullptr},
    {2, 0.0f, 1.0f, 0, "Play 4 Top", nullptr},
    {2, 0.0f, 1.0f, 0, "Rec 1 Top", nullptr},
    {2, 0.0f, 1.0f, 0, "Rec 2 Top", nullptr},
    {2, 0.0f, 1.0f, 0, "Rec 3 Top", nullptr},
    {2, 0.0f, 1.0f, 0, "Rec 4 Top", nullptr},
    {1, 0.5f, 2.0f, 0, "2nd Time Mult", "x"},
    {0, 0.0f, 10.0f, 0, "Feedback Bot", nullptr},
    {2, 0.0f, 2.0f, 0, "Selector Bot", nullptr},
    {2, 0.0f, 1.0f, 0, "Play 1 Bot", nullptr},
    {2, 0.0f, 1.0f, 0, "Play 2 Bot", nullptr},
    {2, 0.0f, 1.0f, 0, "Play 3 Bot", nullptr},
    {2, 0.0f, 1.0f, 0, "Play 4 Bot", nullptr},
    {2, 0.0f, 1.0f, 0, "Rec 1 Bot", nullptr},
    {2, 0.0f, 1.0f, 0, "Rec 2 Bot", nullptr},
    {2, 0.0f, 1.0f, 0, "Rec 3 Bot", nullptr},
    {2, 0.0f, 1.0f, 0, "Rec 4 Bot", nullptr},
    {0, -10.0f, 10.0f, 0, "Tone", nullptr},
    {2, 0.0f, 2.0f, 0, "Stereo Mode", nullptr},
    {0, 0.0f, 10.0f, 0, "Wow", nullptr},
    {2, 0.0f, 1.0f, 0, "EQon", nullptr},
    {0, -15.0f, 15.0f, 0, "EQ1 Gain", nullptr},
    {1, 40.0f, 5000.0f, 0, "EQ1 Freq", nullptr},
    {4, 0.2f, 20.0f, 0, "EQ1 Q", nullptr},
    {0, -15.0f, 15.0f, 0, "EQ2 Gain", nullptr},
    {1, 200.0f, 20000.0f, 0, "EQ2 Freq", nullptr},
    {4, 0.2f, 20.0f, 0, "EQ2 Q", nullptr},
    {2, 0.0f, 1.0f, 0, "Stereo hide/show", nullptr},
    {0, 0.0f, 10.0f, 0, "Noise", nullptr},
};
// clang-format on

MultiHeadDelay::MultiHeadDelay()
{
    // The sections record silence in place of the input while the effect is off, and the first
    // block reads both feedback blocks before anything has written them.
    for (auto* block : {&compressed[0], &compressed[1], &feedbackLeft, &feedbackRight, &silence})
        blockFill(*block, blockFillZeros);

    // Gives a working stereo setup at 44100 Hz before the owner calls prepare() with its real
    // format.
    prepare(2, 2, 44100.0f);
    reset();

    // These settings have no rows in parameterTable, so this is where the compressor's character
    // is fixed.
    compressor.setParameter(SustainCompr::sustain, false, 9.0f);
    compressor.setParameter(SustainCompr::release, false, 1.0f);
    compressor.setParameter(SustainCompr::ratio, false, 3.0f);
    compressor.setParameter(SustainCompr::level, false, -4.0f);
}

// The sections allocate their tape lines here, so this must not run while process() does. A
// rejected rate leaves the whole previous setup in place, channel counts included.
void MultiHeadDelay::prepare(int newNumInputs, int newNumOutputs, float newSampleRate)
{
    // A rate of 0 would make the hum resampler's step infinite.
    if (!(std::isfinite(newSampleRate) && newSampleRate > 0.0f))
    {
        jassertfalse;
        return;
    }

    // process() indexes inputs with numInputs - 1, which relies on the count being at least 1.
    numInputs = std::clamp(newNumInputs, 1, 2);
    numOutputs = std::clamp(newNumOutputs, 1, 2);
    sampleRate = newSampleRate;

    compressor.prepare(numInputs, numInputs, sampleRate);

    // The rate has to be in place before the update calls below, since the filters are designed
    // for it.
    for (int c = 0; c < 2; ++c)
        toneShelf[c].sampleRate = eq1[c].sampleRate = eq2[c].sampleRate = sampleRate;

    for (auto* section : {&top, &twin, &bottom})
        section->prepare(sampleRate);

    // Called directly rather than through request(), so the designs and head times already fit the
    // new rate when the first block arrives.
    updateToneShelves();
    updateHeadTimes();
    updateEqualisers();
}

int MultiHeadDelay::getInfo(EffectInfo& info) noexcept
{
    info.parameters = parameterTable;
    info.numParameters = numParameters;
    info.kind = 6;
    // With sync on, the head times are derived from the tempo given to setBpm().
    info.usesTempo = true;
    info.latencySamples = 0;
    return 0;
}

float MultiHeadDelay::setParameterNormalised(int index, bool queryOnly, float normalised) noexcept
{
    return setParameterThroughTable(*this, parameterTable, numParameters, index, queryOnly,
                                    normalised);
}

// Takes a value in the row's own unit and returns its normalised position, or 0 for a bad index or
// NaN. It writes nothing but atomics, so it can run alongside process(); the audible change comes
// with a later block.
float MultiHeadDelay::setParameter(int index, bool queryOnly, float value) noexcept
{
    // A NaN value is ignored rather than applied as the row's minimum.
    if (index < 0 || index >= numParameters || std::isnan(value))
        return 0.0f;

    // Serves as the return value and also as the 0 to 1 amount of mix, feedback, tone, wow and
    // noise.
    const float n = ParameterDescriptor::valueToNormalised(parameterTable[index], value);

    if (queryOnly)
        return n;

    const bool on = value > 0.5f;

    // The head switches are found by range, with the offset as the bit number, so the four
    // parameters of each group must stay consecutive. They then fall through to the default case
    // of the switch below.
    if (index >= Param::play1Top && index < Param::play1Top + HeadSection::numHeads)
    {
        // Top and twin share every setting of the top group, so that twin can serve as its right
        // channel.
        for (auto* section : {&top, &twin})
            setHeadSwitch(section->playHeads, index - Param::play1Top, on);
    }
    else if (index >= Param::rec1Top && index < Param::rec1Top + HeadSection::numHeads)
    {
        for (auto* section : {&top, &twin})
            setHeadSwitch(section->recHeads, index - Param::rec1Top, on);
    }
    else if (index >= Param::play1Bot && index < Param::play1Bot + HeadSection::numHeads)
    {
        setHeadSwitch(bottom.playHeads, index - Param::play1Bot, on);
    }
    else if (index >= Param::rec1Bot && index < Param::rec1Bot + HeadSection::numHeads)
    {
        setHeadSwitch(bottom.recHeads, index - Param::rec1Bot, on);
    }

    switch (index)
    {
        // Applied in the sections, after the compressor: it changes the level on tape, but neither
        // the compressor's input nor the dry signal.
        case Param::inLevel:
            for (auto* section : {&top, &twin, &bottom})
                storeRelaxed(section->inputGainTarget, decibelsToGain(value));
            break;
        case Param::mix:
            storeRelaxed(mixTarget, n);
            break;
        case Param::outLevel:
            storeRelaxed(outTarget, decibelsToGain(value));
            break;
        case Param::time:
            storeRelaxed(timeSeconds, value);
            request(updateTimes);
            break;
        case Param::syncSpeed:
            storeRelaxed(division, divisionTable[static_cast<int>(value)]);
            request(updateTimes);
            break;
        case Param::syncOnOff:
            storeRelaxed(syncOn, on);
            request(updateTimes);
            break;
        case Param::feedbackTop:
            storeRelaxed(top.feedbackGainTarget, n);
            storeRelaxed(twin.feedbackGainTarget, n);
            break;
        case Param::selectorTop:
            storeRelaxed(top.selector, static_cast<int>(value));
            storeRelaxed(twin.selector, static_cast<int>(value));
            break;
        case Param::secondTimeMult:
            storeRelaxed(secondTimeMultiplier, value);
            request(updateTimes);
            break;
        case Param::feedbackBot:
            storeRelaxed(bottom.feedbackGainTarget, n);
            break;
        case Param::selectorBot:
            storeRelaxed(bottom.selector, static_cast<int>(value));
            break;
        case Param::tone:
            storeRelaxed(toneAmount, n);
            request(updateTone);
            break;
        case Param::stereoMode:
            storeRelaxed(stereoMode, static_cast<int>(value));
            break;
        case Param::wow:
            // The square gives finer control at the low end, and the offset keeps some movement at
            // zero: n = 0 gives 0.1, 0.5 gives 0.325 and 1 gives 1.
            for (auto* section : {&top, &twin, &bottom})
                storeRelaxed(section->wowDepth, 0.9f * n * n + 0.1f);
            break;
        case Param::eqOn:
            storeRelaxed(eqOn, on);
            request(updateEqualiser);
            break;
        case Param::eq1Gain:
        case Param::eq1Freq:
        case Param::eq1Q:
        case Param::eq2Gain:
        case Param::eq2Freq:
        case Param::eq2Q:
        {
            // Must list the fields in the order of the parameters, as the offset from eq1Gain
            // picks the entry.
            std::atomic<float>* const fields[] = {&eq1Gain, &eq1Freq, &eq1Q,
                                                  &eq2Gain, &eq2Freq, &eq2Q};
            storeRelaxed(*fields[index - Param::eq1Gain], value);
            request(updateEqualiser);
            break;
        }
        case Param::stereoHideShow:
            // Needs no request bit: performPendingWork() compares this value with shownStereo in
            // every block.
            storeRelaxed(stereoShow, static_cast<int>(value));
            break;
        case Param::noise:
        {
            // Zero is a true off, which the formula alone would not give, as it starts at -64 dB.
            // Full noise is 36 - 64 = -28 dB, a gain of about 0.04.
            const float level = n == 0.0f ? 0.0f : decibelsToGain(36.0f * n - 64.0f);
            for (auto* section : {&top, &twin, &bottom})
                storeRelaxed(section->humLevel, level);
            break;
        }
        default:
            break;
    }

    return n;
}

void MultiHeadDelay::setBpm(float bpm) noexcept
{
    // The tempo is a divisor in updateHeadTimes(), so zero, negative and non-finite values are
    // dropped and the last good tempo stays.
    if (!(std::isfinite(bpm) && bpm > 0.0f))
        return;

    storeRelaxed(tempoBpm, bpm);
    request(updateTimes);
}

// The dry signal is read from inputs after the sections have filled outputs, so the two must not
// share buffers.
void MultiHeadDelay::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    // Comes first so that the whole block runs with one set of designs, head times and right-hand
    // section.
    performPendingWork();

    mixGain = glideControl(mixGain, loadRelaxed(mixTarget));
    outGain = glideControl(outGain, loadRelaxed(outTarget));

    // Runs even while the effect is off, when its result is not recorded, so its state keeps
    // following the input.
    compressor.getCore().process(compressed, inputs);
    processSections(outputs, active != 0);

    // A linear crossfade, with the output gain on both parts: a mix of 0.5 at unity gain gives
    // 0.445 wet and 0.5 dry.
    const float wet = mixGain * outGain * wetGainScale;
    const float dry = (1.0f - mixGain) * outGain;

    if (numOutputs == 2 && cpufeatures::hasAvx2())
    {
        BiquadSection* const equalisers[] = {eq1, eq2};
        // With one input, numInputs - 1 is 0 and both sides get the same dry signal.
        const float* const dryInputs[] = {inputs[0].data, inputs[numInputs - 1].data};
        finishPairWithAvx2(toneShelf, equalisers, outputs, dryInputs, wet, dry);
        return;
    }

    if (numOutputs == 2)
        processOutputPair(outputs);
    else
        processOutputFilters(0, outputs[0].data);

    for (int i = 0; i < numOutputs; ++i)
        blockMixInPlace(outputs[i].data, wet, inputs[std::min(i, numInputs - 1)].data, dry);
}

void MultiHeadDelay::processOutputFilters(int channel, float* out) noexcept
{
    toneShelf[channel].processBlock(out);
    processBiquadBlock(eq1[channel], out); // pass-through while the equaliser is off
    processBiquadBlock(eq2[channel], out);
}

void MultiHeadDelay::processOutputPair(SampleBlock* outputs) noexcept
{
    float* const left = outputs[0].data;
    float* const right = outputs[1].data;
    FirstOrderSection::processTwoBlocksTo(toneShelf[0], left, left, toneShelf[1], right, right);

    // Both channels share one design, so both equalisers are on or off together.
    for (auto* eq : {eq1, eq2})
    {
        if (eq[0].isPassThrough())
        {
            processBiquadBlock(eq[0], left);
            processBiquadBlock(eq[1], right);
        }
        else
        {
            BiquadSection::processTwoBlocksTo(eq[0], left, left, eq[1], right, right);
        }
    }
}

// Call it before processing starts, because the sections keep this switch in a plain bool.
void MultiHeadDelay::setMetering(bool on) noexcept
{
    for (auto* section : {&top, &twin, &bottom})
        section->setMetering(on);
}

float MultiHeadDelay::getMeter(int index) noexcept
{
    if (index == topMeter)
    {
        float reading = top.getMeterReading();

        // Twin counts only while it is the right channel. With bottom in its place twin is not
        // processed, and its reading would be a leftover.
        if (loadRelaxed(stereoShow) == 0)
            reading = std::max(reading, twin.getMeterReading());

        return readingToDb(reading);
    }

    if (index == bottomMeter)
        return readingToDb(bottom.getMeterReading());

    return unknownMeterDb;
}

// The OR lets requests from several setters add up until the next block. Store the new value
// first: the release here, paired with the acquire in performPendingWork(), makes it visible to
// whoever takes the bit.
void MultiHeadDelay::request(uint32_t work) noexcept
{
    pendingWork.fetch_or(work, std::memory_order_release);
}

// The bits are taken before the values are read, so a change arriving in between raises its bit
// again and is handled in the next block. Many changes between two blocks cost one redesign. A bit
// missed by the relaxed load stays set for the next call.
void MultiHeadDelay::performPendingWork() noexcept
{
    // Most blocks find no work: the plain load spares them the locked exchange.
    const auto work = pendingWork.load(std::memory_order_relaxed) == 0
                          ? 0u
                          : pendingWork.exchange(0, std::memory_order_acquire);

    // The section that takes over the right channel starts from a clean state.
    const int show = loadRelaxed(stereoShow);
    // The section that was not shown has stood still, and its line still holds old echoes that
    // would otherwise be heard now. Its reset keeps gains, switches and head times, so it can play
    // at once.
    if (show != shownStereo)
    {
        (show == 1 ? bottom : twin).reset();
        shownStereo = show;
    }

    if ((work & updateTone) != 0)
        updateToneShelves();

    if ((work & updateTimes) != 0)
        updateHeadTimes();

    if ((work & updateEqualiser) != 0)
        updateEqualisers();
}

// Filter designs, parameter targets and pending requests stay as they are; only the signal history
// goes.
void MultiHeadDelay::reset() noexcept
{
    compressor.getCore().reset();

    for (int c = 0; c < 2; ++c)
    {
        toneShelf[c].clearHistory();
        eq1[c].clearHistory();
        eq2[c].clearHistory();
    }

    for (auto* section : {&top, &twin, &bottom})
        section->reset();

    // The feedback carried over from before the reset would re-record earlier material.
    blockFill(feedbackLeft, blockFillZeros);
    blockFill(feedbackRight, blockFillZeros);
}

void MultiHeadDelay::updateToneShelves() noexcept
{
    const float amount = loadRelaxed(toneAmount);
    // The shelf cuts at every setting: Tone at its minimum gives -15 dB, at the centre -9 dB and
    // at its maximum -3 dB.
    toneShelf[0].setHighShelf(toneShelfHz, decibelsToGain(12.0f * amount - 15.0f));
    toneShelf[1].copyDesignFrom(toneShelf[0]);
}

void MultiHeadDelay::updateHeadTimes() noexcept
{
    // Left unclamped on purpose, because the bottom multiplies it first. With 2 s and a multiplier
    // of 0.5, the top is held at 1.36 s while the bottom gets 1 s; multiplying the clamped time
    // would give 0.68 s.
    const float a =
        loadRelaxed(syncOn)
            ? loadRelaxed(division) * beatsPerWholeNoteTimesSecondsPerMinute / loadRelaxed(tempoBpm)
            : loadRelaxed(timeSeconds);
    const float t = std::clamp(a, shortestTimeSeconds, longestTopTimeSeconds);
    const float tb = std::clamp(loadRelaxed(secondTimeMultiplier) * a, shortestTimeSeconds,
                                longestBottomTimeSeconds);

    top.setTimeSeconds(t);
    twin.setTimeSeconds(t);
    bottom.setTimeSeconds(tb);
}

// Designs the first channel only and copies the result at the end, which also carries over the
// pass-through state. The paired filter code depends on this, as it checks one channel for both.
void MultiHeadDelay::updateEqualisers() noexcept
{
    if (!loadRelaxed(eqOn))
    {
        eq1[0].setPassThrough();
        eq2[0].setPassThrough();
    }
    else
    {
        const float gain1 = loadRelaxed(eq1Gain), freq1 = loadRelaxed(eq1Freq),
                    q1 = loadRelaxed(eq1Q);
        const float gain2 = loadRelaxed(eq2Gain), freq2 = loadRelaxed(eq2Freq),
                    q2 = loadRelaxed(eq2Q);
        // In the cut shapes the gain sets the resonance instead of a level: 0 dB gives 0.707, +15
        // dB about 0.224 and -15 dB about 2.24, lower damping meaning a stronger peak at the
        // corner.
        const auto resonantDamping = [](float gainDb)
        { return cutDamping * std::pow(0.1f, gainDb / 30.0f); };

        // The ends of the Q range mirror each other between the bands: the first becomes a low
        // shelf or a highpass, the second a high shelf or a lowpass.
        if (q1 < shelfBelowQ)
            eq1[0].setLowShelf(gain1, freq1, shelfQ, shelfQ);
        else if (q1 > cutAboveQ)
            eq1[0].setHighpass(freq1, resonantDamping(gain1));
        else
            eq1[0].setPeak(gain1, freq1, q1);

        if (q2 < shelfBelowQ)
            eq2[0].setHighShelf(gain2, freq2, shelfQ, shelfQ);
        else if (q2 > cutAboveQ)
            eq2[0].setLowpass(freq2, resonantDamping(gain2));
        else
            eq2[0].setPeak(gain2, freq2, q2);
    }

    eq1[1].copyDesignFrom(eq1[0]);
    eq2[1].copyDesignFrom(eq2[0]);
}

// One atomic read-modify-write per switch, so changes to different heads cannot undo each other.
// From 8 (fourth head only), switching on head 0 gives 9, and switching off head 3 then leaves 1.
void MultiHeadDelay::setHeadSwitch(std::atomic<int>& heads, int head, bool on) noexcept
{
    if (on)
        heads.fetch_or(1 << head, std::memory_order_relaxed);
    else
        heads.fetch_and(~(1 << head), std::memory_order_relaxed);
}

// While inactive the sections still run, on silence, so that the echoes already on tape play out.
void MultiHeadDelay::processSections(SampleBlock* outputs, bool isActive) noexcept
{
    const SampleBlock& left = isActive ? compressed[0] : silence;

    // With one output there is no second feedback to mix, so the stereo mode has no effect.
    if (numOutputs == 1)
    {
        top.process(outputs[0], left, feedbackLeft, isActive, useOwnOscillators, useOwnOscillators);
        return;
    }

    // The feedback mixing has to happen before the sections run, since they replace both blocks
    // with new feedback. In a mode other than cross or verb, each side keeps its own.
    const int mode = loadRelaxed(stereoMode);
    if (mode == cross)
    {
        // Each side now records what the other side fed back, so repeats alternate between left
        // and right.
        std::swap_ranges(std::begin(feedbackLeft.data), std::end(feedbackLeft.data),
                         std::begin(feedbackRight.data));
    }
    else if (mode == verb)
    {
        // Left holds the scaled sum before it is copied, so both sides record the same feedback.
        blockAdd(feedbackLeft.data, feedbackLeft.data, feedbackRight.data);
        blockScaleInPlace(feedbackLeft.data, verbFeedbackScale);
        blockCopy(feedbackRight, feedbackLeft);
    }

    // With one input the compressor was prepared for a single channel, so the right side records
    // that one too.
    const SampleBlock& right = isActive ? compressed[numInputs == 1 ? 0 : 1] : silence;
    const HeadSection::Block leftBlock{outputs[0], left, feedbackLeft, useOwnOscillators,
                                       useOwnOscillators};

    // Tests shownStereo rather than the atomic, so the section chosen is the one that was reset on
    // the change, even if the parameter moves during the block. Bottom keeps its own wow and
    // flutter, whose rates follow its own time; twin, through the final true, takes over top's
    // values so that both channels move together.
    if (shownStereo == 1)
        HeadSection::processTwo(top, bottom, leftBlock,
                                {outputs[1], right, feedbackRight, useOwnOscillators,
                                 useOwnOscillators},
                                isActive);
    else
        HeadSection::processTwo(top, twin, leftBlock,
                                {outputs[1], right, feedbackRight, useOwnOscillators,
                                 useOwnOscillators, true},
                                isActive);
}
