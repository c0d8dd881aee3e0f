/*
 * Adds harmonics to a 32-sample block through a side path: the pre-filtered signal is scaled by a
 * gliding drive, shaped, lowpassed and post-filtered, then added back to the main signal ahead of
 * the output filter. The voicing picks the clipper shape, the lowpass and the order of the shaping
 * steps. Two stages can run together, in AVX2 lanes when their settings allow it, otherwise
 * through paired filter calls. Filter histories, the gliding gain and the level carry over from
 * block to block, and the finished side signal stays in scratch for the level measurement.
 */
#include "dsp/dynamics/SaturationStage.h"

#include "dsp/core/BlockOps.h"
#include "dsp/core/CpuFeatures.h"
#include "dsp/dynamics/SaturationPairLanes.h"
#include "dsp/interpolators/ControlGlide.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
struct Voicing
{
    float upperKneeStart, lowerKneeStart;
    float upperCeiling, lowerCeiling;
    float w;        // lowpass corner, rad/s
    float wSquared; // w^2 as stored
    float damping;
};

// The corners are 2 pi times 5500 Hz (rows 0 and 1) and 8000 Hz (row 2). Row 1 is the asymmetric
// one, with ceilings of 16 upwards and 12 downwards.
constexpr Voicing voicings[] = {
    {0.7f, -0.7f, 1.3f, -1.3f, 34557.52f, 1194222208.0f, 1.42f},
    {0.0f, 0.0f, 16.0f, -12.0f, 34557.52f, 1194222208.0f, 1.42f},
    {1.5f, -1.5f, 1.7f, -1.7f, 50265.48f, 2526618880.0f, 1.7f},
};

constexpr float levelFloor = 1.0e-7f;
constexpr float levelDecay = 0.02f;

/** Asked once, when the library is loaded, so that the audio thread only reads it. */
const bool useAvx2 = cpufeatures::hasAvx2();

/** 0, 1, or 2 for any other voicing. */
int voicingIndex(int voicing) noexcept
{
    return voicing == 0 || voicing == 1 ? voicing : 2;
}

const Voicing& voicingRow(int voicing) noexcept
{
    return voicings[voicingIndex(voicing)];
}

/** SaturationStage::processTwo in the lanes of AVX2 vectors, the drives stepped. */
template <int voicing>
__attribute__((target("avx2"))) void processPairInLanes(SaturationStage& first, float firstDrive,
                                                        float* firstIo, float* firstSide,
                                                        SaturationStage& second, float secondDrive,
                                                        float* secondIo, float* secondSide) noexcept
{
    using namespace sectionPairLanes;
    using saturationPairLanes::stepHasGroup;
    using Pair = saturationPairLanes::SaturationPair<voicing>;
    constexpr int numGroups = Pair::groupsPerBlock;
    Pair pair(first, second);
    const auto drive = pairOf(firstDrive, secondDrive);
    __m256 x[numGroups], side[numGroups];

    // Eight groups and four steps take 11 rounds. In round 3, step 0 loads group 3 while steps 1,
    // 2 and 3 work on groups 2, 1 and 0; in round 10 only step 3 is left, on group 7.
    for (int i = 0; i < numGroups + Pair::numSteps - 1; ++i)
    {
        if (stepHasGroup(i, 0, numGroups))
        {
            x[i] = loadPair(firstIo + 4 * i, secondIo + 4 * i);
            pair.template step<0>(x, side, i, drive);
        }
        if (stepHasGroup(i, 1, numGroups))
            pair.template step<1>(x, side, i - 1, drive);
        if (stepHasGroup(i, 2, numGroups))
            pair.template step<2>(x, side, i - 2, drive);
        if (stepHasGroup(i, 3, numGroups))
        {
            // A group is written back three rounds after it was loaded, so storing over the input
            // cannot disturb samples still to be read.
            const int g = i - 3;
            pair.template step<3>(x, side, g, drive);
            storePair(x[g], firstIo + 4 * g, secondIo + 4 * g);
            storePair(side[g], firstSide + 4 * g, secondSide + 4 * g);
        }
    }
    // The pair works on its own filter state; without this the next block would start from the
    // stages' old histories.
    pair.finish();
}

/** t^2 (c[0] + c[1] t + ... + c[order] t^order) over the block, in place. */
void applyPolynomial(float* t, const float* c, int order) noexcept
{
    for (int i = 0; i < SampleBlock::numSamples; ++i)
    {
        const float x = t[i];
        // With order 2, c = {0.2, 0.1, 0} and t = 0.5, sum goes 0, 0.1, 0.25 and the result is
        // 0.25 x 0.25 = 0.0625. Keep this order of operations, as the lane version repeats it to
        // give equal results.
        float sum = c[order];

        for (int k = order - 1; k >= 0; --k)
            sum = sum * x + c[k];

        t[i] = x * x * sum;
    }
}
} // namespace

void SaturationStage::init() noexcept
{
    setVoicing(1);
    // Current and target gain start equal, so the first block has no glide to make.
    gainCurrent = gainTarget = gainBase = gainFactor1 = gainFactor2 = drive = 1.0f;
    level = 0.0f;
    setPolynomial(0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    postFilter.setPassThrough();
    preFilter.setPassThrough();
    outputFilter.setPassThrough();
    reset();
}

void SaturationStage::setVoicing(int newVoicing) noexcept
{
    // Kept as given, not mapped to 0, 1 or 2: the switch in driveSide() sends other values to its
    // default case, which matches row 2.
    voicing = newVoicing;
    const Voicing& row = voicingRow(newVoicing);
    clipper.setShape(Clipper::quadraticKnee, row.upperCeiling, row.lowerCeiling, row.upperKneeStart,
                     row.lowerKneeStart);

    // w^2 / (s^2 + k w s + w^2) by the bilinear transform, K = 2 fs, no prewarping.
    const double k2 = 2.0 * (double)lowpass.sampleRate;
    const double kk = k2 * k2;
    const double w = row.w;
    // The table's value differs slightly from w * w computed in double, so replacing it would
    // change the coefficients.
    const double ww = row.wSquared;
    const double kdw = k2 * (double)row.damping * w;
    const double d = kk + ww + kdw;
    // At 44100 Hz row 1 gives b0 = 0.0898, a1 = 0.990 and a2 = -0.349. The gain at DC is 4 b0 / (1
    // - a1 - a2) = 1.
    lowpass.b0 = (float)(ww / d);
    lowpass.b1 = 2.0f * lowpass.b0;
    lowpass.b2 = lowpass.b0;
    // Both feedback coefficients already carry the minus sign, so the filter adds their products.
    lowpass.a1 = (float)(-2.0 * (ww - kk) / d);
    lowpass.a2 = (float)((kdw - kk - ww) / d);
}

void SaturationStage::setPolynomial(float c0, float c1, float c2, float c3, float c4,
                                    float c5) noexcept
{
    poly[0] = c0;
    poly[1] = c1;
    poly[2] = c2;
    poly[3] = c3;
    poly[4] = c4;
    poly[5] = c5;
}

void SaturationStage::copySettings(const SaturationStage& other) noexcept
{
    sampleRate = other.sampleRate;
    clipper = other.clipper;
    postFilter.copyDesignFrom(other.postFilter);
    preFilter.copyDesignFrom(other.preFilter);
    outputFilter.copyDesignFrom(other.outputFilter);
    lowpass.copyDesignFrom(other.lowpass);
    voicing = other.voicing;
    std::copy(std::begin(other.poly), std::end(other.poly), std::begin(poly));
    drive = other.drive;
    // The other stage's target becomes this stage's base, and this stage's own two factors apply
    // on top: a target of 2 with factors 0.5 and 3 gives 3. gainCurrent is not copied, so the
    // drive glides to the new target.
    gainBase = other.gainTarget;
    gainTarget = other.gainTarget * gainFactor1 * gainFactor2;
}

void SaturationStage::setSampleRate(float rate) noexcept
{
    sampleRate = rate;
    postFilter.sampleRate = preFilter.sampleRate = outputFilter.sampleRate = rate;
    lowpass.sampleRate = rate;
    // Must follow the new lowpass rate, which the lowpass design reads; the other three filters
    // are not redesigned here.
    setVoicing(voicing);
}

// Leaves the gain glide and all settings as they are.
void SaturationStage::reset() noexcept
{
    postFilter.clearHistory();
    preFilter.clearHistory();
    outputFilter.clearHistory();
    lowpass.clearHistory();
    level = 0.0f;
}

void SaturationStage::process(SampleBlock& io, SampleBlock scratch[2]) noexcept
{
    float* x = io.data;
    float* t = scratch[0].data;

    preFilter.processBlock(x);
    shapeSide(x, t);
    postFilter.processBlock(t);
    blockAddInPlace(x, t);
    outputFilter.processBlock(x);
}

void SaturationStage::processTwo(SaturationStage& first, SampleBlock& firstIo,
                                 SaturationStage& second, SampleBlock& secondIo,
                                 SampleBlock scratch[2]) noexcept
{
    float* x[2] = {firstIo.data, secondIo.data};
    float* t[2] = {scratch[0].data, scratch[1].data};

    if (useAvx2 && canRunAsPair(first, second))
    {
        // The lanes take the drives as arguments and never step them. The path below steps them
        // inside driveSide(), so each stage's glide advances once per block on either path.
        const float firstDrive = first.stepDrive();
        const float secondDrive = second.stepDrive();
        switch (voicingIndex(first.voicing))
        {
            case 0:
                processPairInLanes<0>(first, firstDrive, x[0], t[0], second, secondDrive, x[1],
                                      t[1]);
                return;
            case 1:
                processPairInLanes<1>(first, firstDrive, x[0], t[0], second, secondDrive, x[1],
                                      t[1]);
                return;
            default:
                processPairInLanes<2>(first, firstDrive, x[0], t[0], second, secondDrive, x[1],
                                      t[1]);
                return;
        }
    }

    FirstOrderSection::processTwoBlocksTo(first.preFilter, x[0], x[0], second.preFilter, x[1],
                                          x[1]);
    // The returned pointer is either t or x, depending on the voicing, so the lowpass must read
    // from it and not assume t.
    const float* firstSide = first.driveSide(x[0], t[0]);
    const float* secondSide = second.driveSide(x[1], t[1]);
    BiquadSection::processTwoBlocksTo(first.lowpass, t[0], firstSide, second.lowpass, t[1],
                                      secondSide);
    first.finishSide(t[0]);
    second.finishSide(t[1]);
    FirstOrderSection::processTwoBlocksTo(first.postFilter, t[0], t[0], second.postFilter, t[1],
                                          t[1]);
    blockAddInPlace(x[0], t[0]);
    blockAddInPlace(x[1], t[1]);
    FirstOrderSection::processTwoBlocksTo(first.outputFilter, x[0], x[0], second.outputFilter, x[1],
                                          x[1]);
}

void SaturationStage::shapeSide(float* x, float* t) noexcept
{
    lowpass.processBlockTo(t, driveSide(x, t));
    finishSide(t);
}

// The lanes run every filter and the quadratic knee unconditionally, and one voicing is compiled
// in for both halves. A pass-through filter, another clipper type or differing voicings therefore
// rule them out; voicings 2 and 7 still match, as both map to 2.
bool SaturationStage::canRunAsPair(const SaturationStage& first,
                                   const SaturationStage& second) noexcept
{
    const auto filtersWork = [](const SaturationStage& stage)
    {
        return !stage.preFilter.isPassThrough() && !stage.postFilter.isPassThrough() &&
               !stage.outputFilter.isPassThrough();
    };
    return voicingIndex(first.voicing) == voicingIndex(second.voicing) &&
           first.clipper.type == Clipper::quadraticKnee &&
           second.clipper.type == Clipper::quadraticKnee && filtersWork(first) &&
           filtersWork(second);
}

// Advances the glide as a side effect, so call it exactly once per stage and block.
float SaturationStage::stepDrive() noexcept
{
    gainCurrent = glideControl(gainCurrent, gainTarget);
    return gainCurrent * drive;
}

const float* SaturationStage::driveSide(float* x, float* t) noexcept
{
    const float g = stepDrive();

    switch (voicing)
    {
        case 1:
            blockScale(t, x, g);
            return t;

        case 0:
            blockScale(t, x, g);
            clipper.process(t, SampleBlock::numSamples);
            return t;

        default:
            // Here the main signal itself is driven and clipped, so the output carries the clipped
            // signal plus the side; the other voicings leave x undriven.
            blockScaleInPlace(x, g);
            clipper.process(x, SampleBlock::numSamples);
            return x;
    }
}

void SaturationStage::finishSide(float* t) const noexcept
{
    // Voicing 1 is clipped only here, after the lowpass; the others were clipped before it and get
    // the polynomial, of which voicing 0 uses just the first three coefficients.
    if (voicing == 1)
        clipper.processQuadratic(t, SampleBlock::numSamples);
    else
        applyPolynomial(t, poly, voicing == 0 ? 2 : 5);
}

void SaturationStage::processAndMeasure(SampleBlock& io, SampleBlock scratch[2]) noexcept
{
    process(io, scratch);
    // scratch[0] still holds the post-filtered side signal, so the level follows the added
    // harmonics and not the output.
    level = measuredLevel(level, blockPeak(scratch[0].data), sampleRate);
}

void SaturationStage::decayLevel() noexcept
{
    level = decayedLevel(level);
}

float SaturationStage::measuredLevel(float level, float peak, float rate) noexcept
{
    // The level accumulates: a steady peak p settles at 0.5 p x fall / (1 - fall), which is 99.5 p
    // up to 48000 Hz and about 227 p above. The slower fall makes up for blocks being shorter at
    // higher rates.
    const float fall = rate <= 48000.0f ? 0.995f : 0.9978f;
    const float next = (peak * 0.5f + level) * fall;
    return next < levelFloor ? 0.0f : next;
}

float SaturationStage::decayedLevel(float level) noexcept
{
    // Each call keeps 98 percent, so a level of 1 takes about 800 calls to drop below the floor
    // and become exactly 0.
    const float next = level - levelDecay * level;
    return next < levelFloor ? 0.0f : next;
}
