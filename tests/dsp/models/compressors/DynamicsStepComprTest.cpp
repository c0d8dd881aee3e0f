#include "dsp/core/BlockOps.h"
#include "dsp/models/compressors/DynamicsStepCompr.h"
#include "tests/dsp/models/compressors/CompressorChecks.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace dsptest;
using P = DynamicsStepCompr::Param;
using M = DynamicsStepCompr::Meter;
constexpr double rate = 44100.0;
constexpr double mainCapacitor = 4.7e-7;
constexpr int blockSize = SampleBlock::numSamples;

/** A rig whose output is audible: "Output" 0 dB and fully processed ("Parallel" 100 %). */
struct Rig : ModelRig
{
    static constexpr int type = DynamicsStepCompr::type;

    explicit Rig(int inputs = 2, int outputs = 2) : ModelRig(type, inputs, outputs)
    {
        set({{P::output, 0.0f}, {P::parallel, 100.0f}});
    }
};

/** The soft threshold excess: 0 below the knee start s, x - c above 2c - s, a quadratic between. */
double excess(double x, double ceiling, double kneeStart)
{
    if (x > 2.0 * ceiling - kneeStart)
        return x - ceiling;
    if (x > kneeStart)
        return (x - kneeStart) * (x - kneeStart) / (4.0 * (ceiling - kneeStart));
    return 0.0;
}

/** A knob position's values from the stepped laws. */
struct Laws
{
    double ratioGain, ratioCeiling, attackCeiling, attackOhms, releaseOhms, thresholdOffset;

    static Laws at(double thresholdN, double attackN, double ratioN, double releaseN)
    {
        Laws laws{};
        const double pr = ratioN * 1.998;
        const int cr = int(pr);
        const double fr = pr - cr;
        laws.ratioGain = cr == 1 ? 14.0 + 30.0 * fr * fr : 7.0 + 7.0 * fr * fr;
        laws.ratioCeiling = cr == 1 ? 0.07 + 0.12 * fr : 0.0035 * std::pow(20.0, fr);

        constexpr double ohms[] = {820, 2700, 8200, 27000, 82000};
        constexpr double spans[] = {1880, 5500, 18800, 55000, 188000};
        constexpr double depths[] = {0.6, 0.55, 0.49, 0.43, 0.37};
        const double pa = attackN * 4.995;
        const int ca = int(pa);
        const double fa = pa - ca;
        laws.attackOhms = ohms[ca] + spans[ca] * fa;
        laws.attackCeiling = (depths[ca] - (ca == 0 ? 0.05 : 0.06) * fa - 0.3) * 2.0;

        const double pl = releaseN * 1.155 * 3.0;
        const int cl = int(pl);
        const double fl = pl - cl;
        laws.releaseOhms = cl == 0   ? 180000 + 90000 * fl
                           : cl == 1 ? 270000 + 290000 * fl
                           : cl == 2 ? 560000 + 640000 * fl
                                     : 750000;
        laws.thresholdOffset =
            (12.37 * std::pow(thresholdN, 1.1) - 0.37) * 0.25454545 * 0.075;
        return laws;
    }

    /** The steady control voltage for a constant detector level d: the voltage at which the
        attack current through the knee balances the release current. */
    double steadyVoltage(double d) const
    {
        const double attackStep = 1.0 / (rate * attackOhms * mainCapacitor);
        const double releaseStep = 1.0 / (rate * releaseOhms * mainCapacitor);
        const auto net = [&](double v)
        {
            const double a = 8.0 * std::pow(10.0, -8.3 * (0.042 * v + thresholdOffset));
            const double r = std::min(11.0, ratioGain * excess(d * a, ratioCeiling,
                                                               0.6 * ratioCeiling));
            return excess(r - v, attackCeiling, attackCeiling / 2.0) * attackStep -
                   releaseStep * v;
        };
        double low = 0.0, high = 11.0;
        for (int i = 0; i < 60; ++i)
            (net(0.5 * (low + high)) > 0.0 ? low : high) = 0.5 * (low + high);
        return 0.5 * (low + high);
    }
};

/** A level far below every knee, at which the output shows the release of the gain. */
constexpr float quietLevel = 1.0e-4f;

/** A constant level of 1 for loud samples, then quietLevel. */
signals::Signal releaseAfterStep(int numSamples, int loud)
{
    auto input = signals::step(numSamples, 0, 1.0f);
    std::fill(input.begin() + loud, input.end(), quietLevel);
    return input;
}

/** The control voltage that a gain of the output over the input shows. */
double voltageOfGain(double gain)
{
    return -std::log10(gain) / 0.384;
}

TEST(DynamicsStepCompr, ParameterTableAndInfo)
{
    expectParameterRows(DynamicsStepCompr::type,
                        {{"Threshold", "dB", -15, 15, 0},
                         {"Attack", "", 0, 1, 0},
                         {"Ratio", "", 0, 1, 0},
                         {"Release", "", 0, 1, 0},
                         {"Make-up", "dB", -15, 15, 0},
                         {"Side Threshold", "dB", -15, 15, 0},
                         {"Side Attack", "", 0, 1, 0},
                         {"Side Ratio", "", 0, 1, 0},
                         {"Side Release", "", 0, 1, 0},
                         {"Side Make-up", "dB", -15, 15, 0},
                         {"Gain", "dB", -15, 15, 0},
                         {"Mode", "", 0, 1, 2},
                         {"Sidechain", "Hz", 0, 480, 0},
                         {"Parallel", "%", 0, 100, 0},
                         {"Output", "dB", -15, 15, 0},
                         {"Meter calibration", "dB", -36, 0, 0},
                         {"Fondo scala meter", "dB", 0, 24, 0},
                         {"Fondo scala gain reduction", "dB", -24, 0, 0},
                         {"Mid Solo", "", 0, 1, 2},
                         {"Side Solo", "", 0, 1, 2}});

    Rig rig;
    expectInfo(rig.info(), {20, 6, false, 0});
}

TEST(DynamicsStepCompr, KnobLawsLandOnTheirSteps)
{
    StepCompressorUnit unit;

    // The unit starts where the laws put the knobs at their centres.
    const auto centre = Laws::at(0.5, 0.5, 0.5, 0.5);
    EXPECT_NEAR(unit.ratioGain, centre.ratioGain, 1e-4);
    EXPECT_NEAR(unit.attackResistance, centre.attackOhms, 0.01);
    EXPECT_NEAR(unit.releaseResistance, centre.releaseOhms, 0.1);
    EXPECT_NEAR(unit.thresholdOffset, centre.thresholdOffset, 1e-6);
    EXPECT_NEAR(unit.ratioGain, 13.986007f, 1e-4);
    EXPECT_NEAR(unit.attackResistance, 17552.998f, 0.01);

    for (float n : {0.0f, 0.1f, 0.2f, 0.4f, 0.6f, 0.8f, 0.9f, 1.0f})
    {
        SCOPED_TRACE(n);
        const auto laws = Laws::at(n, n, n, n);
        unit.setAttack(n);
        unit.setRatio(n);
        unit.setRelease(n);
        unit.setThreshold(n);
        EXPECT_NEAR(unit.attackResistance, laws.attackOhms, laws.attackOhms * 1e-5);
        EXPECT_NEAR(unit.ratioGain, laws.ratioGain, 1e-3);
        EXPECT_NEAR(unit.releaseResistance, laws.releaseOhms, laws.releaseOhms * 1e-5);
        EXPECT_NEAR(unit.thresholdOffset, laws.thresholdOffset, 1e-5);
    }

    // Switch edges: the attack's top range, the ratio's second range, release's fixed top.
    unit.setAttack(1.0f);
    EXPECT_NEAR(unit.attackResistance, 82000.0 + 188000.0 * 0.995, 1.0);
    unit.setRatio(1.0f);
    EXPECT_NEAR(unit.ratioGain, 14.0 + 30.0 * 0.998 * 0.998, 1e-3);
    unit.setRelease(1.0f);
    EXPECT_FLOAT_EQ(unit.releaseResistance, 750000.0f);
}

TEST(DynamicsStepCompr, AutoReleaseSplitsTheChargeOnEntryAndMergesItOnExit)
{
    StepCompressorUnit unit;
    const float edge = 1.0f / 1.155f;

    unit.setRelease(edge - 1e-4f);
    EXPECT_FALSE(unit.autoRelease);
    unit.mainVoltage = 2.0;
    unit.slowVoltage = 0.0;

    unit.setRelease(edge + 1e-4f);
    EXPECT_TRUE(unit.autoRelease);
    EXPECT_DOUBLE_EQ(unit.mainVoltage, 1.8);
    EXPECT_DOUBLE_EQ(unit.slowVoltage, 0.2);

    unit.setRelease(1.0f); // staying inside the range moves no charge
    EXPECT_DOUBLE_EQ(unit.mainVoltage, 1.8);

    unit.setRelease(0.5f);
    EXPECT_FALSE(unit.autoRelease);
    EXPECT_DOUBLE_EQ(unit.mainVoltage, 2.0);
    EXPECT_DOUBLE_EQ(unit.slowVoltage, 0.2); // the slow capacitor keeps its copy
}

TEST(DynamicsStepCompr, SilentUntilOutputIsSetThenUnityWithParallelAtZero)
{
    const auto input = signals::sine(8192, 440.0, rate, 0.5f);
    {
        ModelRig fresh(DynamicsStepCompr::type);
        const auto out = fresh.render(input);
        EXPECT_EQ(measures::peak(out[0]), 0.0f);
        EXPECT_EQ(measures::peak(out[1]), 0.0f);
    }

    ModelRig rig(DynamicsStepCompr::type);
    rig.set({{P::output, -6.0f}, {P::parallel, 0.0f}, {P::threshold, 15.0f}});
    const auto out = rig.render(input);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(out[0][i], input[i] * std::pow(10.0f, -6.0f / 20.0f), 1e-6f) << i;
}

TEST(DynamicsStepCompr, StaticCurveFollowsTheDetectorBalance)
{
    // A constant level reaches the steady state of the feed-back loop: the output over the
    // input shows the control voltage, which must balance the attack and release currents.
    struct Case
    {
        float threshold, ratio, level;
    };
    const Case cases[] = {{0.0f, 0.0f, 0.3f},   {0.0f, 0.5f, 0.3f},  {0.0f, 1.0f, 0.3f},
                          {-10.0f, 0.5f, 0.1f}, {-10.0f, 1.0f, 1.0f}, {10.0f, 0.5f, 1.0f},
                          {10.0f, 0.2f, 0.5f},  {-15.0f, 0.8f, 0.05f}, {15.0f, 0.5f, 0.05f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << " ratio " << c.ratio
                                        << " level " << c.level);
        Rig rig;
        rig.set({{P::threshold, c.threshold}, {P::ratio, c.ratio}, {P::attack, 0.3f},
                 {P::release, 0.2f}});
        const auto out = rig.render(signals::step(rig.samplesForBlocks(260), 0, c.level));
        const double gain = measures::mean(out[0], out[0].size() - 1024) / c.level;
        const double thresholdN = (c.threshold + 15.0) / 30.0;
        const double expected = Laws::at(thresholdN, 0.3, c.ratio, 0.2).steadyVoltage(c.level);
        EXPECT_NEAR(voltageOfGain(gain), expected, 0.002 + expected * 0.002);
    }
}

TEST(DynamicsStepCompr, ReleaseDecaysWithTheReleaseResistorTimesTheCapacitor)
{
    // After a loud step the input drops far below the knee: the main capacitor discharges
    // through the release resistor alone, so the control voltage falls by e every R C seconds.
    for (float release : {0.0f, 0.3f, 0.6f, 0.85f})
    {
        SCOPED_TRACE(release);
        Rig rig;
        rig.set({{P::release, release}, {P::threshold, -15.0f}, {P::ratio, 1.0f}});
        const int loud = rig.samplesForSeconds(0.5);
        const auto out = rig.render(releaseAfterStep(loud + rig.samplesForSeconds(1.0), loud));

        const double tau = Laws::at(0, 0, 0, release).releaseOhms * mainCapacitor;
        const size_t t0 = size_t(loud) + 2000, t1 = t0 + size_t(0.8 * tau * rate);
        const double v0 = voltageOfGain(out[0][t0] / quietLevel);
        const double v1 = voltageOfGain(out[0][t1] / quietLevel);
        ASSERT_GT(v0, 0.5);
        EXPECT_NEAR(std::log(v0 / v1) / (double(t1 - t0) / rate), 1.0 / tau, 0.01 / tau);
    }
}

TEST(DynamicsStepCompr, AutoReleaseDischargesTheMainAndTheSlowCapacitor)
{
    // In the auto position the charge also sits on the slow capacitor: the release is the sum
    // of the main capacitor's decay through 750 kohm and the slow one's 0.6188 s decay. Two
    // points fix the two charges; a third must then lie on the same sum.
    Rig rig;
    rig.set({{P::release, 1.0f}, {P::threshold, -15.0f}, {P::ratio, 1.0f}});
    const int loud = rig.samplesForSeconds(2.0);
    const int total = loud + rig.samplesForSeconds(2.0);
    auto input = releaseAfterStep(total, loud);
    const auto out = rig.render(input);

    const double mainTau = 750000.0 * mainCapacitor, slowTau = 0.6188;
    const auto voltageAt = [&](double seconds)
    { return voltageOfGain(out[0][size_t(loud) + size_t(seconds * rate)] / quietLevel); };
    const double t0 = 0.2, t1 = 0.6, t2 = 1.2;
    const double m0 = std::exp(-t0 / mainTau), s0 = std::exp(-t0 / slowTau);
    const double m1 = std::exp(-t1 / mainTau), s1 = std::exp(-t1 / slowTau);
    const double v0 = voltageAt(t0), v1 = voltageAt(t1);
    const double determinant = m0 * s1 - m1 * s0;
    const double mainCharge = (v0 * s1 - v1 * s0) / determinant;
    const double slowCharge = (m0 * v1 - m1 * v0) / determinant;
    EXPECT_GT(slowCharge, 0.05 * mainCharge);
    EXPECT_NEAR(voltageAt(t2),
                mainCharge * std::exp(-t2 / mainTau) + slowCharge * std::exp(-t2 / slowTau),
                0.01 * voltageAt(t2));
}

TEST(DynamicsStepCompr, AttackChargesThroughTheAttackResistor)
{
    // A step far above the knee drives the detector to its limit of 11: the capacitor then
    // charges towards 11 - e with the attack resistor in parallel with the release resistor.
    for (float attack : {0.0f, 0.3f, 0.7f})
    {
        SCOPED_TRACE(attack);
        Rig rig;
        rig.set({{P::attack, attack}, {P::release, 0.5f}});
        const auto out = rig.render(signals::step(rig.samplesForSeconds(0.5), 0, 1.0e6f));

        const auto laws = Laws::at(0.5, attack, 0.5, 0.5);
        const double attackStep = 1.0 / (rate * laws.attackOhms * mainCapacitor);
        const double releaseStep = 1.0 / (rate * laws.releaseOhms * mainCapacitor);
        const double target = (11.0 - laws.attackCeiling) * attackStep / (attackStep + releaseStep);
        const double tau = 1.0 / (rate * (attackStep + releaseStep));

        size_t crossing = 0;
        while (crossing + 1 < out[0].size() &&
               voltageOfGain(out[0][crossing] / 1.0e6) < target * (1.0 - std::exp(-1.0)))
            ++crossing;
        EXPECT_NEAR(double(crossing) / rate, tau, 0.03 * tau + 2.0 / rate);
    }
}

TEST(DynamicsStepCompr, SidechainAtTwentyHertzOrBelowLeavesTheDetectorUnfiltered)
{
    // A constant level compresses through an unfiltered detector; a high-pass above 20 Hz
    // removes it from the detector, so the tone passes at unity.
    for (auto [frequency, compresses] :
         {std::pair{0.0f, true}, {20.0f, true}, {21.0f, false}, {100.0f, false}})
    {
        SCOPED_TRACE(frequency);
        Rig rig;
        rig.set({{P::sidechain, frequency}, {P::threshold, -15.0f}, {P::release, 0.0f}});
        const auto out = rig.render(signals::step(rig.samplesForBlocks(90), 0, 0.5f));
        const double gain = measures::mean(out[0], out[0].size() - 1024) / 0.5;
        if (compresses)
            EXPECT_LT(measures::toDb(gain), -3.0);
        else
            EXPECT_NEAR(measures::toDb(gain), 0.0, 0.01);
    }
}

TEST(DynamicsStepCompr, SideChainBlocksDriveTheDetector)
{
    DynamicsStepCompr model;
    model.prepare(2, 2, 44100.0f);
    for (auto [index, value] : {std::pair{P::output, 0.0f}, {P::parallel, 100.0f},
                                {P::threshold, 0.0f}})
        model.setParameter(index, false, value);

    const auto gainWith = [&](int sideChainCount, float left, float right)
    {
        model.reset();
        SampleBlock in[4], out[2];
        for (int c = 0; c < 2; ++c)
            std::fill_n(in[c].data, blockSize, 0.01f);
        std::fill_n(in[2].data, blockSize, left);
        std::fill_n(in[3].data, blockSize, right);
        for (int block = 0; block < 2000; ++block)
            model.process(out, in, sideChainCount);
        return measures::toDb(out[0].data[blockSize - 1] / 0.01);
    };

    EXPECT_NEAR(gainWith(0, 1.0f, 1.0f), 0.0, 0.01);      // the quiet input alone
    EXPECT_LT(gainWith(1, 1.0f, 0.0f), -3.0);             // one block feeds both channels
    EXPECT_NEAR(gainWith(2, 1.0f, 0.0f), gainWith(2, 0.0f, 1.0f), 1e-4); // linked: the larger
    EXPECT_NEAR(gainWith(2, 1.0f, 0.0f), gainWith(1, 1.0f, 0.0f), 1e-4);
}

TEST(DynamicsStepCompr, MidSideDecodesBackAndProcessesTheFullDifference)
{
    const int length = 16384;
    const Channels stereo{signals::sine(length, 300.0, rate, 0.4f),
                          signals::sine(length, 700.0, rate, 0.2f)};

    // Inactive: encoded and decoded again, while the meters still follow.
    {
        Rig rig;
        rig.set(P::mode, 1.0f);
        rig.facade().setActive(0);
        const auto out = rig.render(stereo);
        for (int c = 0; c < 2; ++c)
            for (size_t i = 0; i < out[0].size(); ++i)
                ASSERT_NEAR(out[size_t(c)][i], stereo[size_t(c)][i], 1e-6f);
        EXPECT_GT(rig.facade().getMeter(M::inputMeter), -40.0f);
        EXPECT_GT(rig.facade().getMeter(M::sideOutputMeter), -40.0f);
    }

    // Active with nothing compressed and unity gains: the decoding restores the input.
    {
        Rig rig;
        rig.set({{P::mode, 1.0f}, {P::threshold, 15.0f}, {P::sideThreshold, 15.0f}});
        const auto quiet = rig.render(Channels{signals::sine(length, 300.0, rate, 0.01f),
                                               signals::sine(length, 700.0, rate, 0.003f)});
        EXPECT_NEAR(measures::goertzelAmplitude(quiet[0], 300.0, rate), 0.01, 1e-5);
        EXPECT_NEAR(measures::goertzelAmplitude(quiet[1], 700.0, rate), 0.003, 3e-6);
        EXPECT_LT(measures::goertzelAmplitude(quiet[0], 700.0, rate), 1e-6);
    }

    // The side unit sees in0 - in1, not half of it: opposite halves in mid/side compress the
    // side exactly as the same tone at full size compresses the left/right unit.
    const auto sine = signals::sine(length, 500.0, rate, 1.0f);
    Rig leftRight;
    leftRight.set({{P::threshold, -15.0f}});
    leftRight.render(sine);
    const float reference = leftRight.facade().getMeter(M::gainReductionMeter);
    EXPECT_LT(reference, -1.0f);

    Rig midSide;
    midSide.set({{P::mode, 1.0f}, {P::threshold, 15.0f}, {P::sideThreshold, -15.0f}});
    Channels wide{sine, sine};
    for (auto& x : wide[1])
        x = -x;
    for (auto& x : wide[0])
        x *= 0.5f;
    for (auto& x : wide[1])
        x *= 0.5f;
    midSide.render(wide);
    EXPECT_NEAR(midSide.facade().getMeter(M::sideGainReductionMeter), reference, 1e-4f);
    EXPECT_GT(midSide.facade().getMeter(M::gainReductionMeter), -0.01f);

    // The mid solo mutes the side.
    midSide.set(P::midSolo, 1.0f);
    const auto soloed = midSide.render(wide);
    EXPECT_LT(measures::peak(soloed[0], size_t(length) / 2), 1e-3f);
    EXPECT_LT(measures::peak(soloed[1], size_t(length) / 2), 1e-3f);
}

TEST(DynamicsStepCompr, MetersReadLevelsAndGainReductionFallsBackPerQuery)
{
    Rig rig;
    rig.set({{P::threshold, -15.0f}, {P::ratio, 1.0f}});
    rig.render(signals::sine(rig.samplesForSeconds(1.0), 1000.0, rate, 0.5f));

    const float reduction = rig.facade().getMeter(M::gainReductionMeter);
    EXPECT_LT(reduction, -2.0f);
    EXPECT_NEAR(rig.facade().getMeter(M::gainReductionMeter), reduction * 0.96f, 1e-5f);
    EXPECT_NEAR(rig.facade().getMeter(M::gainReductionMeter), reduction * 0.96f * 0.96f, 1e-5f);

    const float in = rig.facade().getMeter(M::inputMeter);
    const float out = rig.facade().getMeter(M::outputMeter);
    EXPECT_GT(in, -30.0f);
    EXPECT_LT(out, in - 1.0f);
    for (int index : {int(M::sideGainReductionMeter), int(M::sideInputMeter),
                      int(M::sideOutputMeter), 6, -1})
        EXPECT_EQ(rig.facade().getMeter(index), 0.0f) << index;

    // "Gain" lifts the input meters by its own amount.
    Rig gained;
    const auto quiet = signals::sine(gained.samplesForBlocks(90), 1000.0, rate, 0.05f);
    gained.render(quiet);
    const float quietIn = gained.facade().getMeter(M::inputMeter);
    gained.set(P::gain, 6.0f);
    gained.render(quiet);
    gained.render(quiet);
    EXPECT_NEAR(gained.facade().getMeter(M::inputMeter), quietIn + 6.0f, 0.05f);

    // A mono model's levels never read below -1000 dB.
    Rig mono(1);
    mono.render(signals::silence(4096));
    EXPECT_EQ(mono.facade().getMeter(M::inputMeter), -1000.0f);
}

TEST(DynamicsStepCompr, SilenceStaysSilentAndMonoFeedsBothOutputs)
{
    Rig rig(1);
    rig.set({{P::threshold, -15.0f}, {P::gain, 15.0f}});
    const auto loud = rig.render(signals::noise(8192, 0.8f));
    EXPECT_EQ(loud[0], loud[1]);
    const auto out = rig.render(signals::silence(rig.samplesForSeconds(3.0)));
    EXPECT_TRUE(measures::isFiniteAndNormal(out[0]));
    EXPECT_LT(measures::peak(out[0], out[0].size() - 4096), 1e-6f);
}

TEST(DynamicsStepCompr, BadIndexesAndNonFiniteValuesAreRefused)
{
    DynamicsStepCompr model;
    EXPECT_EQ(model.setParameter(20, false, 1.0f), -1.0f);
    EXPECT_EQ(model.setParameter(-1, false, 1.0f), -1.0f);
    EXPECT_EQ(model.setParameterNormalised(20, false, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(model.setParameter(P::threshold, false, NAN), 0.0f);
    EXPECT_FLOAT_EQ(model.setParameter(P::release, false, INFINITY), 0.0f);
    EXPECT_FLOAT_EQ(model.setParameter(P::output, false, 99.0f), 1.0f);
    EXPECT_FLOAT_EQ(model.setParameterNormalised(P::sidechain, true, 0.5f), 240.0f);
}

TEST(DynamicsStepCompr, ProcessingAllocatesNothing)
{
    compressors::expectProcessingDoesNotAllocate<Rig>({P::mode, P::midSolo});
}

TEST(DynamicsStepComprConcurrency, ParametersAndMetersFromTheMessageThreadWhileProcessing)
{
    compressors::expectControlWhileProcessingIsSafe<Rig>(DynamicsStepCompr::numParameters, DynamicsStepCompr::numMeters);
}
} // namespace
