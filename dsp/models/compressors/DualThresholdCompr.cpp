/*
 * Maps the parameter table onto two compressor channels and routes the audio through them as one
 * channel, a left/right pair or a mid/side pair. process steps the overall level and mix, runs
 * processCore through the frame, and then blends the dry input back in. Whatever the routing,
 * compression comes first, and the levels it returns are handed on to saturation. getMeter works
 * from published readings and atomic copies of the gain and Lat-Vert settings, not from the fields
 * the processing uses.
 */
#include "dsp/models/compressors/DualThresholdCompr.h"

#include "dsp/core/BlockOps.h"

#include <algorithm>
#include <cmath>

namespace
{
using PD = ParameterDescriptor;
constexpr int indexA = 0, indexB = 1; // channel A ("Left/Mid"), channel B ("Right/Side")
constexpr int inputMeterOf[2] = {LevelMeterSet::inputLeft, LevelMeterSet::inputRight};
constexpr int outputMeterOf[2] = {LevelMeterSet::outputLeft, LevelMeterSet::outputRight};
constexpr float latVertInputOffsetDb = -3.0f;

float dbToGain(float dB) noexcept
{
    return std::pow(10.0f, dB / 20.0f);
}

/** out = (a + b) x scale. */
void sumScaled(SampleBlock& out, const SampleBlock& a, const SampleBlock& b, float scale) noexcept
{
    blockAdd(out.data, a.data, b.data);
    blockScaleInPlace(out.data, scale);
}

/** out = (a - b) x scale. */
void differenceScaled(SampleBlock& out, const SampleBlock& a, const SampleBlock& b,
                      float scale) noexcept
{
    blockSubtract(out.data, a.data, b.data);
    blockScaleInPlace(out.data, scale);
}
} // namespace

const ParameterDescriptor DualThresholdCompr::parameterTable[numParameters] = {
    {PD::linear, -6.0f, 14.0f, 0, "Right/Side Gain", "dB"},
    {PD::linear, 0.0f, 10.0f, 0, "Right/Side Threshold", ""},
    {PD::linear, 0.0f, 10.0f, 0, "Right/Side DC Threshold", ""},
    {PD::integer, 0.0f, 5.0f, 0, "Right/Side Mode", ""},
    {PD::linear, -6.0f, 14.0f, 0, "Left/Mid Gain", "dB"},
    {PD::linear, 0.0f, 10.0f, 0, "Left/Mid Threshold", ""},
    {PD::linear, 0.0f, 10.0f, 0, "Left/Mid DC Threshold", ""},
    {PD::integer, 0.0f, 5.0f, 0, "Left/Mid Mode", ""},
    {PD::linear, 0.0f, 100.0f, 0, "Parallel Mix", "%"},
    {PD::linear, -15.0f, 15.0f, 0, "Level", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Lat-Vert On/Off", ""},
    {PD::linear, 30.0f, 480.0f, 0, "Sidechain Right/Side", "Hz"},
    {PD::linear, 30.0f, 480.0f, 0, "Sidechain Left/Mid", "Hz"},
    {PD::linear, -15.0f, 15.0f, 0, "Right/Side Level", "dB"},
    {PD::linear, -15.0f, 15.0f, 0, "Left/Mid Level", "dB"},
    {PD::integer, 0.0f, 2.0f, 0, "Model", nullptr},
    {PD::linear, -36.0f, 0.0f, 0, "Meter calibration", "dB"},
    {PD::linear, 0.0f, 24.0f, 0, "Fondo scala meter", "dB"},
    {PD::integer, 0.0f, 1.0f, 0, "Oversampling", nullptr},
    {PD::integer, 0.0f, 1.0f, 0, "Stereo Link", nullptr},
    {PD::linear, -23.0f, 15.0f, 0, "Harmonics", nullptr},
};

DualThresholdCompr::DualThresholdCompr()
    : CompressorModel(parameterTable, -1, {meterCalibration, -1, -1, -1})
{
    prepare(2, 2, 44100.0f);
    reset();
}

void DualThresholdCompr::reset() noexcept
{
    channelA.reset();
    channelB.reset();
    frame.slices.reset();
}

void DualThresholdCompr::updateRates() noexcept
{
    // The meters keep the ballistics of 44.1 kHz whatever the rate.
    const float rate = frame.processingRate();
    channelA.setRate(rate);
    channelB.setRate(rate);
}

void DualThresholdCompr::takeParameter(int index, float value, float normalised) noexcept
{
    CompressorModel::takeParameter(index, value, normalised);

    // "Oversampling" is on above 0.5, whatever the value's fraction.
    if (index == oversampling)
        frame.requestOversampling(value > 0.5f ? 1.0f : 0.0f);
}

void DualThresholdCompr::applyControl(int index, float v, float n) noexcept
{
    switch (index)
    {
        case rightGain:
        case leftGain:
        {
            const int c = index == rightGain ? indexB : indexA;
            channelOf[c]->gainFactor = dbToGain(v);
            // Published in dB because the input meters are measured ahead of the gain element, and
            // getMeter adds the gain afterwards.
            publishedGainDb[c].store(v, std::memory_order_relaxed);
            break;
        }
        // The normalised position is used, so 5 of 10 gives 1.75. It multiplies the detector
        // signal, so a higher setting compresses more.
        case rightThreshold: channelB.thresholdGain = n * 3.5f; break;
        case leftThreshold: channelA.thresholdGain = n * 3.5f; break;
        case rightDcThreshold:
            // Sets both channels; "Left/Mid DC Threshold" sets nothing.
            channelA.dcThreshold = channelB.dcThreshold = n * 0.4f + 0.05f;
            break;
        case leftDcThreshold: break;
        case rightMode: channelB.setTimeConstantMode(static_cast<int>(v)); break;
        case leftMode: channelA.setTimeConstantMode(static_cast<int>(v)); break;
        case parallelMix: mix.setValue(n); break;
        case level: levelGain.setValueDb(v); break;
        case latVert:
            latVertOn = v > 0.5f;
            // Processing reads the plain flag and getMeter this copy. Relaxed order is enough,
            // since the flag guards no other data.
            publishedLatVert.store(latVertOn, std::memory_order_relaxed);
            break;
        case rightSidechain: channelB.setSidechainFrequency(v); break;
        case leftSidechain: channelA.setSidechainFrequency(v); break;
        case rightLevel: channelB.outputLevel.setValueDb(v); break;
        case leftLevel: channelA.outputLevel.setValueDb(v); break;
        case model:
            channelA.setModel(static_cast<int>(v), false);
            channelB.setModel(static_cast<int>(v), true);
            break;
        case meterFullScale:
            frame.meters.setFullScaleDb(LevelMeterSet::inputLeft, v);
            frame.meters.setFullScaleDb(LevelMeterSet::inputRight, v);
            break;
        case oversampling:
            // updateRates reads the frame's processing rate, so the new factor has to be set
            // first; in the other order the channels would stay tuned to the old rate.
            frame.slices.setFactor(v > 0.5f ? 2 : 1);
            updateRates();
            break;
        case stereoLink: stereoLinkOn = v > 0.5f; break;
        case harmonics: channelA.drive = channelB.drive = dbToGain(v); break;
        default: break;
    }
}

void DualThresholdCompr::process(SampleBlock* outputs, const SampleBlock* inputs,
                                 int sideChainCount) noexcept
{
    beginBlock();

    // Both glides step before the bypass test, so they go on advancing once per block while the
    // model is inactive.
    const float lv = levelGain.step();
    const float p = mix.step();

    if (active == 0)
    {
        frame.bypass(outputs, inputs);
        return;
    }

    frame.process(outputs, inputs, sideChainCount, 1.0f,
                  [this](SampleBlock* o, const SampleBlock* i, int numSide)
                  { processCore(o, i, numSide); });

    for (int c = 0; c < frame.numChannels(); ++c)
    {
        // The dry copy passes through the slices' delay before mixing, because a dry path out of
        // step with the processed one would cancel some frequencies in the sum.
        blockCopy(dry, inputs[c]);
        frame.slices.delayWhenOversampling(c, dry);
        // The level scales both parts: a mix of 0.25 and a level of 2 give 0.5 x processed + 1.5 x
        // dry.
        blockScaleInPlace(outputs[c].data, p * lv);
        blockAddScaledInPlace(outputs[c].data, dry.data, (1.0f - p) * lv);
    }

    frame.channels.fanOut(outputs);
}

void DualThresholdCompr::processCore(SampleBlock* outputs, const SampleBlock* inputs,
                                     int sideChainCount) noexcept
{
    // One channel has no side signal, so this test comes first and Lat-Vert has no effect there.
    // Stereo link is read only by the left/right path.
    if (frame.numChannels() == 1)
        processMono(outputs, inputs, sideChainCount);
    else if (latVertOn)
        processLatVert(outputs, inputs, sideChainCount);
    else
        processLeftRight(outputs, inputs, sideChainCount);
}

float DualThresholdCompr::compressMetered(int c, SampleBlock& out, const SampleBlock& in,
                                          const SampleBlock& sideChain) noexcept
{
    // The input is metered before compression, the output after saturation. With Lat-Vert the
    // input meters therefore show mid and the scaled side, while the output meters show decoded
    // left and right.
    frame.meters.take(inputMeterOf[c], in);
    return channelOf[c]->compress(out, in, sideChain);
}

void DualThresholdCompr::saturateMetered(int c, SampleBlock& io, float x) noexcept
{
    channelOf[c]->saturate(io, x);
    frame.meters.take(outputMeterOf[c], io);
}

void DualThresholdCompr::processMono(SampleBlock* outputs, const SampleBlock* inputs,
                                     int sideChainCount) noexcept
{
    // With two side-chain blocks the detector follows the second.
    const float l = compressMetered(indexA, outputs[0], inputs[0], inputs[sideChainCount]);
    saturateMetered(indexA, outputs[0], l);
}

void DualThresholdCompr::processLatVert(SampleBlock* outputs, const SampleBlock* inputs,
                                        int sideChainCount) noexcept
{
    // The side is processed at 1.5 times the half difference and scaled back by 1/3 before
    // decoding, so unprocessed the pair decodes to the input again.
    auto& mid = encoded[0];
    auto& side = encoded[1];
    // Inputs of 0.8 and 0.2 give a mid of 0.5 and a side of 0.9. Without compression, 1/3 of that
    // side is 0.3, and the sum and difference are 0.8 and 0.2 again. The scaling back waits until
    // after compression, so the side's detector works on the raised signal.
    sumScaled(mid, inputs[0], inputs[1], 0.5f);
    differenceScaled(side, inputs[0], inputs[1], 1.5f);

    const SampleBlock* midDetector = &mid;
    const SampleBlock* sideDetector = &side;
    if (sideChainCount > 0)
    {
        CompressorFrame::formSideChain(detectors[0], detectors[1], inputs + 2, sideChainCount,
                                       1.5f);
        midDetector = &detectors[0];
        sideDetector = &detectors[1];
    }

    const float la = compressMetered(indexA, compressed[0], mid, *midDetector);
    const float lb = compressMetered(indexB, compressed[1], side, *sideDetector);
    blockScaleInPlace(compressed[1].data, 1.0f / 3.0f);
    blockAdd(outputs[0].data, compressed[0].data, compressed[1].data);
    blockSubtract(outputs[1].data, compressed[0].data, compressed[1].data);

    // After decoding, each output holds both mid and side, so neither channel's own level fits.
    // Taking the larger for both scales left and right alike and gives the lower of the two
    // possible drives: levels of 0.5 and 1 give x = 1.
    const float x = std::max(la, lb);
    // From here the two channel objects work on left and right, although their detectors and
    // shelves ran on mid and side.
    saturateMetered(indexA, outputs[0], x);
    saturateMetered(indexB, outputs[1], x);
}

void DualThresholdCompr::processLeftRight(SampleBlock* outputs, const SampleBlock* inputs,
                                          int sideChainCount) noexcept
{
    const SampleBlock* d0 = &inputs[0];
    const SampleBlock* d1 = &inputs[1];
    if (sideChainCount > 0)
    {
        d0 = &inputs[2];
        // A single side-chain block serves both detectors: a count of 1 picks inputs[2] again, a
        // count of 2 picks inputs[3].
        d1 = &inputs[1 + sideChainCount];
    }

    if (stereoLinkOn)
    {
        // Both detectors then follow one mean signal, but each channel keeps its own side-chain
        // filter, threshold and capacitors, so equal gain reduction also needs equal settings.
        sumScaled(detectors[0], *d0, *d1, 0.5f);
        d0 = d1 = &detectors[0];
    }

    const float la = compressMetered(indexA, outputs[0], inputs[0], *d0);
    const float lb = compressMetered(indexB, outputs[1], inputs[1], *d1);
    saturateMetered(indexA, outputs[0], la);
    saturateMetered(indexB, outputs[1], lb);
}

float DualThresholdCompr::getMeter(int index) noexcept
{
    // The reading falls back towards 0 dB with each query, for example from -10 to -9.6, until
    // compress stores a new value.
    const auto takeGainReduction = [](DualThresholdChannel& channel)
    { return channel.gainReductionDb.update([](float r) { return r * 0.96f; }); };
    const auto harmonicsDb = [](const DualThresholdChannel& channel)
    {
        // Zero, which saturate stores once the harmonics have faded, has no logarithm and maps to
        // noHarmonicsDb. A reading of 10 gives 7.
        const float reading = channel.harmonicsLevel.load();
        return reading > 0.0f ? 7.0f * std::log10(reading) : noHarmonicsDb;
    };
    const auto inputDb = [this](int c)
    { return frame.meters.levelDb(inputMeterOf[c]) + publishedGainDb[c].load(std::memory_order_relaxed); };

    switch (index)
    {
        case rightGainReductionMeter: return takeGainReduction(channelB);
        case leftGainReductionMeter: return takeGainReduction(channelA);
        case rightInputMeter:
            return inputDb(indexB) +
                   (publishedLatVert.load(std::memory_order_relaxed) ? latVertInputOffsetDb : 0.0f);
        case leftInputMeter: return inputDb(indexA);
        case rightOutputMeter: return frame.meters.levelDb(LevelMeterSet::outputRight);
        case leftOutputMeter: return frame.meters.levelDb(LevelMeterSet::outputLeft);
        case rightHarmonicsMeter: return harmonicsDb(channelB);
        case leftHarmonicsMeter: return harmonicsDb(channelA);
        default: return 0.0f;
    }
}

float DualThresholdCompr::query(int kind, int, int b) noexcept
{
    // Meters are answered for kind 3 alone, with b as the meter index; the unnamed argument is
    // ignored.
    return kind == 3 ? getMeter(b) : 0.0f;
}
