/*
 * Checks a distortion model from outside: tests build fresh rigs, set rows, render known signals
 * and compare measured gain, harmonics, aliases, lag or meter readings with expected numbers. The
 * model gives no sound until its level row is sent, so most rigs come from a helper that sends 0
 * dB first. Steady tones go through a second helper, which resets the rig and drops the settling
 * blocks, and a third turns such a tone into a harmonics ratio. Some tests cast the rig's model to
 * its concrete class to read the transfer curve or the sag offset directly.
 */
#include "dsp/models/saturation/DriveDistortion.h"
#include "tests/dsp/models/compressors/CompressorChecks.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/support/MonoToStereo.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace dsptest;
using P = DriveDistortion::Param;
using signals::Signal;
constexpr double rate = 44100.0;

/** A rig at Level 0 dB (the model is silent until "Level" arrives). */
ModelRig audibleRig(int numInputs = 2, int numOutputs = 2)
{
    ModelRig rig(DriveDistortion::type, numInputs, numOutputs);
    rig.set(P::level, 0.0f);
    return rig;
}

/** A steady sine through rig from reset: its samples from settleBlocks host blocks on. */
Signal steadySine(ModelRig& rig, double frequency, float amplitude, int settleBlocks = 48,
                  int measureBlocks = 16)
{
    // The reset lets one rig be measured again without the tail of an earlier signal, so settings
    // must be made before the call.
    rig.reset();
    const auto out = rig.render(signals::sine(rig.samplesForBlocks(settleBlocks + measureBlocks),
                                              frequency, rate, amplitude));
    // With the defaults 64 blocks are rendered, the first 48 are dropped and the last 16 returned,
    // from the left output.
    return Signal(out[0].begin() + rig.samplesForBlocks(settleBlocks), out[0].end());
}

/** The second and third harmonics of a sine of frequency over its fundamental, in dB. */
double harmonicsDb(const Signal& x, double frequency)
{
    const double fundamental = measures::goertzelAmplitude(x, frequency, rate);
    const double h2 = measures::goertzelAmplitude(x, 2.0 * frequency, rate);
    const double h3 = measures::goertzelAmplitude(x, 3.0 * frequency, rate);
    // The two harmonics add as powers: 0.03 and 0.04 over a fundamental of 1 give 0.05, about -26
    // dB.
    return measures::toDb(std::hypot(h2, h3) / fundamental);
}

TEST(DriveDistortion, ParameterTable)
{
    // The list has to follow the model's row order. Its 11 entries are also the first number of
    // the info check below.
    expectParameterRows(DriveDistortion::type, {
                                                   {"Drive", "dB", -12, 18, 0},
                                                   {"Overdrive", nullptr, 0, 1, 2},
                                                   {"Dist Type", nullptr, 0, 9, 2},
                                                   {"Bias", nullptr, 1, 11, 0},
                                                   {"Filter", nullptr, 0, 2, 2},
                                                   {"Level", "dB", -15, 15, 0},
                                                   {"Output Damping", nullptr, 0, 1, 2},
                                                   {"Parallel", "%", 0, 100, 0},
                                                   {"Meter calibration", "dB", -36, 0, 0},
                                                   {"Fondo scala meter", "dB", 0, 24, 0},
                                                   {"Filter HPF", nullptr, 0, 2, 2},
                                               });
    ModelRig rig(DriveDistortion::type);
    expectInfo(rig.info(), {11, 6, false, 4});
    rig.facade().setActive(0);
    rig.render(signals::silence(512));
    // The latency must stay the same when the model is inactive, or the signal would shift in time
    // against other tracks on switching.
    EXPECT_EQ(rig.info().latencySamples, 4);
    // Setting a row returns its normalised value: (6 - 1) / (11 - 1) = 0.5.
    EXPECT_FLOAT_EQ(rig.set(P::bias, 6.0f), 0.5f);
}

TEST(DriveDistortion, SilentUntilLevelArrives)
{
    // Built directly, because the usual helper would already send the level that this test has to
    // withhold.
    ModelRig rig(DriveDistortion::type);
    const auto out = rig.render(signals::sine(rig.samplesForBlocks(8), 440.0, rate, 0.5f));
    EXPECT_EQ(measures::peak(out[0]), 0.0f);
    EXPECT_EQ(measures::peak(out[1]), 0.0f);
}

TEST(DriveDistortion, SmallSignalGainFollowsTheTypeTables)
{
    // Below the knees the curve is linear: the gain is drive x 8.8 x m x 0.22387213 x 0.4 over
    // the level table, times level^0.7 x type gain x 0.08, with the tables interpolated by bias.
    struct Case
    {
        int type;
        float bias; // the row value, 1..11
        double driveTableValue, levelTableValue, typeGain;
    };
    const auto expectedDb = [](const Case& c, double driveDb)
    {
        // The drive table's entry 0 for each type, the value that bias 1 selects. The table's
        // ratio to it is raised to 0.7, so at bias 1 the ratio is 1 and m is the entry itself.
        const double d0[] = {22.3, 72.8, 3.612, 72.8, 72.8, 72.8, 72.8, 72.8, 72.8, 51.6};
        const double first = d0[c.type];
        const double m = std::pow(c.driveTableValue / first, 0.7) * first;
        const double drive = std::pow(10.0, driveDb / 20.0) * 8.8 * m * 0.22387213 * 0.4;
        // Worked through for type 0, bias 1 and 0 dB: drive is 8.8 x 22.3 x 0.22387213 x 0.4 =
        // 17.57. Over 65 that is 0.270, times 65^0.7 = 18.58 it is 5.02, and times 1.2 x 0.08 it
        // is 0.482, or about -6.3 dB.
        return measures::toDb(drive / c.levelTableValue * std::pow(c.levelTableValue, 0.7) *
                              c.typeGain * 0.08);
    };
    // Bias 6 is b = 0.5: 9.9 b = 4.95 lies 0.95 of the way from entry 4 to entry 5; bias 11
    // lies 0.9 of the way from entry 9 to entry 10.
    const auto between = [](double from, double to, double u) { return (1.0 - u) * from + u * to; };
    // The biases cover both ends and the middle of the tables. For type 0 at bias 6 the drive
    // value is 0.05 x 9.7 + 0.95 x 8.4 = 8.465.
    for (const auto& c :
         {Case{0, 1.0f, 22.3, 65.0, 1.2},
          Case{0, 6.0f, between(9.7, 8.4, 0.95), between(62.0, 61.5, 0.95), 1.2},
          Case{1, 1.0f, 72.8, 94.0, 1.0},
          Case{2, 11.0f, between(0.0455, 0.0175, 0.9), between(0.98, 0.77, 0.9), 5.841},
          Case{9, 6.0f, between(6.25, 5.0, 0.95), between(24.0, 20.0, 0.95), 1.0}})
    {
        // Two drives 12 dB apart show that the gain follows the drive in proportion, which holds
        // while the signal stays in the linear part.
        for (float driveDb : {-12.0f, 0.0f})
        {
            auto rig = audibleRig();
            rig.set({{P::distType, (float)c.type}, {P::bias, c.bias}, {P::drive, driveDb}});
            const auto out = steadySine(rig, 1000.0, 1.0e-3f);
            EXPECT_NEAR(measures::toDb(measures::goertzelAmplitude(out, 1000.0, rate) / 1.0e-3),
                        expectedDb(c, driveDb), 0.15)
                << "type " << c.type << " bias " << c.bias << " drive " << driveDb;
        }
    }
}

TEST(DriveDistortion, SmallSignalGainHoldsAtEveryPreparedRate)
{
    auto reference = audibleRig();
    // The same input amplitude is used at the other rates, so output amplitudes can be compared
    // without dividing by the input first.
    const double expected =
        measures::goertzelAmplitude(steadySine(reference, 1000.0, 1.0e-3f), 1000.0, rate);

    for (float otherRate : {8000.0f, 96000.0f, 768000.0f})
    {
        ModelRig rig(DriveDistortion::type, 2, 2, otherRate);
        rig.set(P::level, 0.0f);
        rig.reset();
        // At the highest rate a sample lasts the shortest time, so the settling part gets far more
        // blocks.
        const int blocks = otherRate > 100000.0f ? 400 : 64;
        const auto out =
            rig.render(signals::sine(rig.samplesForBlocks(blocks + 8), 1000.0, otherRate, 1.0e-3f));
        // The whole render is kept here, so the last argument skips the settling samples; the 8
        // blocks after them are measured.
        const double measured = measures::goertzelAmplitude(out[0], 1000.0, otherRate,
                                                            (size_t)rig.samplesForBlocks(blocks));
        EXPECT_NEAR(measures::toDb(measured / expected), 0.0, 0.3) << otherRate;
        EXPECT_TRUE(measures::isFiniteAndNormal(out[0]));
    }
}

TEST(DriveDistortion, HarmonicsRiseWithDriveInEveryType)
{
    for (int type = 0; type < 10; ++type)
    {
        // Low enough that the first drive step passes its comparison with any real reading.
        double previous = -1000.0;
        for (const auto& [driveDb, overdrive] :
             {std::pair{-12.0f, 0.0f}, std::pair{6.0f, 0.0f}, std::pair{18.0f, 1.0f}})
        {
            auto rig = audibleRig();
            rig.set({{P::distType, (float)type}, {P::drive, driveDb}, {P::overdrive, overdrive}});
            const double harmonics = harmonicsDb(steadySine(rig, 300.0, 0.5f), 300.0);
            // Every step must add more than 3 dB of harmonics over the one before. The last step
            // raises the drive and switches the overdrive on together.
            EXPECT_GT(harmonics, previous + 3.0) << "type " << type << " drive " << driveDb;
            previous = harmonics;
        }
        // After the loop this holds the reading at 18 dB with overdrive, so a type that rises
        // steadily but hardly distorts still fails.
        EXPECT_GT(previous, -20.0) << "type " << type << " at full drive";
    }
}

TEST(DriveDistortion, AliasesOfHighHarmonicsStayFarBelowTheTone)
{
    // A 5 kHz tone clipped hard enough for a strong third harmonic; at the base rate its 5th,
    // 7th and 9th harmonics would fold back to 19.1, 9.1 and 0.9 kHz.
    auto rig = audibleRig();
    rig.set({{P::drive, 6.0f}});
    const auto out = steadySine(rig, 5000.0, 1.0f);
    const double fundamental = measures::goertzelAmplitude(out, 5000.0, rate);
    const auto relativeDb = [&](double f)
    { return measures::toDb(measures::goertzelAmplitude(out, f, rate) / fundamental); };

    // 15 kHz is a true harmonic below half the rate. Its strength proves that the tone really is
    // clipped; a clean tone would pass the alias limits below without testing anything.
    EXPECT_GT(relativeDb(15000.0), -30.0);
    for (double alias : {19100.0, 9100.0, 900.0})
        EXPECT_LT(relativeDb(alias), -60.0) << alias;
}

/** Checks that rig passes a 1 kHz sine at gainDb without harmonics and delays noise by the
    model's latency: the 4x path alone, without the curve. */
void expectCleanFourTimesPath(ModelRig& rig, double gainDb)
{
    const auto out = steadySine(rig, 1000.0, 0.5f);
    EXPECT_NEAR(measures::toDb(measures::goertzelAmplitude(out, 1000.0, rate) / 0.5), gainDb, 0.02);
    EXPECT_LT(harmonicsDb(out, 1000.0), -90.0);

    // A second reset, so that the sine's remains do not disturb the lag measurement on the noise.
    rig.reset();
    const auto input = signals::noise(rig.samplesForBlocks(8), 0.3f);
    const auto delayed = rig.render({input, input});
    EXPECT_EQ(measures::lagSamples(input, delayed[0], 16), DriveDistortion::latency);
    // The same noise goes into both channels, so the outputs must match sample for sample.
    EXPECT_EQ(delayed[1], delayed[0]);
}

TEST(DriveDistortion, InactiveIsTheInputThroughTheFourTimesPath)
{
    auto rig = audibleRig();
    // Both rows are away from 0 dB on purpose: the expected gain of 0 dB then shows that an
    // inactive model applies neither.
    rig.set({{P::drive, 12.0f}, {P::level, 6.0f}});
    rig.facade().setActive(0);
    expectCleanFourTimesPath(rig, 0.0);
}

TEST(DriveDistortion, ParallelZeroIsTheDryPathAtTheLevel)
{
    auto rig = audibleRig();
    // The full drive must leave no trace at parallel 0, while the 6 dB of level must still apply.
    rig.set({{P::parallel, 0.0f}, {P::level, 6.0f}, {P::drive, 18.0f}});
    expectCleanFourTimesPath(rig, 6.0);
}

TEST(DriveDistortion, OutputDampingLowersTheWetPathByTwentyDecibels)
{
    auto open = audibleRig(), damped = audibleRig();
    damped.set(P::outputDamping, 1.0f);
    // The tiny amplitude keeps both rigs in the linear part of the curve, so their ratio is the
    // damping's factor alone, 0.1 for -20 dB.
    const auto a = steadySine(open, 1000.0, 1.0e-3f), b = steadySine(damped, 1000.0, 1.0e-3f);
    EXPECT_NEAR(measures::toDb(measures::goertzelAmplitude(b, 1000.0, rate) /
                               measures::goertzelAmplitude(a, 1000.0, rate)),
                -20.0, 0.05);
}

TEST(DriveDistortion, TypeChangeFadesOutThenTheNewTypeIn)
{
    // 20 ms out is 28 blocks of 32 samples at 44.1 kHz; 300 ms in is 414 blocks.
    constexpr int block = 32;
    auto rig = audibleRig();
    const auto tone = signals::sine(512 * 200, 500.0, rate, 0.3f);
    // Renders the next stretch of one long tone. Calls must follow on from each other, since the
    // rig keeps its state and a gap would put a phase jump into the sound.
    const auto part = [&](int fromBlock, int blocks)
    {
        const Signal x(tone.begin() + fromBlock * block,
                       tone.begin() + (fromBlock + blocks) * block);
        return rig.render({x, x})[0];
    };
    const auto blockPeakOf = [](const Signal& x, int b)
    { return measures::peak(x, (size_t)(b * block), (size_t)((b + 1) * block)); };

    part(0, 1024);
    rig.set(P::distType, 3.0f);
    const auto fading = part(1024, 512);
    // Block 10 is still inside the 28 blocks of fade-out and block 29 just after them.
    EXPECT_GT(blockPeakOf(fading, 10), 1.0e-2f);
    EXPECT_LT(blockPeakOf(fading, 29), 1.0e-4f);
    // Block 200 is 172 blocks into the 414 of the fade-in, and block 440 is 412 into them, almost
    // at full level.
    EXPECT_LT(blockPeakOf(fading, 200), blockPeakOf(fading, 440));

    // Starts 512 blocks after the change, past the 28 + 414 = 442 that both fades take.
    const auto settled = part(1536, 512);
    ModelRig fresh = audibleRig();
    fresh.set(P::distType, 3.0f);
    const Signal x(tone.begin() + 1536 * block, tone.begin() + 2048 * block);
    // This first pass is thrown away: it gives the fresh rig the same 512 blocks to finish its own
    // type change before the second pass is measured.
    fresh.render({x, x});
    const auto reference = fresh.render({x, x})[0];
    EXPECT_NEAR(measures::toDb(measures::rms(settled) / measures::rms(reference)), 0.0, 0.1);

    // A change during the fade-in fades out again from where it stands.
    rig.set(P::distType, 5.0f);
    // 28 blocks complete the fade-out; the 100 blocks after the next change then end about a
    // quarter of the way into a fade-in.
    part(2048, 28);
    rig.set(P::distType, 6.0f);
    part(2076, 100);
    rig.set(P::distType, 7.0f);
    const auto refading = part(2176, 16);
    // Falling from full level, block 10 was still audible above. Here it must already be silent,
    // because the fall starts from a partly risen gain.
    EXPECT_LT(blockPeakOf(refading, 10), 1.0e-4f);
}

TEST(DriveDistortion, ClippedNegativePeaksRaiseTheSagOffset)
{
    auto rig = audibleRig();
    rig.set(P::drive, 12.0f);
    auto& model = static_cast<DriveDistortion&>(rig.model());
    // A peak of 0.8 raised by 12 dB comes to about 3.2, well into clipping.
    rig.render(signals::sine(rig.samplesForBlocks(8), 200.0, rate, 0.8f));
    const float loaded = model.sagOffset(0);
    EXPECT_GT(loaded, 1.0e-3f);

    rig.render(signals::silence(rig.samplesForBlocks(4)));
    EXPECT_LT(model.sagOffset(0), 0.1f * loaded);
    // The offset decays towards a small positive floor and not to zero.
    EXPECT_GE(model.sagOffset(0), 1.0e-6f);
}

TEST(DriveDistortion, TransferCurveFollowsTheShapeGlide)
{
    // Bias 11 sets type 0's shape value to 0.65, where the upper ceiling is at its floor 0.02;
    // the glide moves 0.0002 per block, so the curve arrives within 2500 blocks.
    auto rig = audibleRig();
    rig.set(P::bias, 11.0f);
    // Silence is enough, since the glide advances per block whatever the signal. The longest way,
    // 0.5 / 0.0002, is 2500 steps.
    rig.render(signals::silence(rig.samplesForBlocks(160)));
    const auto& curve = static_cast<DriveDistortion&>(rig.model()).transferCurve();
    EXPECT_FLOAT_EQ(curve.upperCeiling, 0.02f);
    // That is -0.4875 - 0.5 = -0.9875.
    EXPECT_FLOAT_EQ(curve.lowerCeiling, -0.75f * 0.65f - 0.5f);
}

TEST(DriveDistortion, ResetDuringATypeFadeKeepsTheNewType)
{
    auto rig = audibleRig();
    rig.set(P::distType, 9.0f);
    rig.render(signals::silence(rig.samplesForBlocks(1)));
    rig.reset();
    rig.render(signals::silence(rig.samplesForBlocks(1)));
    const auto& curve = static_cast<DriveDistortion&>(rig.model()).transferCurve();
    // The ratio of 0.55 between knee and ceiling is how the test recognises type 9; falling back
    // to the old type at the reset would fail here.
    EXPECT_FLOAT_EQ(curve.lowerKneeStart, curve.lowerCeiling * 0.55f);
}

TEST(DriveDistortion, MonoInputFeedsBothOutputsLikeIdenticalStereo)
{
    // The level has to be among these settings, or the comparison would be between silent outputs.
    expectMonoInputFeedsBothOutputs([] { return new DriveDistortion(); },
                                    {{P::level, 0.0f}, {P::drive, 9.0f}, {P::distType, 4.0f}});
}

TEST(DriveDistortion, MeterReadsTheDrivenInput)
{
    auto rig = audibleRig();
    EXPECT_EQ(rig.facade().getMeter(0), -10000.0f);
    rig.render(signals::sine(rig.samplesForBlocks(40), 1000.0, rate, 0.5f));
    EXPECT_GT(rig.facade().getMeter(0), -20.0f);
    // Index 1 carries no reading and stays 0 even after a loud signal.
    EXPECT_EQ(rig.facade().getMeter(1), 0.0f);

    // Reads the meter a second time, so this relies on a read leaving the value in place.
    const float loud = rig.facade().getMeter(0);
    rig.facade().decayForSilence(2000);
    rig.render(signals::silence(512));
    EXPECT_LT(rig.facade().getMeter(0), loud - 20.0f);
}
// Gives the shared checks a rig they can build without arguments and that is already audible. The
// type is a static constant, so it can be passed to the base before the object's own members
// exist.
struct DistortionRig : ModelRig
{
    static constexpr int type = DriveDistortion::type;
    DistortionRig() : ModelRig(type) { set(P::level, 0.0f); }
};

TEST(DriveDistortion, ProcessesInPlaceAndWithoutAllocating)
{
    compressors::expectInPlaceProcessingMatches<DriveDistortion>(
        [](DriveDistortion& model)
        {
            model.setParameter(P::level, false, 0.0f);
            model.setParameter(P::drive, false, 12.0f);
            // A mix of 60 % keeps both the dry and the wet path in the output, so an input
            // overwritten too early would show in either.
            model.setParameter(P::parallel, false, 60.0f);
        });
    compressors::expectProcessingDoesNotAllocate<DistortionRig>(
        {P::distType, P::filter, P::filterHpf, P::overdrive});
}

TEST(DriveDistortion, ControlWhileProcessingIsSafeConcurrency)
{
    compressors::expectControlWhileProcessingIsSafe<DistortionRig>(DriveDistortion::numParameters,
                                                                   2);
}
} // namespace
