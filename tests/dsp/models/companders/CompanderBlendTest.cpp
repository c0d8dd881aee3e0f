/*
 * Tests the effect that runs one of two companders, the band compander at Model 0 and the log
 * compander at Model 1, mostly by comparing one render with another. The mapping tests render a
 * bare compander at the settings the blend should arrive at; other tests compare two blend rigs
 * that differ in one respect. Both sides get the same noise sequence for the same length and
 * amplitude, which the tight tolerances rely on. The closing tests pass the blend to checks shared
 * with other models, covering in-place use, allocation, threads and mono input.
 */
#include "dsp/models/companders/CompanderBlend.h"
#include "tests/dsp/models/companders/CompanderRig.h"
#include "tests/dsp/models/compressors/CompressorChecks.h"
#include "tests/dsp/support/MonoToStereo.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

namespace
{
using namespace dsptest;
using P = CompanderBlend::Param;
using PD = ParameterDescriptor;

// Takes the table of the compander that is being set, because row orders differ: Vocal Mod is row
// 1 in the band compander and row 3 in the blend.
float valueOf(const ParameterDescriptor* table, int row, float normalised)
{
    return PD::normalisedToValue(table[row], normalised);
}

TEST(CompanderBlend, ParameterTable)
{
    expectParameterRows(CompanderBlend::type, {
                                                  {"Model", nullptr, 0, 1, 2},
                                                  {"Dry", "%", 0, 100, 0},
                                                  {"Wet", "%", 0, 100, 0},
                                                  {"Vocal Mod", nullptr, 0, 1, 2},
                                                  {"Compression", "%", 0, 100, 0},
                                                  {"Level", "dB", -15, 15, 0},
                                              });
    ModelRig rig(CompanderBlend::type);
    expectInfo(rig.info(), {6, 6, false, 0});
}

TEST(CompanderBlend, MapsItsControlsOntoTheSelectedCompander)
{
    struct Case
    {
        // 0 selects the band compander, 1 the log compander; the other fields are in the units of
        // the blend's rows.
        int model;
        float dry, wet, compression, vocalMod;
    };
    const auto input = signals::noise(44100, 0.3f);
    for (const auto& c : {Case{0, 0, 100, 0, 0}, Case{0, 0, 100, 100, 0}, Case{0, 50, 50, 50, 1},
                          Case{0, 100, 0, 30, 0}, Case{1, 0, 100, 0, 0}, Case{1, 50, 50, 100, 0},
                          Case{1, 100, 0, 50, 0}})
    {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " dry " << c.dry << " wet "
                                        << c.wet << " compression " << c.compression);
        ModelRig blend(CompanderBlend::type);
        blend.set({{P::model, (float)c.model},
                   {P::dry, c.dry},
                   {P::wet, c.wet},
                   {P::compression, c.compression},
                   {P::vocalMod, c.vocalMod}});

        // The mapping is defined on normalised values, so the percentages are brought to 0..1
        // before they are squared.
        const float nd = c.dry / 100.0f, nw = c.wet / 100.0f, nc = c.compression / 100.0f;
        std::unique_ptr<ModelRig> direct;
        if (c.model == 0)
        {
            const auto* table = BandCompander::parameterTable;
            direct = std::make_unique<ModelRig>(new BandCompander());
            // Dry and Wet follow a square law, and Compression also scales the wet amount from 0.3
            // to 0.9. With all three at 50, dry is 0.5 * 0.5 = 0.25 and wet is (0.6 * 0.5 + 0.3) *
            // 0.25 = 0.15.
            direct->set(
                {{BandCompander::dry, valueOf(table, BandCompander::dry, nd * nd)},
                 {BandCompander::wet,
                  valueOf(table, BandCompander::wet, (0.6f * nc + 0.3f) * nw * nw)},
                 {BandCompander::compression, valueOf(table, BandCompander::compression, nc)},
                 {BandCompander::vocalMod, c.vocalMod}});
        }
        else
        {
            const auto* table = LogCompander::parameterTable;
            direct = std::make_unique<ModelRig>(new LogCompander());
            // Compression is left at its default here although the log cases set the blend's row
            // to 0, 100 and 50, so these cases match only if that row does not change the log
            // compander's sound.
            direct->set({{LogCompander::dry, valueOf(table, LogCompander::dry, nd * nd)},
                         {LogCompander::wet, valueOf(table, LogCompander::wet, nw * nw)}});
        }

        // The renders are compared from the first sample, with no settling time skipped, so both
        // rigs must also start from the same state and move to their settings alike.
        EXPECT_LT(largestDifference(blend.render({input, input}), direct->render({input, input})),
                  1.0e-6f);
    }
}

TEST(CompanderBlend, WetAtFullGoesFromThirtyToNinetyPercentWithCompression)
{
    // Dry 0: the band compander's wet amount is the whole output level.
    const auto wetOnlyRms = [](float compression, float wet)
    {
        ModelRig rig(CompanderBlend::type);
        rig.set({{P::dry, 0.0f}, {P::wet, wet}, {P::compression, compression}});
        const auto out = rig.render(signals::noise(rig.samplesForBlocks(88), 0.3f));
        // Counts only from block 44 of 88, so the start-up of the envelopes and gains stays out of
        // the level.
        return measures::rms(out[0], static_cast<size_t>(rig.samplesForBlocks(44)));
    };
    // The wet factor 0.6 n + 0.3 gives 0.3 at Compression 0 and 0.9 at 100, hence the 30 and 90
    // percent set directly on the band compander.
    for (const auto& [compression, expectedWet] :
         {std::pair{0.0f, 30.0f}, std::pair{100.0f, 90.0f}})
    {
        ModelRig band(new BandCompander());
        band.set({{BandCompander::dry, 0.0f},
                  {BandCompander::wet, expectedWet},
                  {BandCompander::compression, compression}});
        const auto out = band.render(signals::noise(band.samplesForBlocks(88), 0.3f));
        EXPECT_NEAR(wetOnlyRms(compression, 100.0f),
                    measures::rms(out[0], static_cast<size_t>(band.samplesForBlocks(44))), 1.0e-6)
            << compression;
    }
}

TEST(CompanderBlend, SettingTheCurrentModelResetsNothing)
{
    const auto input = signals::noise(8192, 0.4f);
    ModelRig straight(CompanderBlend::type), interrupted(CompanderBlend::type);
    for (auto* rig : {&straight, &interrupted})
        rig->set({{P::model, 1.0f}, {P::wet, 100.0f}});
    const auto whole = straight.render({input, input});

    // The cut at 4096 falls on a whole number of 32-sample blocks, so splitting the render does
    // not by itself shift the block boundaries.
    const signals::Signal first(input.begin(), input.begin() + 4096),
        second(input.begin() + 4096, input.end());
    const auto head = interrupted.render({first, first});
    // Writes the value the row already has. The second half continues from the envelopes the first
    // half left, so clearing any of that state here would break the exact match with the
    // uninterrupted render.
    interrupted.set(P::model, 1.0f);
    const auto tail = interrupted.render({second, second});

    for (size_t i = 0; i < 4096; ++i)
    {
        ASSERT_EQ(head[0][i], whole[0][i]);
        ASSERT_EQ(tail[0][i], whole[0][4096 + i]);
    }
}

TEST(CompanderBlend, InactiveCopiesTheInputAndTheMeterFalls)
{
    CompanderBlend model;
    model.prepare(2, 2, 44100.0f);
    model.setParameter(P::model, false, 1.0f);
    model.setParameter(P::wet, false, 100.0f);
    SampleBlock inputs[2], outputs[2];
    const auto tone = signals::sine(32 * 2000, 440.0, 44100.0, 0.5f);

    const auto run = [&](int block)
    {
        blockCopyFromArray(inputs[0], tone.data() + 32 * block);
        // The right input plays the tone's blocks in reverse order, from 1999 down, so that the
        // two channels carry different material and a swapped or duplicated channel is noticed.
        blockCopyFromArray(inputs[1], tone.data() + 32 * (1999 - block));
        model.process(outputs, inputs);
    };
    for (int block = 0; block < 1000; ++block)
        run(block);
    const float loud = model.getMeter(0);
    EXPECT_GT(loud, -40.0f);

    model.setActive(0);
    // Processing goes on while inactive: 1000 blocks of 32 samples, about 0.73 s at 44.1 kHz, in
    // which the meter has to drop by more than 3. The copy must be exact from the first of these
    // blocks, which leaves no room for a fade.
    for (int block = 1000; block < 2000; ++block)
    {
        run(block);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 32; ++i)
                ASSERT_EQ(outputs[c].data[i], inputs[c].data[i]);
    }
    EXPECT_LT(model.getMeter(2), loud - 3.0f);
}

TEST(CompanderBlend, LevelScalesTheOutput)
{
    const auto input = signals::noise(44100, 0.3f);
    for (float model : {0.0f, 1.0f})
    {
        ModelRig plain(CompanderBlend::type), raised(CompanderBlend::type);
        for (auto* rig : {&plain, &raised})
            rig->set(P::model, model);
        raised.set(P::level, 6.0f);
        const auto a = plain.render({input, input}), b = raised.render({input, input});
        // The first half is skipped to let the gains settle. A step of 97 is three blocks of 32
        // plus one sample, so successive checks move through every position within a block. The
        // expected factor for 6 dB is 10^(6/20) = 10^0.3, about 1.995.
        for (size_t i = 22050; i < a[0].size(); i += 97)
            ASSERT_NEAR(b[0][i], a[0][i] * std::pow(10.0f, 0.3f), 1.0e-5f) << model << " at " << i;
    }
}

TEST(CompanderBlend, QuietGainHoldsAtEveryPreparedRate)
{
    // Quiet material through either compander, wet only, gains the same at any rate (within
    // half a decibel at 8 kHz, where the air band's corner moves below the Nyquist frequency).
    for (float model : {0.0f, 1.0f})
    {
        ModelRig reference(CompanderBlend::type);
        reference.set({{P::model, model}, {P::dry, 0.0f}, {P::wet, 100.0f}});
        const double expected = steadySineGainDb(reference, 1000.0, -60.0);

        for (float rate : {8000.0f, 96000.0f, 768000.0f})
        {
            ModelRig rig(CompanderBlend::type, 2, 2, rate);
            rig.set({{P::model, model}, {P::dry, 0.0f}, {P::wet, 100.0f}});
            // The highest rate gets 400 settling blocks instead of 64, since the same number of
            // samples lasts a shorter time there and the envelopes need time, not samples.
            EXPECT_NEAR(steadySineGainDb(rig, 1000.0, -60.0, rate > 100000.0f ? 400 : 64), expected,
                        0.5)
                << "model " << model << " at " << rate;
            // There is no reset after the quiet sine, so the noise arrives while the gain is still
            // raised. The limit of 4 allows a peak of eight times the noise amplitude.
            const auto out = rig.render(signals::noise(rig.samplesForBlocks(64), 0.5f));
            EXPECT_TRUE(measures::isFiniteAndNormal(out[0]));
            EXPECT_LT(measures::peak(out[0]), 4.0f);
        }
    }
}

// The shared checks construct their rig without arguments and read its type member, neither of
// which a plain ModelRig with a chosen effect type offers them.
struct BlendRig : ModelRig
{
    static constexpr int type = CompanderBlend::type;
    BlendRig() : ModelRig(type) {}
};

TEST(CompanderBlend, ProcessesInPlaceAndWithoutAllocating)
{
    for (float model : {0.0f, 1.0f})
        compressors::expectInPlaceProcessingMatches<CompanderBlend>(
            [model](CompanderBlend& blend)
            {
                blend.prepare(2, 2, 44100.0f);
                blend.setParameter(P::model, false, model);
                blend.setParameter(P::wet, false, 70.0f);
            });
    // The check steps each row through 1, 2 and 0, so the model is switched in both directions; 2
    // lies above the top of these rows. The row is set before counting starts, so only the blocks
    // that follow are counted.
    compressors::expectProcessingDoesNotAllocate<BlendRig>({P::model, P::vocalMod});
}

TEST(CompanderBlend, ControlWhileProcessingIsSafeConcurrency)
{
    // The sweep over all rows includes Model, so the compander is switched while the other thread
    // renders. The 1 makes the check read meter index 0 only.
    compressors::expectControlWhileProcessingIsSafe<BlendRig>(CompanderBlend::numParameters, 1);
}

TEST(Companders, MonoInputFeedsBothOutputsLikeIdenticalStereo)
{
    {
        SCOPED_TRACE("band");
        expectMonoInputFeedsBothOutputs([] { return new BandCompander(); },
                                        {{BandCompander::wet, 80.0f}});
    }
    {
        SCOPED_TRACE("log");
        expectMonoInputFeedsBothOutputs([] { return new LogCompander(); },
                                        {{LogCompander::wet, 80.0f}});
    }
    for (float model : {0.0f, 1.0f})
    {
        SCOPED_TRACE(model);
        // Level is moved off 0 dB so that an output gain reaching only one of the two outputs
        // would show.
        expectMonoInputFeedsBothOutputs([] { return new CompanderBlend(); },
                                        {{P::model, model}, {P::wet, 80.0f}, {P::level, 6.0f}});
    }
}
} // namespace
