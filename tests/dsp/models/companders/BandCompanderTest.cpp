#include "dsp/models/companders/BandCompander.h"
#include "tests/dsp/models/companders/CompanderRig.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

namespace
{
using namespace dsptest;
using P = BandCompander::Param;

/** Processed path only, with the input gain at unity and the make-up at -2 dB. */
ModelRig wetRig()
{
    ModelRig rig(new BandCompander());
    rig.set({{P::dry, 0.0f}, {P::wet, 100.0f}, {P::compression, 100.0f}, {P::level, 0.0f}});
    return rig;
}

/** The wet path's gain when the processed signal adds bandGain times the input: the input is
    added to it, then halved and made up by -2 dB. */
double wetPathDb(double bandGain)
{
    return measures::toDb(0.5 * (bandGain + 1.0) * std::pow(10.0, -0.1));
}

TEST(BandCompander, ParameterTable)
{
    BandCompander model;
    EffectInfo info;
    model.getInfo(info);
    expectInfo(info, {5, 6, false, 0});
    expectParameterRows(info.parameters, {
                                             {"Dry", "%", 0, 100, 0},
                                             {"Vocal Mod", nullptr, 0, 1, 2},
                                             {"Compression", "%", 0, 100, 0},
                                             {"Wet", "%", 0, 100, 0},
                                             {"Level", "dB", -15, 15, 0},
                                         });
    EXPECT_FLOAT_EQ(model.setParameter(P::level, true, 40.0f), 1.0f);
    EXPECT_FLOAT_EQ(model.setParameter(7, false, 1.0f), -1.0f);
}

TEST(BandCompander, SilenceStaysSilentWithTheBandGainAtItsTop)
{
    BandCompander model;
    model.prepare(2, 2, 44100.0f);
    SampleBlock inputs[2], outputs[2];
    for (auto& block : inputs)
        blockFill(block, blockFillZeros);

    for (int block = 0; block < 200; ++block)
    {
        model.process(outputs, inputs);
        for (const auto& out : outputs)
            ASSERT_EQ(blockPeak(out.data), 0.0f);
    }
    for (int band = 0; band < BandChannel::numBands; ++band)
        EXPECT_EQ(model.bandEnvelope(0, band), 0.0f);
}

TEST(BandCompander, DryOnlyPassesTheInput)
{
    ModelRig rig(new BandCompander());
    rig.set({{P::dry, 100.0f}, {P::wet, 0.0f}, {P::level, 0.0f}});
    const auto input = signals::noise(rig.samplesForBlocks(48), 0.5f);
    const auto out = rig.render({input, input});
    const size_t settled = static_cast<size_t>(rig.samplesForBlocks(24));

    for (size_t i = settled; i < input.size(); ++i)
        ASSERT_NEAR(out[0][i], input[i], 1.0e-6f) << i;
}

TEST(BandCompander, StaticCurveRaisesQuietAndHoldsLoudMaterial)
{
    // Quiet material gets the full band gain of 10; loud material drives the envelopes over
    // 0.0909, where the band gain reaches its floor and the processed path adds little.
    auto rig = wetRig();
    EXPECT_NEAR(steadySineGainDb(rig, 1000.0, -70.0), wetPathDb(10.0), 0.3);
    EXPECT_NEAR(steadySineGainDb(rig, 100.0, -70.0), wetPathDb(10.0), 0.3);
    EXPECT_NEAR(steadySineGainDb(rig, 6000.0, -70.0), wetPathDb(10.0), 1.0);

    double previousGain = 1.0e9;
    for (double levelDb : {-60.0, -45.0, -30.0, -15.0, -6.0})
    {
        const double gain = steadySineGainDb(rig, 1000.0, levelDb);
        EXPECT_LT(gain, previousGain - 1.0) << levelDb;
        previousGain = gain;
    }
    EXPECT_NEAR(previousGain, wetPathDb(0.0), 1.5);
}

TEST(BandCompander, CompressionSetsInputAndMakeupGains)
{
    // Quiet material sees the full band gain whatever the input gain, so only the make-up
    // 10^((18 - 20 n) / 20) moves the quiet wet path.
    for (float compression : {0.0f, 50.0f, 100.0f})
    {
        auto rig = wetRig();
        rig.set(P::compression, compression);
        const double makeupDb = 18.0 - 20.0 * compression / 100.0;
        EXPECT_NEAR(
            steadySineGainDb(rig, 1000.0, -70.0),
            measures::toDb(
                0.5 * (10.0 * std::pow(10.0, (24.0 * compression / 100.0 - 24.0) / 20.0) + 1.0)) +
                makeupDb,
            0.3)
            << compression;
    }
}

TEST(BandCompander, VocalModDropsTheLowBandFromTheProcessedPathOnly)
{
    auto rig = wetRig();
    EXPECT_NEAR(steadySineGainDb(rig, 40.0, -60.0), wetPathDb(10.0), 0.3);
    rig.set(P::vocalMod, 1.0f);
    EXPECT_NEAR(steadySineGainDb(rig, 40.0, -60.0), wetPathDb(0.0), 0.3);
    EXPECT_NEAR(steadySineGainDb(rig, 15000.0, -60.0), wetPathDb(20.0), 1.0) << "high and air";

    // The dry path is the same either way.
    ModelRig on(new BandCompander()), off(new BandCompander());
    const auto input = signals::noise(on.samplesForBlocks(48), 0.3f);
    for (auto* r : {&on, &off})
        r->set({{P::dry, 100.0f}, {P::wet, 0.0f}});
    on.set(P::vocalMod, 1.0f);
    EXPECT_LT(largestDifference(settledPart(on.render({input, input}), on),
                                settledPart(off.render({input, input}), off)),
              1.0e-6f);
}

TEST(BandCompander, SplitFiltersStayStableAtLowRates)
{
    // At 8 kHz the air band's 9 kHz corner lies above the Nyquist frequency.
    ModelRig rig(new BandCompander(), 2, 2, 8000.0f);
    rig.set({{P::dry, 0.0f}, {P::wet, 100.0f}});
    const auto out = rig.render(signals::noise(rig.samplesForBlocks(32), 0.5f));
    EXPECT_TRUE(measures::isFiniteAndNormal(out[0]));
    EXPECT_LT(measures::peak(out[0]), 2.0f);
}
} // namespace
