/*
 * Colours the signal either with an embedded tape machine (models 0 to 7) or with a small drive
 * circuit of gain, filters and a clipper (models 8 and 9), then blends in the dry input and
 * applies the level. setUp loads whichever path the model needs. The drive circuit's design
 * depends on the amount as well, so setAmount rebuilds it while one of those models is current.
 */
#include "dsp/models/strip/TapeStage.h"

#include "dsp/core/BlockOps.h"
#include "dsp/models/common/SectionPairs.h"

#include <algorithm>
#include <cmath>

namespace
{
using Reel = ReelMachineDSP::Param;

struct ReelSetting
{
    float speed, bias, wowFlutter;
};

// "Wow/Flutter" is the reel's row's normalised position, so 0.1 and 0.15 are audible depths.
constexpr ReelSetting reelSettings[8] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0},    {0, 1, 0},
                                         {1, 1, 0}, {2, 1, 0}, {0, 0, 0.1f}, {1, 0, 0.15f}};

float dbToGain(float dB) noexcept
{
    return std::pow(10.0f, dB / 20.0f);
}
} // namespace

TapeStage::TapeStage()
{
    reel.setParameter(Reel::recLevel, false, 0.0f);
    reel.setParameter(Reel::playBackLevel, false, 0.0f);
    reel.setParameter(Reel::noiseLevel, false, 0.0f);
    reel.setParameter(Reel::meterMode, false, 0.0f);
    reel.setParameter(Reel::meterCalibration, false, 0.0f);
    reel.setParameter(Reel::meterFullScale, false, 3.0f);
    reel.setParameter(Reel::oversampling, false, 0.0f);
    reel.setParameterNormalised(Reel::blend, false, 1.0f);
    reel.setMetering(false); // the strip shows no tape meters
    clipper.setShape(Clipper::quadraticKnee, 1.0f, -1.0f, 0.75f, -0.75f);
}

void TapeStage::prepare(int numChannels, float frontRate)
{
    reel.prepare(numChannels, numChannels, frontRate);
    for (int c = 0; c < 2; ++c)
    {
        shelfA[c].sampleRate = shelfB[c].sampleRate = frontRate;
        highpass[c].sampleRate = frontRate;
    }
    // Only the first channel is designed; the copy below gives the second the same filter.
    highpass[0].setHighpass(35.0f);
    sectionpairs::copyToSecond(highpass);
    // Comes after the new rate is stored, since the drive models' shelves are designed against it.
    setUp();
}

void TapeStage::reset() noexcept
{
    reel.reset();
    for (int c = 0; c < 2; ++c)
    {
        shelfA[c].clearHistory();
        shelfB[c].clearHistory();
        highpass[c].clearHistory();
    }
}

void TapeStage::setModel(int newModel) noexcept
{
    // The clamp also protects the table lookup in setUp, which has entries for 0 to 7 only.
    model = std::clamp(newModel, 0, 9);
    setUp();
}

void TapeStage::setAmount(float dB) noexcept
{
    amountDb = dB;
    if (model >= 8)
        setUpDriveCircuit();
    else
    {
        // The two levels are opposite, so they cancel in dB: an amount of 6 records at +3 and
        // plays back at -3.
        reel.setParameter(Reel::recLevel, false, amountDb - 3.0f);
        reel.setParameter(Reel::playBackLevel, false, 3.0f - amountDb);
    }
}

void TapeStage::setBlend(float normalised) noexcept
{
    blend = normalised;
    reel.setParameterNormalised(Reel::blend, false, normalised);
}

void TapeStage::setUp() noexcept
{
    if (model >= 8)
    {
        setUpDriveCircuit();
        return;
    }

    const auto& s = reelSettings[model];
    reel.setParameter(Reel::tapeSpeed, false, s.speed);
    reel.setParameter(Reel::bias, false, s.bias);
    reel.setParameterNormalised(Reel::wowFlutter, false, s.wowFlutter);
}

void TapeStage::setUpDriveCircuit() noexcept
{
    const float a = amountDb;
    // The amount reaches 24 dB, so d reaches 1.6; model 8's curve would close at d = 1/0.65 and
    // invert beyond it, hence its d stops at 1.
    const float d = a > 0.0f ? a / 15.0f : 0.0f;

    if (model == 8)
    {
        const float dc = std::min(d, 1.0f);
        drive = dbToGain(8.0f * dc + a);
        // More amount lowers the clipping curve while the drive rises: at 15 dB the drive is 23 dB
        // and e is 0.35, shrinking 0.9 to 0.315. The unequal 0.6 and 0.45 make the curve
        // asymmetric.
        const float e = 1.0f - 0.65f * dc;
        clipper.setShape(Clipper::quadraticKnee, 0.9f * e, -0.9f * e, 0.6f * e, -0.45f * e);
        shelfA[0].setShelfPair(500.0f, dbToGain(-10.0f * dc), 3000.0f, dbToGain(-6.0f * dc));
        shelfB[0].setShelfPair(500.0f, dbToGain(5.0f * dc), 7000.0f, dbToGain(-4.0f * dc));
    }
    else
    {
        drive = dbToGain(a);
        // Needs no limit on d: at 24 dB c is still 0.2, and it would reach zero only at 30 dB.
        const float c = 1.0f - 0.5f * d;
        clipper.setShape(Clipper::quadraticKnee, 0.7f * c, -0.7f * c, 0.6f * c, -0.6f * c);
        shelfA[0].setLowShelf(3.0f, 400.0f, 1.42f, 1.42f);
        shelfB[0].setLowShelf(-4.0f, 400.0f, 1.42f, 1.42f);
    }

    sectionpairs::copyToSecond(shelfA);
    sectionpairs::copyToSecond(shelfB);
}

void TapeStage::runDriveCircuit(SampleBlock& out, const SampleBlock& in, int c) noexcept
{
    // The order shapes the sound: shelfA sets what the clipper receives, the highpass removes the
    // offset an asymmetric curve adds, and shelfB corrects the tone afterwards.
    blockScale(out.data, in.data, drive);
    shelfA[c].processBlock(out.data);
    clipper.process(out.data, SampleBlock::numSamples);
    highpass[c].processBlock(out.data);
    shelfB[c].processBlock(out.data);
}

// out must not be in: the wet signal is written first, and the blend at the end still reads the
// dry signal from in.
void TapeStage::process(SampleBlock* out, SampleBlock* in, int numChannels) noexcept
{
    if (model >= 8)
        for (int c = 0; c < numChannels; ++c)
            runDriveCircuit(out[c], in[c], c);
    else
        reel.process(out, in);

    // One step per block, shared by the channels, so their gains stay equal.
    const float g = level.step();
    for (int c = 0; c < numChannels; ++c)
        blockLerpScaledInPlace(out[c].data, in[c].data, 1.0f - blend, g);
}
