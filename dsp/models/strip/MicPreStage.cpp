/*
 * Runs input gain, saturation, output level and highpass over up to four blocks per call, in
 * place. process steps both gains first, then takes one of two routes: a channel pair that meets
 * the AVX2 conditions goes through all steps in a single pass, and the rest goes block by block
 * through processBlock. Both routes work on the same saturation and highpass members, so the route
 * may change between calls. The first channel's settings are the master: setModel and
 * designHighpass write them and then copy them to the second channel.
 */
#include "dsp/models/strip/MicPreStage.h"

#include "dsp/core/BlockOps.h"
#include "dsp/core/CpuFeatures.h"
#include "dsp/dynamics/SaturationPairLanes.h"
#include "dsp/models/common/SectionPairs.h"

#include <algorithm>

namespace
{
/** A saturation voicing: the three first-order filters, the voicing, drive and polynomial. */
struct Voicing
{
    float preHighpassHz;
    float harmonicsShelfHz, harmonicsGain;
    bool outputHighShelf;
    float outputShelfHz, outputGain;
    int voicing;
    float drive;
    float c0, c1, c2;
};

// Row n serves model n + 1, because model 0 runs no saturation. The last row is the only one whose
// output filter is a low shelf.
constexpr Voicing voicings[4] = {
    {12.0f, 80.0f, 1.0715193f, true, 4000.0f, 0.91201085f, 0, 0.5f, 0.25f, 0.1f, 0.05f},
    {12.0f, 1000.0f, 0.96605086f, true, 12000.0f, 0.8128305f, 1, 1.0f, 0.25f, 0.1f, 0.05f},
    {12.0f, 90.0f, 1.1481537f, true, 5000.0f, 1.1350108f, 0, 0.6f, 0.2f, 0.05f, 0.1f},
    {40.0f, 50.0f, 1.678804f, false, 48.0f, 1.5848932f, 0, 0.3f, 0.2f, 0.05f, 0.1f},
};

/** Asked once, when the library is loaded, so that the audio thread only reads it. */
const bool useAvx2 = cpufeatures::hasAvx2();

/** The whole stage over a channel pair in one pass, four samples of each channel at a time in
    the halves of AVX2 vectors: the same float operations as the stage's block-by-block steps.
    gains, levels and drives hold each block's values (drives the two channels' pairs). */
template <int voicing, bool withHighpass>
__attribute__((target("avx2"))) void
runPairInLanes(float* const* channels, int numSlices, const float* gains, const float* levels,
               const float (*drives)[2], SaturationStage* saturation,
               BiquadSection* highpass) noexcept
{
    using namespace sectionPairLanes;
    using saturationPairLanes::stepHasGroup;
    using Pair = saturationPairLanes::SaturationPair<voicing>;
    constexpr int perBlock = Pair::groupsPerBlock;
    const int numGroups = numSlices * perBlock;

    __m256 blockDrives[MicPreStage::maxSlices];
    // Each drive vector holds the first channel's drive in one half and the second channel's in
    // the other, matching the layout of the samples.
    for (int j = 0; j < numSlices; ++j)
        blockDrives[j] = pairOf(drives[j][0], drives[j][1]);

    Pair stage(saturation[0], saturation[1]);
    BiquadPair filter(highpass[0], highpass[1]);
    // These buffers have room for maxSlices blocks and nothing checks numSlices against it, so a
    // caller must not pass more than 4.
    __m256 x[MicPreStage::maxSlices * perBlock], side[MicPreStage::maxSlices * perBlock];

    // The steps skewed: step k takes group i - k in round i; the last applies the level and
    // the highpass.
    for (int i = 0; i < numGroups + Pair::numSteps; ++i)
    {
        // Each step looks up gain, drive or level by its own group, not by the round. With 8
        // groups to a block, round 9 loads group 9 with the gain of block 1 while step 3 still
        // works on group 6 with the drive of block 0.
        if (stepHasGroup(i, 0, numGroups))
        {
            const auto in = loadPair(channels[0] + 4 * i, channels[1] + 4 * i);
            x[i] = _mm256_mul_ps(in, _mm256_set1_ps(gains[i / perBlock]));
            stage.template step<0>(x, side, i, blockDrives[i / perBlock]);
        }
        if (stepHasGroup(i, 1, numGroups))
            stage.template step<1>(x, side, i - 1, blockDrives[(i - 1) / perBlock]);
        if (stepHasGroup(i, 2, numGroups))
            stage.template step<2>(x, side, i - 2, blockDrives[(i - 2) / perBlock]);
        if (stepHasGroup(i, 3, numGroups))
            stage.template step<3>(x, side, i - 3, blockDrives[(i - 3) / perBlock]);
        if (stepHasGroup(i, 4, numGroups))
        {
            // The store trails the load by four groups, so writing in place never overwrites input
            // that is still to be read. The extra rounds after the last load let the final groups
            // reach this point.
            const int g = i - 4;
            auto y = _mm256_mul_ps(x[g], _mm256_set1_ps(levels[g / perBlock]));
            if constexpr (withHighpass)
                y = filter.step(y);
            storePair(y, channels[0] + 4 * g, channels[1] + 4 * g);
        }
    }

    stage.finish();
    // Without the highpass the filter was never stepped, so there is nothing to finish.
    if constexpr (withHighpass)
        filter.finish();
}

// Turns the run-time highpass flag into a template argument, so the choice is made once per call
// and not for each group.
template <int voicing>
void runPairInLanes(float* const* channels, int numSlices, const float* gains, const float* levels,
                    const float (*drives)[2], SaturationStage* saturation, BiquadSection* highpass,
                    bool withHighpass) noexcept
{
    if (withHighpass)
        runPairInLanes<voicing, true>(channels, numSlices, gains, levels, drives, saturation,
                                      highpass);
    else
        runPairInLanes<voicing, false>(channels, numSlices, gains, levels, drives, saturation,
                                       highpass);
}
} // namespace

MicPreStage::MicPreStage() noexcept
{
    // Matches highpassOn, which starts out false.
    highpass[0].setPassThrough();
    highpass[1].setPassThrough();
}

void MicPreStage::prepare(float frontRate) noexcept
{
    // The rates go in before setModel and designHighpass, whose filter designs depend on them.
    for (auto& stage : saturation)
        stage.setSampleRate(frontRate);
    highpass[0].sampleRate = frontRate;
    setModel(model);
    designHighpass();
}

void MicPreStage::reset() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        saturation[c].reset();
        highpass[c].clearHistory();
    }
}

void MicPreStage::setModel(int newModel) noexcept
{
    model = std::clamp(newModel, 0, 4);

    auto& left = saturation[0];
    // Model 0 leaves the saturation's settings as they were, since process then skips the
    // saturation altogether.
    if (model > 0)
    {
        const auto& v = voicings[model - 1];
        left.preFilter.setHighpass(v.preHighpassHz);
        left.postFilter.setLowShelf(v.harmonicsShelfHz, v.harmonicsGain);
        if (v.outputHighShelf)
            left.outputFilter.setHighShelf(v.outputShelfHz, v.outputGain);
        else
            left.outputFilter.setLowShelf(v.outputShelfHz, v.outputGain);
        left.setVoicing(v.voicing);
        left.gainBase = v.drive;
        // The two gain factors are not part of a model, so the target is rebuilt from the new
        // drive with their present values.
        left.gainTarget = v.drive * left.gainFactor1 * left.gainFactor2;
        left.setPolynomial(v.c0, v.c1, v.c2, 0.0f, 0.0f, 0.0f);
    }

    // processPairInLanes reads the voicing from the first stage alone, so the second has to carry
    // the same settings.
    saturation[1].copySettings(left);
}

void MicPreStage::setHighpassOn(bool on) noexcept
{
    highpassOn = on;
    designHighpass();
}

void MicPreStage::designHighpass() noexcept
{
    if (highpassOn)
        highpass[0].setHighpass(65.0f, 1.7f);
    else
        highpass[0].setPassThrough();
    sectionpairs::copyToSecond(highpass);
}

void MicPreStage::process(float* const* channels, int numChannels, int numSlices) noexcept
{
    float gains[maxSlices], levels[maxSlices];
    // Stepping here, ahead of the choice of route, moves both glides exactly once per block
    // whichever route runs, and with model 0 too.
    for (int j = 0; j < numSlices; ++j)
    {
        gains[j] = gain.step();
        levels[j] = level.step();
    }

    // The lanes are compiled for AVX2 and would stop a processor without it with an illegal
    // instruction, so useAvx2 must stay in this condition.
    if (model != 0 && numChannels >= 2 && useAvx2 &&
        SaturationStage::canRunAsPair(saturation[0], saturation[1]))
    {
        processPairInLanes(channels, numSlices, gains, levels);
        return;
    }

    constexpr int blockSize = SampleBlock::numSamples;
    for (int j = 0; j < numSlices; ++j)
    {
        // Slice j starts j * 32 samples into each channel, so slice 2 begins at sample 64. The
        // slice array holds two channels, which limits numChannels to 2.
        for (int c = 0; c < numChannels; ++c)
            blockCopyFromArray(slice[c], channels[c] + j * blockSize);
        processBlock(slice, numChannels, gains[j], levels[j]);
        for (int c = 0; c < numChannels; ++c)
            std::copy(slice[c].data, slice[c].data + blockSize, channels[c] + j * blockSize);
    }
}

void MicPreStage::processBlock(SampleBlock* io, int numChannels, float g, float l) noexcept
{
    // The gain comes before the saturation because it decides how hard that nonlinear stage is
    // driven; the level after it only scales the result.
    for (int c = 0; c < numChannels; ++c)
        blockScaleInPlace(io[c].data, g);

    if (model != 0 && numChannels >= 2)
        SaturationStage::processTwo(saturation[0], io[0], saturation[1], io[1], scratch);
    else if (model != 0)
        saturation[0].process(io[0], scratch);

    for (int c = 0; c < numChannels; ++c)
        blockScaleInPlace(io[c].data, l);
    // The first section answers for both, as designHighpass keeps the pair alike.
    if (!highpass[0].isPassThrough())
        sectionpairs::processBlocks(highpass, io, numChannels);
}

void MicPreStage::processPairInLanes(float* const* channels, int numSlices, const float* gains,
                                     const float* levels) noexcept
{
    float drives[maxSlices][2];
    // All drives are stepped before the pass starts, because a single round there can touch groups
    // of two neighbouring blocks and needs the drives of both.
    for (int j = 0; j < numSlices; ++j)
        for (int c = 0; c < 2; ++c)
            drives[j][c] = saturation[c].stepDrive();

    const bool withHighpass = !highpass[0].isPassThrough();
    // The voicing becomes a template argument here; the table above uses only 0 and 1, and other
    // values share the last case.
    switch (saturation[0].voicing)
    {
        case 0:
            runPairInLanes<0>(channels, numSlices, gains, levels, drives, saturation, highpass,
                              withHighpass);
            break;
        case 1:
            runPairInLanes<1>(channels, numSlices, gains, levels, drives, saturation, highpass,
                              withHighpass);
            break;
        default:
            runPairInLanes<2>(channels, numSlices, gains, levels, drives, saturation, highpass,
                              withHighpass);
            break;
    }
}
