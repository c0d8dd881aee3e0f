/*
 * Sends the input through the colouring into two delay lines, reads six taps from each into a
 * stereo mix, and adds that mix, compressed, to the dry signal. The work array is the shared bus:
 * its left and right blocks hold first the input, then the line feed, then the tap mix, so the
 * stages of process() cannot be reordered. Its regeneration blocks carry feedback from one block
 * into the next. Parameter values and tempo are only stored when they arrive and take effect at
 * the start of a block, or for parameters also in prepare().
 */
#include "dsp/models/delays/SixTapDelay.h"

#include "dsp/core/BlockOps.h"
#include "dsp/core/StaticTables.h"
#include "dsp/models/common/SectionPairs.h"
#include "dsp/models/common/PreparedSampleRate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using PD = ParameterDescriptor;
constexpr int blockSize = SampleBlock::numSamples;
constexpr int restartPhase = static_cast<int>(0x80008000u);
// Maps the four positions of the regeneration tap control to zero-based tap indices.
constexpr int regenerationTaps[4] = {0, 2, 3, 5}; // taps 1, 3, 4, 6
// Converts a delay in samples to the fixed-point format of the readers' positions.
constexpr float fixedPointScale = static_cast<float>(1 << DelayItem::readerFractionBits);

// The sustain compressor's preset on the wet signal.
constexpr float compressorSustainDb = 9.0f;
constexpr float compressorReleaseSeconds = 1.0f;

// The order matters: tap outputs 0 and 1 index left and right directly, prepareRegeneration adds
// the channel to leftRegeneration, and the meter and compressor take the array from its start.
enum Work
{
    left,
    right,
    leftRegeneration,
    rightRegeneration
};

float gainOfDb(float dB) noexcept
{
    return std::pow(10.0f, dB / 20.0f);
}

void addNoise(float* block) noexcept
{
    blockAddInPlace(block, StaticTables::antiDenormalNoise().data);
}
} // namespace

// Rows are looked up by parameter index, so their order must match the index constants used in
// applyControl. The tap rows alternate assignment and on/off, first all left taps, then all right
// taps.
const ParameterDescriptor SixTapDelay::parameterTable[numParameters] = {
    {PD::linear, -28.0f, 18.0f, 0, "In Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Input Mode", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "DryL", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "DryR", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "WetL", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "WetR", "%"},
    {PD::linear, -28.0f, 18.0f, 0, "Out Level", "dB"},
    {PD::linear, 0.0f, 100.0f, 0, "Age", "%"},
    {PD::integer, 0.0f, 1.0f, 0, "Tap1L Assing", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap1L on/off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap2L Assing", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap2L on/off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap3L Assing", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap3L on/off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap4L Assing", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap4L on/off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap5L Assing", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap5L on/off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap6L Assing", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap6L on/off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap1R Assing", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap1R on/off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap2R Assing", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap2R on/off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap3R Assing", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap3R on/off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap4R Assing", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap4R on/off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap5R Assing", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap5R on/off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap6R Assing", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Tap6R on/off", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Regeneration on/off", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Quantize", "%"},
    {PD::linear, 0.0f, 100.0f, 0, "Regen Level", "%"},
    {PD::logarithmic, 900.0f, 10000.0f, 0, "Regen HiCut", "Hz"},
    {PD::integer, 0.0f, 3.0f, 0, "Regen Tap", nullptr},
    {PD::integer, 0.0f, 2.0f, 0, "Stereo Mode", nullptr},
    {PD::integer, 0.0f, 2.0f, 0, "Delay Mode", nullptr},
    {PD::integer, 0.0f, 10.0f, 0, "Delay Sync Division", nullptr},
    {PD::linear, 1.0f, 5.0f, 0, "Delay Fixed", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Delay CV Mix", nullptr},
    {PD::logarithmic, 0.04f, 10.0f, 0, "Delay Sweep", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Delay Mod", nullptr},
};

SixTapDelay::SixTapDelay() : TableModel(parameterTable, numParameters, chainKind)
{
    for (auto& line : lines)
        line.clear();
    for (int c = 0; c < 2; ++c)
        for (auto& tap : taps[c])
            tap.output = c;
    // The last tap of each line starts fully on.
    taps[0][numTaps - 1].gain = taps[1][numTaps - 1].gain = LevelGlide{1.0f, 1.0f};
    for (auto& block : work)
        blockFill(block, blockFillZeros);

    sweepLfo.setShape(Lfo::sine, 0.5f, 0.5f);
    sweepLfo.phase = restartPhase;
    wanderLfo.setShape(Lfo::triangle, 1.0f, 0.5f);
    wanderLfo.phase = restartPhase;

    // Comes after the LFO shapes are set, because prepare() reapplies each LFO's own shape at the
    // new tick period.
    prepare(1, 2, 44100.0f);

    lfoClipper.setShape(Clipper::quadraticKnee, 0.8f, -0.8f, 0.5f, -0.5f);
    inputMeter.setMode(MeterBallistics::ppmMode);
    inputMeter.inputGain = 0.12589255f; // -18 dB
    inputMeter.setFullScaleDb(2.0f);

    compressor.setParameter(SustainCompr::sustain, false, compressorSustainDb);
    compressor.setParameter(SustainCompr::release, false, compressorReleaseSeconds);
    compressor.setParameter(SustainCompr::ratio, false, 3.0f);
    compressor.setParameter(SustainCompr::level, false, -4.0f);
}

void SixTapDelay::reset() noexcept
{
    wanderSmoother.clearHistory();
    controlSmoother.clearHistory();
    for (auto* lfo : {&sweepLfo, &wanderLfo})
    {
        lfo->phase = restartPhase;
        lfo->tick();
    }
    for (auto& line : lines)
        line.clear();
    // These blocks feed the lines at the start of the next block, so leaving them would let old
    // feedback into the cleared lines.
    blockFill(work[leftRegeneration], blockFillZeros);
    blockFill(work[rightRegeneration], blockFillZeros);
    colouring.reset();
    for (auto& section : highCut)
        section.clearHistory();
    inputMeter.reset();
    compressor.getCore().reset();
}

void SixTapDelay::prepare(int inputs, int outputs, float newSampleRate)
{
    numInputs = std::clamp(inputs, 1, 2);
    // A negative output count means as many outputs as inputs.
    numOutputs = std::clamp(outputs < 0 ? inputs : outputs, 1, 2);

    sampleRate = preparedSampleRate(newSampleRate, sampleRate);

    const float blockRate = sampleRate / blockSize;
    colouring.setSampleRate(sampleRate);
    highCut[0].sampleRate = sampleRate;
    inputMeter.setSampleRate(sampleRate);
    // The control smoothers and LFOs advance once per block, so their rate is the block rate. This
    // must precede applyAge(), which designs both smoothers.
    wanderSmoother.sampleRate = controlSmoother.sampleRate = blockRate;
    for (auto* lfo : {&sweepLfo, &wanderLfo})
    {
        lfo->tickPeriod = 1.0f / blockRate;
        lfo->setShape(lfo->shape, lfo->frequency, lfo->symmetry);
    }

    applyAge();
    designHighCut();
    timing.setSampleRate(sampleRate);

    compressor.prepare(2, 2, sampleRate);
    // The release coefficient depends on the rate: keep the preset's release at this one.
    compressor.setParameter(SustainCompr::release, false, compressorReleaseSeconds);

    // Values handed over before the first block are applied here; no audio runs meanwhile.
    controls.forEachChanged([this](int index, float value) { applyControl(index, value); });
    publishMeters();
}

int SixTapDelay::getInfo(EffectInfo& info) noexcept
{
    TableModel::getInfo(info);
    info.usesTempo = true;
    info.tailSamples += tailSamples;
    return 0;
}

void SixTapDelay::takeParameter(int index, float value, float) noexcept
{
    controls.store(index, value);
}

void SixTapDelay::setBpm(float bpm) noexcept
{
    // Only hands the tempo over; process() compares it with the applied one and updates the timing
    // at a block boundary.
    pendingTempo.store(bpm, std::memory_order_relaxed);
}

void SixTapDelay::setActive(int newActive) noexcept
{
    active = newActive;
    activeSwitch = newActive != 0;
    // Switching off mutes only what enters the lines, through a gliding gain. The taps keep
    // reading, so existing repeats ring out while the dry path continues.
    activeGain.target = activeSwitch ? 1.0f : 0.0f;
}

void SixTapDelay::applyControl(int index, float value) noexcept
{
    const float n = ParameterDescriptor::valueToNormalised(parameterTable[index], value);
    const int position = static_cast<int>(value); // the value is finite and clamped

    if (index >= firstTapRow && index < regenerationOn)
    {
        const int row = index - firstTapRow;
        auto& tap = taps[row / (2 * numTaps)][(row / 2) % numTaps];
        if (row % 2 == 0)
            tap.output = std::clamp(position, 0, 1);
        else
            tap.gain.target = value;
        return;
    }

    switch (index)
    {
        case inLevel:
            inputGain.target = gainOfDb(value);
            break;
        case inputMode:
            monoInput = value < 0.5f;
            break;
        case dryLeft:
        case dryRight:
            dry[index - dryLeft].target = n;
            break;
        case wetLeft:
        case wetRight:
            wet[index - wetLeft].target = n;
            break;
        case outLevel:
            outputGain.target = gainOfDb(value);
            break;
        case age:
            // Maps 0 to 1 onto the -1 to 1 range the colouring expects.
            ageAmount = 2.0f * n - 1.0f;
            applyAge();
            break;
        case regenerationOn:
            regenerationSwitch = value > 0.5f;
            break;
        case quantize:
            timing.setQuantize(n);
            break;
        case regenLevel:
            // Caps the feedback gain at 0.7 before the factors applied in prepareRegeneration.
            regenerationLevel = 0.7f * n;
            break;
        case regenHiCut:
            highCutSetting = n;
            designHighCut();
            break;
        case regenTap:
            regenerationTap = regenerationTaps[std::clamp(position, 0, 3)];
            timing.setRegenerationTap(regenerationTap);
            break;
        case stereoMode:
            stereoModeIndex = std::clamp(position, 0, 2);
            break;
        case delayMode:
            timing.setRequestedMode(position);
            break;
        case delaySyncDivision:
            timing.setSyncDivision(position);
            break;
        case delayFixed:
            // Reverses the control: 1 becomes a factor of 5, and 5 becomes 1.
            timing.setFixedFactor(6.0f - value);
            break;
        case delayCvMix:
            controlMix = n;
            break;
        case delaySweep:
            sweepPosition = n;
            break;
        case delayMod:
            // Below this threshold the wander is switched off fully, since the depth formula does
            // not reach zero by itself.
            if (n < 0.001f)
            {
                wanderDepth = 0.0f;
                wanderLfo.setShape(wanderLfo.shape, 20.0f, wanderLfo.symmetry);
            }
            else
            {
                // Turning the control up makes the wander slower and its raw depth smaller: n =
                // 0.25 gives depth 0.38 at about 8 Hz, n = 1 gives 0.16 at 0.5 Hz. The 7.28 Hz
                // wander smoother damps the fast end.
                wanderDepth = 4.0f * (0.15f - 0.11f * std::sqrt(n));
                wanderLfo.setShape(wanderLfo.shape, 0.5f * std::pow(40.0f, 1.0f - n),
                                   wanderLfo.symmetry);
            }
            break;
        default:
            break;
    }
}

void SixTapDelay::applyAge() noexcept
{
    colouring.setAge(ageAmount);
    // The ratio runs from 2 to 4 and the level from -9.5 to -6.5 as the age goes from -1 to 1.
    compressor.setParameter(SustainCompr::ratio, false, ageAmount + 3.0f);
    compressor.setParameter(SustainCompr::level, false, 1.5f * ageAmount - 8.0f);
    wanderSmoother.setLowpass(7.28f);
    controlSmoother.setLowpass(3.0f);
}

void SixTapDelay::designHighCut() noexcept
{
    const double h = highCutSetting;
    // e and f split a fixed total of 820000, like the two sides of a potentiometer. e runs from
    // 801900 at h = 0 to 8100 at h = 1, so neither side reaches zero.
    const double e = ((std::pow(15.0, 1.0 - h) - 1.0) / 14.0 * 0.98 + 0.01) * 810000.0;
    const double f = 820000.0 - e;
    const double g = 0.0002 * f * e;
    // d is the gain at zero frequency, as the constant terms are d * r over r. It rises from 0.42
    // at h = 0 through 0.64 at h = 0.1, where the two branches meet, to 1 at h = 1.
    const double d = (h < 0.1 ? 3.0 * h + 0.7 : 1.0) * (1.0 - 0.4 * (1.0 - h));
    const double r = 20000.0 * e + 20000.0 * f;

    highCut[0].setAnalogMatched(0.0, (4.0 * e + g) * d, d * r, 1.08e-9 * f * e,
                                4.108 * f + 0.108 * e + g, r);
    sectionpairs::copyToSecond(highCut);
}

void SixTapDelay::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    controls.forEachChanged([this](int index, float value) { applyControl(index, value); });
    if (const float bpm = pendingTempo.load(std::memory_order_relaxed); bpm != appliedTempo)
    {
        appliedTempo = bpm;
        timing.setTempo(bpm);
    }

    // fadeGain scales the line feed, the regeneration and the wet output together. jump marks a
    // block in which delays may move at once instead of gliding.
    const bool jump = timing.stepFade();
    const float fadeGain = timing.getFadeGain();

    float gainSum = 0.0f;
    for (const auto& channelTaps : taps)
        for (const auto& tap : channelTaps)
            gainSum += tap.gain.current;
    // Halved because the sum covers both lines. The last tap on in each line gives 1 and no
    // correction; all twelve taps give 6 and a factor of about 0.49, which limits the level as
    // taps are added.
    const float tapSum = 0.5f * gainSum;
    const float compensation = tapSum < 1.0f ? 1.0f : 1.0f / std::pow(tapSum, 0.4f);

    const float controlValue = sweepControl(jump);

    const float gi = inputGain.step();
    // Both inputs are copied before any output is written, so outputs may share memory with
    // inputs. A mono input feeds both sides.
    blockScale(work[left].data, inputs[0].data, gi);
    blockScale(work[right].data, inputs[numInputs > 1 ? 1 : 0].data, gi);
    publishedInputLevel.store(inputMeter.processStereoBlock(work), std::memory_order_relaxed);

    const float go = outputGain.step();
    const float dl = dry[0].step(), dr = dry[1].step();
    // The dry signal must be taken here, before feedLines overwrites these blocks.
    blockScale(outputs[0].data, work[left].data, dl * go);
    if (numOutputs > 1)
        blockScale(outputs[1].data, work[right].data, dr * go);

    feedLines(work, activeGain.step() * fadeGain);
    readTaps(work, controlValue, jump);

    // In stereo mode 2 the whole compensated mix becomes the feedback, so the scaling has to come
    // before the copy. The other modes filled the regeneration blocks in readTaps.
    blockScaleInPlace(work[left].data, compensation);
    blockScaleInPlace(work[right].data, compensation);
    if (stereoModeIndex == 2)
    {
        blockCopy(work[leftRegeneration], work[left]);
        blockCopy(work[rightRegeneration], work[right]);
    }
    // Runs before the compressor, which keeps its gain changes out of the feedback loop.
    prepareRegeneration(compensation);

    compressor.getCore().process(wetBlocks, work);
    const float wl = wet[0].step(), wr = wet[1].step();
    blockAddScaledInPlace(outputs[0].data, wetBlocks[0].data, wl * go * fadeGain);
    if (numOutputs > 1)
        blockAddScaledInPlace(outputs[1].data, wetBlocks[1].data, wr * go * fadeGain);

    publishMeters();
}

float SixTapDelay::sweepControl(bool jump) noexcept
{
    const float wander = wanderSmoother.processSample(wanderLfo.tick() * wanderDepth);
    // The wander shifts the position that sets the sweep rate, not the delay itself. The clamp
    // keeps the rate between 0.04 and 10 Hz; p = 0.5 gives about 0.63 Hz.
    const float p = std::clamp(wander + sweepPosition, 0.0f, 1.0f);
    sweepLfo.setShape(sweepLfo.shape, 0.04f * std::pow(250.0f, p), sweepLfo.symmetry);
    float sweep = sweepLfo.tick();
    lfoClipper.process(&sweep, 1);

    // A sweep of -0.8 to 0.8 maps to 1 to 5, the same span as the fixed factor. Continuous mode
    // crossfades between the two by controlMix; the other modes use the sweep part alone.
    float u = controlMix * (2.5f * sweep + 3.0f);
    if (timing.getActiveMode() == TapTiming::continuous)
        u += (1.0f - controlMix) * timing.getFixedFactor();

    // Filling the smoother's history with u makes it start at the new value rather than glide from
    // the old one.
    if (jump)
        controlSmoother.x1 = controlSmoother.y1 = u;

    return controlSmoother.processSample(u);
}

void SixTapDelay::feedLines(SampleBlock* feed, float feedGain) noexcept
{
    float* l = feed[left].data;
    float* r = feed[right].data;

    if (monoInput && numInputs > 1)
    {
        // Mono mode averages the inputs: 1 and 0.5 feed 0.75 to both lines.
        blockAdd(l, l, r);
        blockScaleInPlace(l, 0.5f * feedGain);
        std::memcpy(r, l, sizeof(float) * blockSize);
    }
    else
    {
        blockScaleInPlace(l, feedGain);
        blockScaleInPlace(r, feedGain);
    }

    // With the feed all but muted, low-level noise keeps the recursive filters that follow out of
    // slow subnormal arithmetic.
    if (feedGain < 1.0e-4f)
    {
        addNoise(l);
        addNoise(r);
    }

    if (regenerationSwitch)
    {
        // These blocks were filled at the end of the previous process() call, so feedback carries
        // one block of extra delay. It is added after the feed gain, so muting the input does not
        // cut the repeats.
        const float* l2 = feed[leftRegeneration].data;
        const float* r2 = feed[rightRegeneration].data;

        if (stereoModeIndex == 0)
        {
            blockAddInPlace(l, l2);
            blockAddInPlace(r, r2);
        }
        else if (timing.getActiveMode() == TapTiming::continuous)
        {
            // Continuous mode swaps the sides, so repeats alternate between left and right.
            blockAddInPlace(l, r2);
            blockAddInPlace(r, l2);
        }
        else
        {
            for (int i = 0; i < blockSize; ++i)
            {
                // Each side subtracts 0.3 of the other: content equal on both sides returns at
                // 0.7, opposite content at 1.3. Both values are read first so the second line does
                // not use a changed one.
                const float a = l2[i], b = r2[i];
                l[i] += a - 0.3f * b;
                r[i] += b - 0.3f * a;
            }
        }
    }

    colouring.process(0, feed[left]);
    colouring.process(1, feed[right]);
    lines[0].writeBlock(l);
    lines[1].writeBlock(r);
    // The taps are added into these blocks next, so the line feed has to be cleared out of them.
    blockFill(feed[left], blockFillZeros);
    blockFill(feed[right], blockFillZeros);
}

void SixTapDelay::readTaps(SampleBlock* mix, float controlValue, bool jump) noexcept
{
    for (int i = 0; i < numTaps; ++i)
    {
        const float d = timing.tapDelaySamples(i, controlValue);
        auto& leftTap = taps[0][i];
        auto& rightTap = taps[1][i];

        // Outside continuous mode a jump puts the read position directly on the new delay, so the
        // reader does not sweep across the distance.
        if (jump && timing.getActiveMode() != TapTiming::continuous)
            leftTap.readDelay = rightTap.readDelay =
                static_cast<DelayItem::ReaderDelay>(d * fixedPointScale);

        // The regeneration tap is read alone at full gain, so feedback works even when that tap is
        // switched off in the mix. Its own gain applies only to the copy added to the mix.
        if (i == regenerationTap && stereoModeIndex != 2)
        {
            auto& l2 = mix[leftRegeneration];
            auto& r2 = mix[rightRegeneration];
            leftTap.readDelay = lines[0].readBlockLinear(l2.data, leftTap.readDelay, d, 1.0f);
            rightTap.readDelay = lines[1].readBlockLinear(r2.data, rightTap.readDelay, d, 1.0f);
            blockAddScaledInPlace(mix[leftTap.output].data, l2.data, leftTap.gain.step());
            blockAddScaledInPlace(mix[rightTap.output].data, r2.data, rightTap.gain.step());
            continue;
        }

        for (int c = 0; c < 2; ++c)
        {
            auto& tap = taps[c][i];
            // Stepped before the test, so a muted tap can still fade in. Taps at zero gain are not
            // read.
            const float gain = tap.gain.step();
            if (gain > 0.0f)
                tap.readDelay =
                    lines[c].readBlockLinearAdd(mix[tap.output].data, tap.readDelay, d, gain);
        }
    }
}

void SixTapDelay::prepareRegeneration(float compensation) noexcept
{
    // While the effect is inactive the feedback drops to about a third, so the repeats die away
    // sooner.
    float g = regenerationLevel * (activeSwitch ? 1.0f : 0.334f) * timing.getFadeGain();

    if (stereoModeIndex == 2)
    {
        // The mix is already compensated once; this lowers it further because many taps feed back
        // together. With all twelve taps the square root gives about 0.7.
        if (timing.getActiveMode() != TapTiming::continuous)
        {
            g *= std::sqrt(compensation);
            // Reduces feedback when little sweep is mixed in: 0.8 at zero, rising to 1 at 0.05, so
            // there is no step at the limit.
            if (controlMix < 0.05f)
                g *= 4.0f * controlMix + 0.8f;
        }
        else
        {
            g *= std::pow(compensation, 0.84f);
        }
    }

    for (int c = 0; c < 2; ++c)
    {
        float* block = work[leftRegeneration + c].data;
        blockScaleInPlace(block, g);
        // Noise goes in ahead of the recursive high cut, so decaying repeats do not leave
        // subnormal values in its state.
        addNoise(block);
        highCut[c].processBlock(block);
    }
}

void SixTapDelay::publishMeters() noexcept
{
    // Relaxed stores suffice because each reading stands alone and orders no other data.
    for (int i = 0; i < numTaps; ++i)
        publishedTapDelays[i].store(timing.meterDelaySeconds(i), std::memory_order_relaxed);
}

float SixTapDelay::getMeter(int index) noexcept
{
    if (index == 0)
    {
        const float reading = publishedInputLevel.load(std::memory_order_relaxed);
        // Readings below 1e-4 (-80 dB) return -10000, which also avoids the logarithm of zero; 0.5
        // reads about -6 dB.
        return reading < 1.0e-4f ? -10000.0f : 20.0f * std::log10(reading);
    }

    // Indices 1 to numTaps return the tap delays in seconds; anything else gets -1000.
    if (index >= 1 && index <= numTaps)
        return publishedTapDelays[index - 1].load(std::memory_order_relaxed);

    return -1000.0f;
}
