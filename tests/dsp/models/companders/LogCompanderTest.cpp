/*
 * Tests the log compander's level behaviour against figures worked out from its curve, then its
 * metering and its inactive state. The curve tests take steady sine gains from a rig that passes
 * the processed path alone, and each measurement resets the rig first, so its readings do not
 * influence one another. The inactive test drives the model block by block instead, because it has
 * to see what happens to the output blocks themselves.
 */
#include "dsp/models/companders/LogCompander.h"
#include "tests/dsp/models/companders/CompanderRig.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <complex>

namespace
{
using namespace dsptest;
using P = LogCompander::Param;

// The default of 50 is the neutral point of Compression: the input gain 32 * 0.5 - 16 and the
// output gain 9 - 18 * 0.5 are both 0 dB, so neither enters the expected figures.
ModelRig wetRig(float compression = 50.0f)
{
    ModelRig rig(new LogCompander());
    rig.set({{P::dry, 0.0f}, {P::wet, 100.0f}, {P::compression, compression}, {P::level, 0.0f}});
    return rig;
}

/** Fills both blocks with value. */
void fill(SampleBlock* blocks, float value)
{
    for (int c = 0; c < 2; ++c)
        std::fill(std::begin(blocks[c].data), std::end(blocks[c].data), value);
}

TEST(LogCompander, ParameterTable)
{
    LogCompander model;
    EffectInfo info;
    model.getInfo(info);
    expectInfo(info, {4, 6, false, 0});
    expectParameterRows(info.parameters, {
                                             {"Dry", "%", 0, 100, 0},
                                             {"Wet", "%", 0, 100, 0},
                                             {"Compression", "%", 0, 100, 0},
                                             {"Level", "dB", -15, 15, 0},
                                         });
}

TEST(LogCompander, OutputLevelMovesHalfAsFarAsTheInput)
{
    struct Case
    {
        double fromDb, toDb;
    };
    // Below about -30 dBFS the detector rests on its floor and the gain stays at its top.
    for (const auto& c : {Case{-25.0, -5.0}, Case{-20.0, 0.0}, Case{-15.0, -5.0}})
    {
        auto rig = wetRig();
        // Adding the input level turns the measured gain into an output level. From -25 to -5 dB
        // the input rises by 20 dB and the output should rise by 10.
        const double quiet = steadySineGainDb(rig, 1000.0, c.fromDb) + c.fromDb;
        const double loud = steadySineGainDb(rig, 1000.0, c.toDb) + c.toDb;
        EXPECT_NEAR(loud - quiet, 0.5 * (c.toDb - c.fromDb), 0.5) << c.fromDb << " to " << c.toDb;
    }
}

TEST(LogCompander, CompressionMovesTheCurveByHalfItsInputGainPlusItsOutputGain)
{
    // Input gain 32 n - 16 dB counts half on the 2:1 curve, output gain 9 - 18 n dB in full.
    auto reference = wetRig(50.0f);
    const double middle = steadySineGainDb(reference, 1000.0, -5.0);
    for (float compression : {0.0f, 100.0f})
    {
        auto rig = wetRig(compression);
        const double n = compression / 100.0;
        // At Compression 0 this expects 0.5 * -16 + 9 = +1 dB against the middle setting, at 100
        // it expects 0.5 * 16 - 9 = -1 dB.
        EXPECT_NEAR(steadySineGainDb(rig, 1000.0, -5.0) - middle,
                    0.5 * (32.0 * n - 16.0) + (9.0 - 18.0 * n), 0.3)
            << compression;
    }
}

TEST(LogCompander, QuietInputSeesTheRestingGain)
{
    LogCompander model;
    // The two resting values belong together: 12.182494 is e^2.5, the exponential of minus half
    // the envelope of -5. They hold on a new model, before prepare.
    EXPECT_FLOAT_EQ(model.channel(0).gain, 12.182494f);
    EXPECT_FLOAT_EQ(model.channel(0).envelope, -5.0f);

    // Below the detector's floor: the pre-emphasis at 1 kHz, x 4, e^2.5, x 0.08.
    const std::complex<double> s(0.0, 2.0 * M_PI * 1000.0);
    // The first factor rises from 0.25 at low frequencies towards 1, the second is a low-pass near
    // 20 kHz. At 1 kHz they give about 0.588, so the whole chain expects 0.588 * 4 * 12.18 * 0.08,
    // about 2.29 or 7.2 dB.
    const double emphasis =
        std::abs((0.42 * s + 1000.0) / (0.42 * s + 4000.0) * 125660.0 / (s + 125660.0));
    auto rig = wetRig();
    EXPECT_NEAR(steadySineGainDb(rig, 1000.0, -110.0),
                measures::toDb(emphasis * 4.0 * 12.182494 * 0.08), 0.2);
}

TEST(LogCompander, MeteringOffLeavesTheMeterAndNotTheSound)
{
    auto metered = wetRig();
    auto unmetered = wetRig();
    // The rig hands out its model as the general type; the cast is valid because wetRig always
    // builds a LogCompander.
    static_cast<LogCompander&>(unmetered.model()).setMetering(false);

    const auto tone = signals::sine(8192, 1000.0, 44100.0, 0.5f);
    EXPECT_EQ(metered.render(tone), unmetered.render(tone));
    EXPECT_GT(metered.facade().getMeter(0), -40.0f);
    // This is the reading of a meter that has never been fed, the same as before the first block
    // in the next test.
    EXPECT_EQ(unmetered.facade().getMeter(0), -10000.0f);
}

TEST(LogCompander, InactiveLeavesTheOutputsAndLetsTheMeterFall)
{
    LogCompander model;
    model.prepare(2, 2, 44100.0f);
    model.setParameter(P::wet, false, 100.0f);
    SampleBlock inputs[2], outputs[2];

    EXPECT_EQ(model.getMeter(0), -10000.0f);
    const auto tone = signals::sine(32 * 1000, 1000.0, 44100.0, 0.5f);
    for (int block = 0; block < 1000; ++block)
    {
        for (auto& in : inputs)
            blockCopyFromArray(in, tone.data() + 32 * block);
        model.process(outputs, inputs);
    }
    float previous = model.getMeter(0);
    EXPECT_GT(previous, -40.0f);
    // Index 3 must give the same reading as index 0.
    EXPECT_EQ(model.getMeter(3), previous);

    model.setActive(0);
    for (int block = 0; block < 1000; ++block)
    {
        // The marker 7 lies far outside the tone's 0.5 and is written again before each block, so
        // any write to the outputs shows, even a copy of the input. The inputs still hold the last
        // tone block, so the meter has to fall without silence at the input.
        fill(outputs, 7.0f);
        model.process(outputs, inputs);
        for (const auto& out : outputs)
            for (float x : out.data)
                ASSERT_EQ(x, 7.0f);
    }
    EXPECT_LT(model.getMeter(0), previous - 3.0f);
}
} // namespace
