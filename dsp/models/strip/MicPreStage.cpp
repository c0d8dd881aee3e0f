#include "dsp/models/strip/MicPreStage.h"

#include "dsp/core/BlockOps.h"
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

constexpr Voicing voicings[4] = {
    {12.0f, 80.0f, 1.0715193f, true, 4000.0f, 0.91201085f, 0, 0.5f, 0.25f, 0.1f, 0.05f},
    {12.0f, 1000.0f, 0.96605086f, true, 12000.0f, 0.8128305f, 1, 1.0f, 0.25f, 0.1f, 0.05f},
    {12.0f, 90.0f, 1.1481537f, true, 5000.0f, 1.1350108f, 0, 0.6f, 0.2f, 0.05f, 0.1f},
    {40.0f, 50.0f, 1.678804f, false, 48.0f, 1.5848932f, 0, 0.3f, 0.2f, 0.05f, 0.1f},
};
} // namespace

MicPreStage::MicPreStage() noexcept
{
    highpass[0].setPassThrough();
    highpass[1].setPassThrough();
}

void MicPreStage::prepare(float frontRate) noexcept
{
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
        left.gainTarget = v.drive * left.gainFactor1 * left.gainFactor2;
        left.setPolynomial(v.c0, v.c1, v.c2, 0.0f, 0.0f, 0.0f);
    }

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

void MicPreStage::process(SampleBlock* io, SampleBlock* scratch, int numChannels) noexcept
{
    const float g = gain.step();
    const float l = level.step();

    for (int c = 0; c < numChannels; ++c)
        blockScaleInPlace(io[c].data, g);

    if (model != 0 && numChannels >= 2)
        SaturationStage::processTwo(saturation[0], io[0], saturation[1], io[1], scratch);
    else if (model != 0)
        saturation[0].process(io[0], scratch);

    for (int c = 0; c < numChannels; ++c)
        blockScaleInPlace(io[c].data, l);
    if (!highpass[0].isPassThrough())
        sectionpairs::processBlocks(highpass, io, numChannels);
}
