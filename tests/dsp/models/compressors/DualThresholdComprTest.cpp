#include "dsp/core/BlockOps.h"
#include "dsp/models/compressors/DualThresholdCompr.h"
#include "tests/dsp/models/compressors/CompressorChecks.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace dsptest;
using P = DualThresholdCompr::Param;
using M = DualThresholdCompr::Meter;
constexpr double rate = 44100.0;
constexpr int blockSize = SampleBlock::numSamples;

/** The main capacitor and discharge conductance of the six modes. */
constexpr double mainCapacitors[6] = {2e-6, 2e-6, 4e-6, 4e-6, 4e-6, 2e-6};
constexpr double dischargeConductances[6] = {1.6143613586465194e-05, 6.673117346768543e-06,
                                             6.666666666666667e-06, 4.5454545454545455e-06,
                                             4.5454545454545455e-06, 4.5454545454545455e-06};

/** A rig in left/right mode whose detectors are unfiltered ("Sidechain" 30 Hz). */
struct Rig : ModelRig
{
    static constexpr int type = DualThresholdCompr::type;

    explicit Rig(int inputs = 2, int outputs = 2) : ModelRig(type, inputs, outputs)
    {
        set({{P::latVert, 0.0f}, {P::leftSidechain, 30.0f}, {P::rightSidechain, 30.0f}});
    }

    /** Sets a row of channel A ("Left/Mid") and the same row of channel B. */
    void setBoth(int leftRow, int rightRow, float value)
    {
        set(leftRow, value);
        set(rightRow, value);
    }

    float meter(int index) { return facade().getMeter(index); }
};

/** The control voltage that a gain reduction reading shows. */
double voltageOfReduction(double dB)
{
    return (1.0 - std::pow(10.0, dB / 20.0)) / 10.0;
}

/** The diode's knee: 0 below kneeStart (< 0), x above -kneeStart, a quadratic between. */
double knee(double e, double kneeStart)
{
    if (e > -kneeStart)
        return e;
    if (e > kneeStart)
        return (e - kneeStart) * (e - kneeStart) / (-4.0 * kneeStart);
    return 0.0;
}

/** A channel's settings as the rows give them. */
struct Setting
{
    float threshold, dcThreshold; // rows 0..10
    int mode, model;
    float gainDb;

    /** The steady control voltage for a constant detector level d: the charge through the
        diode balances the discharge resistor. */
    double steadyVoltage(double d) const
    {
        double a = std::pow(10.0, gainDb / 20.0);
        double bias = dcThreshold / 10.0 * 0.4 + 0.05;
        if (model == 1)
            a *= 1.2, bias *= 0.8;
        const double thresholdGain = threshold / 10.0 * 3.5;
        const double kneeStart = model == 2 ? -0.07 : -0.06;
        const auto net = [&](double v)
        {
            const double g = std::max(0.001, (1.0 - 10.0 * v) * a);
            return knee(d * g * 0.6 * thresholdGain - bias - v, kneeStart) * 0.00125 -
                   dischargeConductances[mode] * v;
        };
        double low = 0.0, high = 1.0;
        for (int i = 0; i < 60; ++i)
            (net(0.5 * (low + high)) > 0.0 ? low : high) = 0.5 * (low + high);
        return 0.5 * (low + high);
    }

    void applyTo(Rig& rig) const
    {
        rig.set({{P::leftThreshold, threshold}, {P::rightDcThreshold, dcThreshold},
                 {P::leftMode, float(mode)}, {P::model, float(model)}, {P::leftGain, gainDb}});
    }
};

/** Renders a constant level through rig for numBlocks host blocks. */
Channels renderLevel(Rig& rig, int numBlocks, float level)
{
    return rig.render(signals::step(rig.samplesForBlocks(numBlocks), 0, level));
}

/** The release time constant in seconds: the main capacitor discharging through its resistor,
    integrated at 1.1 times the rate (times 1.15 in model 2, divided by it in model 1). */
double releaseSeconds(int mode, int model)
{
    const double modelFactor = model == 2 ? 1.15 : model == 1 ? 1.0 / 1.15 : 1.0;
    return 1.1 * modelFactor * mainCapacitors[mode] / dischargeConductances[mode];
}

TEST(DualThresholdCompr, ParameterTableAndInfo)
{
    expectParameterRows(DualThresholdCompr::type,
                        {{"Right/Side Gain", "dB", -6, 14, 0},
                         {"Right/Side Threshold", "", 0, 10, 0},
                         {"Right/Side DC Threshold", "", 0, 10, 0},
                         {"Right/Side Mode", "", 0, 5, 2},
                         {"Left/Mid Gain", "dB", -6, 14, 0},
                         {"Left/Mid Threshold", "", 0, 10, 0},
                         {"Left/Mid DC Threshold", "", 0, 10, 0},
                         {"Left/Mid Mode", "", 0, 5, 2},
                         {"Parallel Mix", "%", 0, 100, 0},
                         {"Level", "dB", -15, 15, 0},
                         {"Lat-Vert On/Off", "", 0, 1, 2},
                         {"Sidechain Right/Side", "Hz", 30, 480, 0},
                         {"Sidechain Left/Mid", "Hz", 30, 480, 0},
                         {"Right/Side Level", "dB", -15, 15, 0},
                         {"Left/Mid Level", "dB", -15, 15, 0},
                         {"Model", nullptr, 0, 2, 2},
                         {"Meter calibration", "dB", -36, 0, 0},
                         {"Fondo scala meter", "dB", 0, 24, 0},
                         {"Oversampling", nullptr, 0, 1, 2},
                         {"Stereo Link", nullptr, 0, 1, 2},
                         {"Harmonics", nullptr, -23, 15, 0}});

    Rig rig;
    expectInfo(rig.info(), {21, 6, false, 0});
    rig.set(P::oversampling, 1.0f);
    EXPECT_EQ(rig.info().latencySamples, 3);
}

TEST(DualThresholdCompr, StaticCurveFollowsTheDiodeAndDischargeBalance)
{
    // A constant level charges the main capacitor until the diode's current balances the
    // discharge resistor; the gain reduction reading shows the voltage reached.
    struct Case
    {
        Setting setting;
        float level;
    };
    const Case cases[] = {
        {{5.0f, 0.0f, 0, 0, 0.0f}, 0.3f},   {{10.0f, 0.0f, 3, 0, 0.0f}, 0.3f},
        {{10.0f, 5.0f, 1, 1, 6.0f}, 0.5f},  {{3.0f, 2.0f, 2, 2, -6.0f}, 1.0f},
        {{8.0f, 0.0f, 4, 0, 14.0f}, 0.2f},  {{10.0f, 10.0f, 0, 0, 0.0f}, 0.2f},
        {{10.0f, 10.0f, 0, 0, 0.0f}, 0.1f}, {{1.0f, 0.0f, 1, 2, 0.0f}, 0.7f},
    };

    for (const auto& c : cases)
    {
        const auto& s = c.setting;
        SCOPED_TRACE(testing::Message() << "threshold " << s.threshold << " dc " << s.dcThreshold
                                        << " mode " << s.mode << " model " << s.model << " gain "
                                        << s.gainDb << " level " << c.level);
        Rig rig;
        s.applyTo(rig);
        renderLevel(rig, 700, c.level);
        const double expected = s.steadyVoltage(c.level);
        EXPECT_NEAR(voltageOfReduction(rig.meter(M::leftGainReductionMeter)), expected,
                    1e-5 + 0.002 * expected);
    }
}

TEST(DualThresholdCompr, DcThresholdAboveTheDetectorKeepsTheGainAtUnity)
{
    // However large "Threshold" is, a detector level below the diode's bias charges nothing.
    Rig rig;
    rig.set({{P::leftThreshold, 10.0f}, {P::rightDcThreshold, 10.0f}});
    renderLevel(rig, 200, 0.1f);
    EXPECT_EQ(rig.meter(M::leftGainReductionMeter), 0.0f);

    // "Left/Mid DC Threshold" sets nothing: the bias follows "Right/Side DC Threshold".
    rig.set(P::rightDcThreshold, 0.0f);
    rig.set(P::leftDcThreshold, 10.0f);
    renderLevel(rig, 200, 0.1f);
    EXPECT_LT(rig.meter(M::leftGainReductionMeter), -1.0f);
}

TEST(DualThresholdCompr, GainReductionReachesTheAudioAndStopsAtMinusSixty)
{
    // A constant level in the side chain sets the gain; a quiet tone on the main inputs shows
    // it, against the same tone with the detector at rest.
    DualThresholdCompr model;
    model.prepare(2, 2, 44100.0f);
    for (auto [index, value] : {std::pair{P::latVert, 0.0f}, {P::leftSidechain, 30.0f},
                                {P::rightSidechain, 30.0f}, {P::leftThreshold, 10.0f},
                                {P::rightThreshold, 10.0f}})
        model.setParameter(index, false, value);

    const auto run = [&](float sideLevel, float& reductionDb)
    {
        model.reset();
        const auto tone = signals::sine(3000 * blockSize, 1000.0, rate, 0.01f);
        signals::Signal out(tone.size());
        SampleBlock in[3], blocks[2];
        std::fill_n(in[2].data, blockSize, sideLevel);
        for (size_t offset = 0; offset < tone.size(); offset += blockSize)
        {
            blockCopyFromArray(in[0], tone.data() + offset);
            blockCopyFromArray(in[1], tone.data() + offset);
            model.process(blocks, in, 1);
            std::copy(blocks[0].data, blocks[0].data + blockSize, out.begin() + long(offset));
        }
        reductionDb = model.getMeter(M::leftGainReductionMeter);
        return measures::goertzelAmplitude(out, 1000.0, rate, out.size() / 2);
    };

    float rest = 0.0f, reduced = 0.0f, floor = 0.0f;
    const double uncompressed = run(0.0f, rest);
    const double compressed = run(0.3f, reduced);
    EXPECT_EQ(rest, 0.0f);
    EXPECT_LT(reduced, -6.0f);
    EXPECT_NEAR(measures::toDb(compressed / uncompressed), reduced, 0.05);

    run(1.0e4f, floor);
    EXPECT_GE(floor, -60.0001f);
    EXPECT_LT(floor, -40.0f);
}

TEST(DualThresholdCompr, ReleaseDischargesThroughTheModesResistor)
{
    // With the detector silent the diode carries nothing: the main capacitor discharges
    // through its resistor alone. The mode row takes the integer part of its value.
    struct Case
    {
        float modeRow;
        int mode, model;
    };
    for (const auto& c : {Case{0.0f, 0, 0}, Case{1.0f, 1, 0}, Case{2.7f, 2, 0}, Case{3.0f, 3, 0},
                          Case{2.0f, 2, 1}, Case{2.0f, 2, 2}})
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.modeRow << " model " << c.model);
        Rig rig;
        rig.set({{P::leftThreshold, 10.0f}, {P::rightDcThreshold, 10.0f},
                 {P::leftMode, c.modeRow}, {P::model, float(c.model)}});
        renderLevel(rig, 100, 0.5f);
        const double tau = releaseSeconds(c.mode, c.model);
        const int gap = int(0.5 * tau * rate / 512.0) + 1;
        renderLevel(rig, 4, 0.0f);
        const double v0 = voltageOfReduction(rig.meter(M::leftGainReductionMeter));
        renderLevel(rig, gap, 0.0f);
        const double v1 = voltageOfReduction(rig.meter(M::leftGainReductionMeter));
        ASSERT_GT(v0, 0.01);
        EXPECT_NEAR(std::log(v0 / v1) / (gap * 512.0 / rate), 1.0 / tau, 0.01 / tau);
    }
}

TEST(DualThresholdCompr, ModesFourAndFiveReleaseInStages)
{
    // A second (and third) capacitor that charged with the main one feeds it back while it
    // discharges: the release slows down as it goes, where a single capacitor keeps its rate.
    const auto decayRate = [](Rig& rig, int numBlocks)
    {
        const double v0 = voltageOfReduction(rig.meter(M::leftGainReductionMeter));
        renderLevel(rig, numBlocks, 0.0f);
        const double v1 = voltageOfReduction(rig.meter(M::leftGainReductionMeter));
        return std::log(v0 / v1) / numBlocks;
    };

    for (auto [mode, staged] : {std::pair{3, false}, {4, true}, {5, true}})
    {
        SCOPED_TRACE(mode);
        Rig rig;
        rig.set({{P::leftThreshold, 10.0f}, {P::rightDcThreshold, 10.0f},
                 {P::leftMode, float(mode)}});
        renderLevel(rig, 600, 0.5f);
        renderLevel(rig, 1, 0.0f);
        const double early = decayRate(rig, 10);
        renderLevel(rig, 100, 0.0f);
        const double late = decayRate(rig, 40);
        if (staged)
            EXPECT_LT(late, 0.6 * early);
        else
            EXPECT_NEAR(late, early, 0.02 * early);
    }
}

TEST(DualThresholdCompr, AttackTimeScalesWithTheMainCapacitor)
{
    // Modes 1 and 2 differ in the main capacitor (2 and 4 uF) and hardly in the resistor: the
    // charge from a step takes twice as long with the larger one. A level just below the bias
    // keeps the diode in its knee, so the charge takes many blocks.
    const auto halfTime = [](int mode)
    {
        DualThresholdCompr model;
        model.prepare(1, 1, 44100.0f);
        for (auto [index, value] :
             {std::pair{P::leftSidechain, 30.0f}, {P::leftThreshold, 0.952381f},
              {P::rightDcThreshold, 0.0f}, {P::leftMode, float(mode)}})
            model.setParameter(index, false, value);

        SampleBlock in[1], out[1];
        std::fill_n(in[0].data, blockSize, 0.1f);
        std::vector<double> voltages;
        for (int block = 0; block < 4000; ++block)
        {
            model.process(out, in);
            voltages.push_back(voltageOfReduction(model.getMeter(M::leftGainReductionMeter)));
        }
        const double half = 0.5 * voltages.back();
        size_t k = 0;
        while (voltages[k] < half)
            ++k;
        const double before = k == 0 ? 0.0 : voltages[k - 1];
        return (double(k) + (half - before) / (voltages[k] - before)) * blockSize;
    };

    const double small = halfTime(1), large = halfTime(2);
    EXPECT_GT(small, 5.0 * blockSize);
    EXPECT_NEAR(large / small, 2.0, 0.05);
}

TEST(DualThresholdCompr, SidechainBelowThirtyTwoHertzLeavesTheDetectorUnfiltered)
{
    for (auto [frequency, compresses] :
         {std::pair{30.0f, true}, {31.0f, true}, {32.0f, false}, {200.0f, false}})
    {
        SCOPED_TRACE(frequency);
        Rig rig;
        rig.set({{P::leftThreshold, 10.0f}, {P::leftSidechain, frequency}});
        renderLevel(rig, 300, 0.3f);
        const float reduction = rig.meter(M::leftGainReductionMeter);
        if (compresses)
            EXPECT_LT(reduction, -6.0f);
        else
            EXPECT_GT(reduction, -0.01f);
    }
}

TEST(DualThresholdCompr, ParallelMixZeroGivesTheInputTimesLevelAtTheLatency)
{
    const auto input = signals::noise(512 * 400, 0.5f);
    for (float oversampling : {0.0f, 1.0f})
    {
        SCOPED_TRACE(oversampling);
        Rig rig(1);
        rig.set({{P::parallelMix, 0.0f}, {P::level, -6.0f}, {P::leftThreshold, 10.0f},
                 {P::oversampling, oversampling}});
        const auto out = rig.render(input);
        const size_t delay = oversampling > 0.5f ? 3 : 0;
        const float gain = std::pow(10.0f, -6.0f / 20.0f);
        for (size_t i = out[0].size() / 2; i < out[0].size(); ++i)
            ASSERT_NEAR(out[0][i], input[i - delay] * gain, 1e-5f) << i;
        EXPECT_EQ(out[0], out[1]);
    }
}

TEST(DualThresholdCompr, InactiveBlocksPassTheInputAtTheLatency)
{
    const auto input = signals::noise(512 * 20, 0.5f);
    for (float oversampling : {0.0f, 1.0f})
    {
        Rig rig;
        rig.set({{P::leftThreshold, 10.0f}, {P::oversampling, oversampling}});
        rig.render(input);
        rig.facade().setActive(0);
        const auto out = rig.render(input);
        const size_t delay = oversampling > 0.5f ? 3 : 0;
        for (size_t i = delay; i < out[0].size(); ++i)
            ASSERT_NEAR(out[0][i], input[i - delay], 1e-9f) << i; // plus the anti-denormal noise
    }
}

TEST(DualThresholdCompr, LatVertDecodesBackAndKeepsMonoMono)
{
    const int length = 512 * 60;
    Rig rig;
    rig.set({{P::latVert, 1.0f}});

    // Unprocessed (threshold 0, equal voicing), a tone on the left alone stays on the left.
    const auto left = rig.render(
        Channels{signals::sine(length, 1000.0, rate, 0.01f), signals::silence(length)});
    const double leftLevel = measures::goertzelAmplitude(left[0], 1000.0, rate, length / 2);
    EXPECT_NEAR(measures::toDb(leftLevel / 0.01), 0.0, 1.0);
    EXPECT_LT(measures::goertzelAmplitude(left[1], 1000.0, rate, length / 2), leftLevel * 1e-4);

    // Equal settings on both channels keep a mono input mono, compressed or not (model 0 voices
    // both channels alike).
    rig.set({{P::leftThreshold, 10.0f}, {P::rightThreshold, 10.0f}, {P::model, 0.0f}});
    rig.reset();
    const auto mono = rig.render(signals::noise(length, 0.7f));
    for (size_t i = 0; i < mono[0].size(); ++i)
        ASSERT_NEAR(mono[0][i], mono[1][i], 1e-6f) << i;
    EXPECT_LT(rig.meter(M::leftGainReductionMeter), -1.0f);
}

TEST(DualThresholdCompr, StereoLinkGivesBothChannelsTheAveragedDetector)
{
    const int length = 512 * 200;
    const Channels leftOnly{signals::step(length, 0, 0.6f), signals::silence(length)};
    for (auto [link, rightCompresses] : {std::pair{0.0f, false}, {1.0f, true}})
    {
        Rig rig;
        rig.set({{P::leftThreshold, 10.0f}, {P::rightThreshold, 10.0f}, {P::stereoLink, link}});
        rig.render(leftOnly);
        const float right = rig.meter(M::rightGainReductionMeter);
        const float left = rig.meter(M::leftGainReductionMeter);
        EXPECT_LT(left, -1.0f);
        if (rightCompresses)
            EXPECT_NEAR(right, left, 1e-4f);
        else
            EXPECT_EQ(right, 0.0f);
    }
}

TEST(DualThresholdCompr, OversamplingLowersTheAliasesOfAHighToneNotItsLevel)
{
    // The second harmonic of a driven 15 kHz tone lies at 30 kHz: without oversampling it
    // folds to 14.1 kHz.
    const int length = 512 * 100;
    const auto measure = [&](float oversampling, float amplitude, float harmonicsDb, double f)
    {
        Rig rig;
        rig.set({{P::oversampling, oversampling}, {P::harmonics, harmonicsDb}});
        const auto out = rig.render(signals::sine(length, 15000.0, rate, amplitude));
        return measures::toDb(measures::goertzelAmplitude(out[0], f, rate, length / 2));
    };

    const double aliasPlain = measure(0.0f, 0.3f, 15.0f, 14100.0);
    const double aliasOversampled = measure(1.0f, 0.3f, 15.0f, 14100.0);
    EXPECT_GT(aliasPlain, -60.0);
    EXPECT_LT(aliasOversampled, aliasPlain - 20.0);

    for (double f : {15000.0})
        EXPECT_NEAR(measure(1.0f, 0.05f, -23.0f, f), measure(0.0f, 0.05f, -23.0f, f), 0.5);
}

TEST(DualThresholdCompr, MetersReadLevelsGainReductionAndHarmonics)
{
    Rig rig;
    rig.set({{P::leftThreshold, 10.0f}, {P::rightDcThreshold, 0.0f}, {P::rightGain, 6.0f}});
    const auto tone = signals::sine(512 * 100, 1000.0, rate, 0.2f);
    rig.render(tone);

    const float reduction = rig.meter(M::leftGainReductionMeter);
    EXPECT_LT(reduction, -1.0f);
    EXPECT_NEAR(rig.meter(M::leftGainReductionMeter), reduction * 0.96f, 1e-5f);
    EXPECT_NEAR(rig.facade().getMeter(M::leftGainReductionMeter), reduction * 0.96f * 0.96f, 1e-5f);
    EXPECT_FLOAT_EQ(rig.model().query(3, 0, M::leftOutputMeter), rig.meter(M::leftOutputMeter));
    EXPECT_EQ(rig.model().query(2, 0, M::leftOutputMeter), 0.0f);

    // Channel B's input reading adds its "Gain", and takes 3 dB off in Lat-Vert mode.
    const float leftIn = rig.meter(M::leftInputMeter);
    EXPECT_GT(leftIn, -40.0f);
    EXPECT_NEAR(rig.meter(M::rightInputMeter), leftIn + 6.0f, 0.01f);
    rig.set(P::latVert, 1.0f);
    rig.render(signals::silence(512));
    EXPECT_NEAR(rig.meter(M::rightInputMeter) - rig.meter(M::leftInputMeter), 3.0f, 0.5f);
    EXPECT_EQ(rig.meter(8), 0.0f);

    // The harmonics reading grows with "Harmonics", and reads a floor, not minus infinity,
    // once the harmonics have gone.
    const auto harmonicsAt = [&](float dB)
    {
        Rig driven;
        driven.set(P::harmonics, dB);
        driven.render(tone);
        return driven.meter(M::leftHarmonicsMeter);
    };
    EXPECT_GT(harmonicsAt(15.0f), harmonicsAt(-10.0f) + 5.0f);
    Rig quiet;
    quiet.render(signals::silence(512));
    EXPECT_EQ(quiet.meter(M::leftHarmonicsMeter), DualThresholdCompr::noHarmonicsDb);
}

TEST(DualThresholdCompr, SilenceStaysSilentAndMonoFeedsBothOutputs)
{
    for (float oversampling : {0.0f, 1.0f})
    {
        Rig rig(1);
        rig.set({{P::leftThreshold, 10.0f}, {P::harmonics, 15.0f}, {P::oversampling, oversampling}});
        const auto loud = rig.render(signals::noise(8192, 0.8f));
        EXPECT_EQ(loud[0], loud[1]);
        const auto out = rig.render(signals::silence(rig.samplesForBlocks(300)));
        EXPECT_TRUE(measures::isFiniteAndNormal(out[0]));
        EXPECT_LT(measures::peak(out[0], out[0].size() - 4096), 1e-6f);
    }
}

TEST(DualThresholdCompr, BadIndexesAndNonFiniteValuesAreRefused)
{
    DualThresholdCompr model;
    EXPECT_EQ(model.setParameter(21, false, 1.0f), -1.0f);
    EXPECT_EQ(model.setParameter(-1, false, 1.0f), -1.0f);
    EXPECT_EQ(model.setParameterNormalised(21, false, 0.5f), 0.0f);
    EXPECT_FLOAT_EQ(model.setParameter(P::leftThreshold, false, NAN), 0.0f);
    EXPECT_FLOAT_EQ(model.setParameter(P::level, false, -INFINITY), 0.0f);
    EXPECT_FLOAT_EQ(model.setParameter(P::rightMode, false, 9.0f), 1.0f);
    EXPECT_FLOAT_EQ(model.setParameterNormalised(P::harmonics, true, 0.5f), -4.0f);
}

TEST(DualThresholdCompr, ProcessingAllocatesNothing)
{
    compressors::expectProcessingDoesNotAllocate<Rig>({P::oversampling, P::latVert, P::model, P::leftMode});
}

TEST(DualThresholdComprConcurrency, ParametersAndMetersFromTheMessageThreadWhileProcessing)
{
    compressors::expectControlWhileProcessingIsSafe<Rig>(DualThresholdCompr::numParameters, DualThresholdCompr::numMeters);
}
} // namespace
