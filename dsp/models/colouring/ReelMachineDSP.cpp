/*
 * Imitates a tape recording: the block is scaled by the record gain, pre-emphasised, saturated,
 * de-emphasised, scaled for playback, mixed with hiss and hum, filtered and read back through a
 * wandering delay. The first scaling writes to outputs, and the later stages work there in place.
 * The stages from pre-emphasis to the low-mid dip exist twice, in processChannels and
 * processPairWithAvx2, and a change to one has to be matched in the other. Gains, LFOs and their
 * smoothers move once per block, so updateLfoRates derives the LFO timing from the block rate.
 */
#include "dsp/models/colouring/ReelMachineDSP.h"

#include "dsp/core/BlockOps.h"
#include "dsp/core/CpuFeatures.h"
#include "dsp/dynamics/ClipperLanes.h"
#include "dsp/filters/StereoBlockLanes.h"
#include "dsp/filters/Upsampling.h"
#include "dsp/models/common/PreparedSampleRate.h"
#include "dsp/models/common/SectionPairs.h"

#include <algorithm>
#include <cmath>

namespace
{
using namespace sectionpairs;
using PD = ParameterDescriptor;
constexpr int blockSize = SampleBlock::numSamples;

// The first is 60 Hz, the others two, three and four times that.
constexpr double humAngularFrequencies[4] = {376.98, 753.96, 1130.94, 1507.92}; // rad/s
constexpr double humAmplitudes[4] = {0.3, 0.0525, 0.021, 0.015};
// At 48 kHz this is about 21 seconds. Ages grow by whole blocks, so the limit is met to the
// nearest block.
constexpr int humRestartAge = 1000000; // samples before a phasor may be restarted
constexpr double humRestartX = 0.96;   // restarted only near its positive peak

constexpr int lfoStartPhase = -2147450880;
constexpr float wowWanderHz = 0.8f, flutterWanderHz = 3.5f;
constexpr float recordScale = 1.162f;
constexpr float noiseScale = 0.0005f;

/** The tape speed's filters and emphasis: corners in Hz, the emphasis level L in dB and its
    corner F in rad/s. */
struct SpeedSettings
{
    float lowpassHz, highpassHz, highpassBiasHz, emphasisDb, emphasisCorner;
};

// Indexed by "Tape Speed", whose clamp to 0..2 keeps it inside. With bias on, the second corner is
// added to the first: 24 + 7 = 31 Hz for row 0.
constexpr SpeedSettings speedSettings[3] = {
    {17500.0f, 24.0f, 7.0f, 17.0f, 18220.7f},
    {9500.0f, 19.0f, 7.0f, 20.0f, 13508.45f},
    {22000.0f, 36.0f, 3.5f, 16.0f, 24503.7f},
};

/** One sample of a section run at the block rate. */
float stepOnce(BiquadSection& section, float x) noexcept
{
    // The feedback terms are added, so a1 and a2 are stored with their signs already turned. The
    // histories below shift oldest first; in the other order x2 and y2 would receive the new
    // values.
    const float y = section.b0 * x + section.b1 * section.x1 + section.b2 * section.x2 +
                    section.a1 * section.y1 + section.a2 * section.y2;
    section.x2 = section.x1;
    section.x1 = x;
    section.y2 = section.y1;
    section.y1 = y;
    return y;
}

void restartLfo(Lfo& lfo) noexcept
{
    // The phase starts 32768 above the lowest int. The tick that follows moves the LFO on from
    // there, and for a sample-and-hold shape it may draw a random value.
    lfo.phase = lfoStartPhase;
    lfo.tick();
}

// A channel pair side by side in the halves of AVX2 registers, with the float operations of
// the per-channel stages in ReelMachineDSP::process(), so with the same results.

/** The pre-emphasis in place, then the saturation unless it is null. */
__attribute__((target("avx2"))) void recordPairWithAvx2(SampleBlock* blocks,
                                                        FirstOrderSection (&preEmphasis)[2],
                                                        const Clipper* saturation) noexcept
{
    // Code built for AVX2 may run only where the processor has it, so the caller tests for that
    // first. The same clipper fills both halves of the constants, as the channels share one
    // saturation.
    StereoBlockLanes block;
    block.load(blocks[0].data, blocks[1].data);
    block.runFirstOrder(preEmphasis[0], preEmphasis[1]);

    if (saturation != nullptr)
    {
        const clipperLanes::Constants constants(*saturation, *saturation);

        for (auto& group : block.groups)
            group = clipperLanes::sineKnee(group, constants);
    }

    block.store(blocks[0].data, blocks[1].data);
}

/** The playback filters of a channel pair ReelMachineDSP::process() runs after the
    saturation: de-emphasis, the gain, the hiss (hiss x hissGain added, unless null), then the
    tape's lowpass, highpass and low-mid dip. */
struct PlaybackPair
{
    FirstOrderSection (&deEmphasis)[2];
    FirstOrderSection (&tapeLowpass)[2];
    FirstOrderSection (&tapeHighpass)[2];
    BiquadSection (&lowMidDip)[2];
};

__attribute__((target("avx2"))) void playBackPairWithAvx2(SampleBlock* blocks, float gain,
                                                          const SampleBlock* hiss, float hissGain,
                                                          const PlaybackPair& filters) noexcept
{
    StereoBlockLanes block;
    block.load(blocks[0].data, blocks[1].data);
    block.runFirstOrder(filters.deEmphasis[0], filters.deEmphasis[1]);
    block.scale(gain);

    if (hiss != nullptr)
    {
        const __m256 g = _mm256_set1_ps(hissGain);

        for (int k = 0; k < StereoBlockLanes::numGroups; ++k)
        {
            // A register holds four samples of the first channel beside the same four of the
            // second, so group k starts at sample 4 * k in both hiss blocks.
            const __m256 h = sectionPairLanes::loadPair(hiss[0].data + 4 * k, hiss[1].data + 4 * k);
            block.groups[k] = _mm256_add_ps(block.groups[k], _mm256_mul_ps(h, g));
        }
    }

    block.runFirstOrder(filters.tapeLowpass[0], filters.tapeLowpass[1]);
    block.runFirstOrder(filters.tapeHighpass[0], filters.tapeHighpass[1]);
    block.runBiquad(filters.lowMidDip[0], filters.lowMidDip[1]);
    block.store(blocks[0].data, blocks[1].data);
}
} // namespace

const ParameterDescriptor ReelMachineDSP::parameterTable[numParameters] = {
    {PD::linear, -24.0f, 24.0f, 0, "Rec Level", "dB"},
    {PD::linear, -24.0f, 24.0f, 0, "Play Back Level", "dB"},
    {PD::integer, 0.0f, 2.0f, 0, "Tape Speed", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Bias", nullptr},
    {PD::linear, 0.0f, 10.0f, 0, "Noise Level", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "VU/PPM", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Wow/Flutter", nullptr},
    {PD::linear, -36.0f, 0.0f, 0, "Meter calibration", "dB"},
    {PD::linear, 0.0f, 24.0f, 0, "Fondo scala meter", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Oversampling", nullptr},
    {PD::linear, 0.0f, 100.0f, 0, "Blend", "%"},
};

ReelMachineDSP::ReelMachineDSP() : TableModel(parameterTable, numParameters, chainKind)
{
    noiseGain.current = noiseGain.target = 0.0f;

    for (auto* lfo : {&wowLfo, &wowWanderLfo, &flutterLfo, &flutterWanderLfo})
        lfo->setShape(Lfo::triangle, 1.0f, 0.5f);

    for (auto& oversampler : oversamplers)
        oversampler.factor = 4;

    // Sine knee: up to +2.0 from 0, down to -1.9 from -0.2.
    saturation.setShape(Clipper::sineKnee, 2.0f, -1.9f, 0.0f, -0.2f);

    // Preparing comes before the reset because it sets the rates and designs that the LFO ticks in
    // reset run with.
    prepare(2, 2, 1.0f);
    // Cleared with the LFOs still triangles, so that construction draws no random values.
    reset();

    // The final shapes are written straight into the LFOs. updateLfoRates hands each LFO's own
    // shape back to setShape, so a later prepare keeps them.
    wowLfo.shape = flutterLfo.shape = Lfo::sine;
    wowWanderLfo.shape = flutterWanderLfo.shape = Lfo::sampleAndHold;
}

void ReelMachineDSP::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        for (auto* sections : {noiseShaper, lowMidDip})
            sections[c].clearHistory();
        for (auto* sections : {tapeLowpass, tapeHighpass, preEmphasis, deEmphasis})
            sections[c].clearHistory();
        wowLines[c].clear();
        oversamplers[c].reset();
    }
    meters.reset();

    // The hum partials restart at their positive peaks, so right after a reset they add up to 0.3
    // + 0.0525 + 0.021 + 0.015 = 0.3885.
    for (auto& oscillator : hum)
    {
        oscillator.x = 1.0;
        oscillator.y = 0.0;
        oscillator.age = 0;
    }

    for (auto* lfo : {&wowLfo, &wowWanderLfo, &flutterLfo, &flutterWanderLfo})
        restartLfo(*lfo);

    wowSmoother.clearHistory();
    flutterSmoother.clearHistory();
}

void ReelMachineDSP::prepare(int numInputs, int numOutputs, float newSampleRate)
{
    channels.set(numInputs, std::max(numInputs, numOutputs));
    sampleRate = preparedSampleRate(newSampleRate, sampleRate);

    for (int c = 0; c < 2; ++c)
    {
        for (auto* sections : {noiseShaper, lowMidDip})
            sections[c].sampleRate = sampleRate;
        for (auto* sections : {tapeLowpass, tapeHighpass, preEmphasis, deEmphasis})
            sections[c].sampleRate = sampleRate;
    }
    meters.setSampleRate(sampleRate);

    for (int k = 0; k < numHumPartials; ++k)
    {
        // Sine and cosine of the angle a partial turns in one sample. At 48 kHz the first one
        // turns by 376.98 / 48000 = 0.00785 rad. renderHum then needs just multiplications.
        hum[k].sinW = std::sin(humAngularFrequencies[k] / sampleRate);
        hum[k].cosW = std::cos(humAngularFrequencies[k] / sampleRate);
    }

    // Values handed over before the first block are applied here; no audio runs meanwhile.
    applyControls(controls.takeChanged());
    // Called even when no control has changed, because the designs depend on the sample rate set
    // above.
    updateTape();
    updateLfoRates();
}

// The LFOs and both smoothers advance one step per block, so they are given the block rate as
// their sample rate. The wander LFOs get fixed frequencies, while wow and flutter keep their
// current ones, which nextDelaySamples sets again for each block.
void ReelMachineDSP::updateLfoRates() noexcept
{
    const float blockRate = sampleRate / blockSize;

    for (auto* lfo : {&wowLfo, &wowWanderLfo, &flutterLfo, &flutterWanderLfo})
        lfo->tickPeriod = 1.0f / blockRate;

    wowWanderLfo.setShape(wowWanderLfo.shape, wowWanderHz, 0.5f);
    flutterWanderLfo.setShape(flutterWanderLfo.shape, flutterWanderHz, 0.5f);
    wowLfo.setShape(wowLfo.shape, wowLfo.frequency, 0.5f);
    flutterLfo.setShape(flutterLfo.shape, flutterLfo.frequency, 0.5f);

    wowSmoother.sampleRate = flutterSmoother.sampleRate = blockRate;
    wowSmoother.setLowpass(1.7f, 1.2f);
    flutterSmoother.setLowpass(2.5f, 1.0f);
}

// Designs the first channel's filters from speed and bias, then copies them to the second, so both
// channels share one design. Bias makes the low-mid dip shallower, raises the high-pass corner and
// weakens the emphasis.
void ReelMachineDSP::updateTape() noexcept
{
    const bool biased = biasSetting == 1;
    const auto& speed = speedSettings[speedSetting];

    noiseShaper[0].setPeak(8.0f, 96.0f, biased ? 0.35f : 0.3f);
    lowMidDip[0].setPeak(biased ? -0.7f : -1.4f, biased ? 370.0f : 340.0f, biased ? 0.4f : 0.45f);
    tapeLowpass[0].setLowpassMatched(speed.lowpassHz);
    tapeHighpass[0].setHighpass(speed.highpassHz + (biased ? speed.highpassBiasHz : 0.0f));

    // Row 0 has 17 dB of emphasis, so g is 7.08; bias takes off 9 dB, which leaves 8 dB or 2.51.
    // The de-emphasis receives the same numbers with the two pairs exchanged, which makes it the
    // inverse of the pre-emphasis. Without saturation in between, the two cancel.
    const double g = std::pow(10.0, (speed.emphasisDb - (biased ? 9.0 : 0.0)) / 20.0);
    const double gF = g * speed.emphasisCorner;
    preEmphasis[0].setAnalogMatched(g, gF, 1.0, gF);
    deEmphasis[0].setAnalogMatched(1.0, gF, g, gF);

    copyToSecond(noiseShaper);
    copyToSecond(lowMidDip);
    copyToSecond(tapeLowpass);
    copyToSecond(tapeHighpass);
    copyToSecond(preEmphasis);
    copyToSecond(deEmphasis);
}

void ReelMachineDSP::takeParameter(int index, float value, float) noexcept
{
    controls.store(index, value);
}

void ReelMachineDSP::applyControls(uint32_t changed) noexcept
{
    if (changed == 0)
        return;

    const auto has = [changed](int row)
    { return PendingControls<numParameters>::has(changed, row); };
    const auto value = [this](int row) { return controls.load(row); };
    const auto normalised = [this](int row)
    {
        float v = controls.load(row);
        return ParameterDescriptor::valueToNormalised(parameterTable[row], v);
    };

    if (has(recLevel))
        recordGain.setTargetDb(value(recLevel));
    if (has(playBackLevel))
        playbackGain.setTargetDb(value(playBackLevel));
    if (has(tapeSpeed))
        speedSetting = std::clamp(static_cast<int>(value(tapeSpeed)), 0, 2);
    if (has(bias))
        biasSetting = std::clamp(static_cast<int>(value(bias)), 0, 1);
    if (has(noiseLevel))
    {
        // A level of 5 on the 0 to 10 row is 0.5 normalised, so the target is 0.00025. At 0.01 or
        // below, noiseOn is false and the noise is not generated.
        noiseGain.target = normalised(noiseLevel) * noiseScale;
        noiseOn = value(noiseLevel) > 0.01f;
    }
    // Squaring gives finer control at the low end: a setting of 50 yields a depth of 0.25, and 100
    // yields 1.
    if (has(wowFlutter))
        wowDepth = normalised(wowFlutter) * normalised(wowFlutter);
    if (has(oversampling))
        oversamplingOn = value(oversampling) > 0.5f;
    // "Blend" is kept for the owners' tables; it does not change the sound.

    if (has(meterMode))
        meters.setMode(value(meterMode));
    if (has(meterCalibration))
        meters.setCalibrationDb(value(meterCalibration));
    if (has(meterFullScale))
        meters.setFullScaleDb(value(meterFullScale) + 1.5f);

    // Done after both settings have been read, so a speed and a bias change arriving together
    // cause one redesign that sees both.
    if (has(tapeSpeed) || has(bias))
        updateTape();
}

void ReelMachineDSP::process(SampleBlock* outputs, const SampleBlock* inputs) noexcept
{
    applyControls(controls.takeChanged());

    meters.applyRequestedDecay();

    // The level glides are not stepped here, so a level changed while the reel is off starts to
    // glide when it runs again.
    if (active == 0)
    {
        meters.idle(channels.numInputs);
        channels.bypass(outputs, inputs, oversamplers, oversamplingOn);
        return;
    }

    const float r = recordGain.step() * recordScale;
    // Recording hotter than unity also raises the playback gain slightly. With "Rec Level" at 6
    // dB, r is 1.995 * 1.162 = 2.32 and the extra factor is 1 + 0.07 * 1.32 = 1.09. At or below 1
    // there is none.
    const float p = playbackGain.step() * (r > 1.0f ? 1.0f + 0.07f * (r - 1.0f) : 1.0f);

    const int n = channels.numInputs;
    for (int c = 0; c < n; ++c)
    {
        // The meters see the recorded level, before emphasis and saturation.
        blockScale(outputs[c].data, inputs[c].data, r);
        if (metering)
            meters.take(c, outputs[c].data);
    }

    // Both processing paths read humBlocks and hissGain, so these must be ready before either
    // starts.
    if (noiseOn)
        renderHissAndHum();

    if (n == 2 && cpufeatures::hasAvx2())
        processPairWithAvx2(outputs, p);
    else
        processChannels(outputs, p);

    // At depth 0 the delay lines are neither written nor read, and the signal leaves without their
    // delay.
    if (wowDepth > 0.0f)
        applyWowAndFlutter(outputs);

    channels.fanOut(outputs);
}

// Clips one channel, at four times the rate when oversampling is on: two halfband stages go from n
// to 2n to 4n samples, and the decimator returns to n in the same block. upsampled2x and
// upsampled4x are shared, so the channels must run one after the other; what has to last between
// blocks sits in the channel's own oversampler.
void ReelMachineDSP::saturate(int c, SampleBlock& block) noexcept
{
    if (!oversamplingOn)
    {
        saturation.process(block.data, blockSize);
        return;
    }

    auto& oversampler = oversamplers[c];
    // The history is taken from the block before the decimator overwrites it.
    ModelChannels::keepBypassHistory(oversampler, block);
    halfbandUpsample2x(oversampler.stage1State, upsampled2x, block.data, blockSize);
    halfbandUpsample2xStage2(oversampler.stage2State, upsampled4x, upsampled2x, 2 * blockSize);
    saturation.process(upsampled4x, 4 * blockSize);
    oversampler.decimator.decimate4x(block.data, upsampled4x);
}

// Serves mono, and stereo on processors without AVX2. Noise is added after the playback gain, so
// "Play Back Level" does not scale it, but before the tape filters, which shape it along with the
// signal.
void ReelMachineDSP::processChannels(SampleBlock* outputs, float playbackScale) noexcept
{
    // The channels' filter sections run side by side.
    const int n = channels.numInputs;
    sectionpairs::processBlocks(preEmphasis, outputs, n);
    for (int c = 0; c < n; ++c)
        saturate(c, outputs[c]);
    sectionpairs::processBlocks(deEmphasis, outputs, n);
    for (int c = 0; c < n; ++c)
    {
        blockScaleInPlace(outputs[c].data, playbackScale);
        if (noiseOn)
            blockAddScaledInPlace(outputs[c].data, humBlocks[c].data, hissGain);
    }

    sectionpairs::processBlocks(tapeLowpass, outputs, n);
    sectionpairs::processBlocks(tapeHighpass, outputs, n);
    sectionpairs::processBlocks(lowMidDip, outputs, n);
}

void ReelMachineDSP::processPairWithAvx2(SampleBlock* outputs, float playbackScale) noexcept
{
    // With oversampling on, the vector pass stops after the pre-emphasis and each channel goes
    // through saturate on its own. With it off, the saturation happens inside the pass, so exactly
    // one of the two applies it.
    recordPairWithAvx2(outputs, preEmphasis, oversamplingOn ? nullptr : &saturation);

    if (oversamplingOn)
        for (int c = 0; c < 2; ++c)
            saturate(c, outputs[c]);

    // The filters are passed by reference, so their histories advance in the members and stay
    // valid if the other path runs next.
    playBackPairWithAvx2(outputs, playbackScale, noiseOn ? humBlocks : nullptr, hissGain,
                         {deEmphasis, tapeLowpass, tapeHighpass, lowMidDip});
}

void ReelMachineDSP::renderHissAndHum() noexcept
{
    renderHum();
    hissGain = noiseGain.step();

    // The second channel gets the hum inverted, so the hum of both cancels in a mono sum. The copy
    // must be made before hiss is added to the first block, or both channels would carry the same
    // hiss.
    if (channels.numInputs >= 2)
        blockScale(humBlocks[1].data, humBlocks[0].data, -1.0f);

    for (int c = 0; c < channels.numInputs; ++c)
    {
        auto& block = humBlocks[c];
        // Noise is drawn afresh for each channel. Hum and hiss then pass through the shaper
        // together, at full size; hissGain is applied later, where they join the signal.
        blockFill(noiseBlock, blockFillNoise);
        blockAddInPlace(block.data, noiseBlock.data);
        noiseShaper[c].processBlock(block.data);
    }
}

void ReelMachineDSP::renderHum() noexcept
{
    auto& block = humBlocks[0];
    std::fill(std::begin(block.data), std::end(block.data), 0.0f);

    for (int k = 0; k < numHumPartials; ++k)
    {
        auto& oscillator = hum[k];
        bool mayRestart = oscillator.age >= humRestartAge;

        for (int i = 0; i < blockSize; ++i)
        {
            // The rotation drifts in amplitude over millions of steps: near its positive peak
            // the phasor restarts from the exact point (1, 0).
            if (mayRestart && oscillator.x > humRestartX)
            {
                oscillator.x = 1.0;
                oscillator.y = 0.0;
                oscillator.age = 0;
                mayRestart = false;
            }

            block.data[i] += static_cast<float>(humAmplitudes[k] * oscillator.x);
            // The new x waits in a local because the line for y still needs the old one. Writing
            // it back first would turn y by the wrong amount and break the rotation.
            const double x = oscillator.cosW * oscillator.x - oscillator.sinW * oscillator.y;
            oscillator.y = oscillator.sinW * oscillator.x + oscillator.cosW * oscillator.y;
            oscillator.x = x;
        }

        // Counting stops at the limit, so an oscillator waiting for its peak cannot overflow its
        // age.
        if (oscillator.age < humRestartAge)
            oscillator.age += blockSize;
    }
}

// Works out the next delay from two LFOs whose speeds wander: wow around 0.8 Hz, flutter around 11
// Hz. With both LFOs at 0, w is 1.02 and f is 1.05, which gives 0.00714 + 0.00042 = 0.00756 s. At
// 48 kHz that is about 363 samples at full depth and 91 at a depth of 0.25. The clamp keeps at
// least one sample of delay, even at tiny depths.
float ReelMachineDSP::nextDelaySamples() noexcept
{
    const float wowWander = stepOnce(wowSmoother, wowWanderLfo.tick());
    wowLfo.setFrequency(0.2f * wowWander + 0.8f);
    const float w = wowLfo.tick() + 1.02f;

    const float flutterWander = stepOnce(flutterSmoother, flutterWanderLfo.tick());
    flutterLfo.setFrequency(1.6f * flutterWander + 11.0f);
    const float f = flutterLfo.tick() + 1.05f;

    // The cubic reader needs its whole delay at least 37 samples inside the line.
    constexpr float longest = static_cast<float>(wowLineLength - 37);
    return std::clamp((0.007f * w + 0.0004f * f) * wowDepth * sampleRate, 1.0f, longest);
}

// The lines are written before outputs is overwritten with the delayed signal. Reading moves from
// wowDelay, the value the previous read returned, to the new delay, so the pitch bends smoothly
// where a jump at the block border would click.
void ReelMachineDSP::applyWowAndFlutter(SampleBlock* outputs) noexcept
{
    const float delay = nextDelaySamples();

    for (int c = 0; c < channels.numInputs; ++c)
        wowLines[c].writeBlock(outputs[c].data);

    // Both lines are written in step, so they share the delay's glide.
    if (channels.numInputs == 2)
        wowDelay = DelayItem::readTwoBlocksCubic(wowLines[0], outputs[0].data, wowLines[1],
                                                 outputs[1].data, wowDelay, delay, 1.0f);
    else
        wowDelay = wowLines[0].readBlockCubic(outputs[0].data, wowDelay, delay, 1.0f);
}

float ReelMachineDSP::getMeter(int index) noexcept
{
    // The 1.5 passed here is the same figure that applyControls adds to the meter's full scale.
    return meters.channelDb(channels.numInputs, index, 1.5f, silentMeterDb);
}

void ReelMachineDSP::decayForSilence(int milliseconds) noexcept
{
    meters.requestDecay(milliseconds);
}
