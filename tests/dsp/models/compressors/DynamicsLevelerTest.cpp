/*
 * Checks DynamicsLeveler against an independent model of its cell, then runs the checks shared
 * with other compressors on it. The anonymous namespace holds that model: the resistance law, the
 * output divider, the release zones and a solver for the voltage a steady tone holds. Most tests
 * build a Rig, which sets known parameters and renders silence until the level glides have ended,
 * then change a few parameters and compare tone gains, samples or meter readings. Each measurement
 * of a tone gain starts from reset, because the cell remembers earlier signal for seconds. Meter
 * queries also change what the next query returns, so their order in a test matters.
 */
#include "dsp/core/BlockOps.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/models/compressors/DynamicsLeveler.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/models/compressors/CompressorChecks.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
using namespace dsptest;
using P = DynamicsLeveler::Param;
using M = DynamicsLeveler::Meter;
// The expected coefficients, the test tones and the measuring windows all follow from this rate.
// It cannot change alone: the release test uses a literal 441, one period of 100 Hz at 44100, and
// the solo test skips a literal 22050 samples.
constexpr double rate = 44100.0;

/** The output divider of a cell resistance in ohms. */
double divider(double ohms, bool limit)
{
    // At the dark resistance of 1 megohm the fraction is 1/1.068, so compress mode gives exactly 1
    // and limit mode 1.086/1.068 = 1.017.
    return (limit ? 1.086 : 1.068) * ohms / (ohms + 68000.0);
}

/** The cell's resistance law for the excess x of the cell voltage over its knee. */
double cellOhms(double x)
{
    // Two mirrored branches are needed because a negative base raised to 1.5 is NaN. The law falls
    // from 1 megohm at x = 0 through 1000 ohms at x = 1, where both branches meet, to 1 ohm at x =
    // 2.
    return x < 1.0 ? 1000.0 * std::pow(1000.0, std::pow(1.0 - x, 1.5))
                   : 1000.0 * std::pow(1000.0, -std::pow(x - 1.0, 1.5));
}

// The static curve and the voltage read back in the release test share this one shape, so both
// convert between voltage and excess in the same way.
Clipper cellKnee()
{
    Clipper knee;
    knee.setShape(Clipper::thresholdExcessKnee, 0.35f, -0.35f, 0.25f, -0.25f);
    return knee;
}

// The one-pole coefficient with which a value falls by 40 dB, to a hundredth, in the given time:
// after rate * seconds steps the factor (1 - c) has multiplied up to 10^-2. One second gives about
// 1.04e-4 per sample. The time must be above zero.
double fallCoefficient(double seconds)
{
    return 1.0 - std::pow(10.0, -2.0 / (rate * seconds));
}

/** The release coefficient per sample at cell voltage v (time-constant modifier 1). */
double releaseAt(double v)
{
    if (v > 0.57)
        return fallCoefficient(1.0);
    // The time grows tenfold over this 0.1 V zone and joins its neighbours without a jump: 1 s at
    // 0.57 V, 3.16 s at 0.52 V and 10 s at 0.47 V.
    if (v > 0.47)
        return fallCoefficient(std::pow(10.0, (0.57 - v) * 10.0));
    return fallCoefficient(10.0);
}

/** The cell voltage a steady sine of amplitude (at the detector, after its filter) holds with
    the given drive: the mean charging over a period equals the mean discharge. */
double steadyCellVoltage(double amplitude, double drive, bool limit, double reduction,
                         double attackSeconds)
{
    const auto knee = cellKnee();
    const double attack = fallCoefficient(attackSeconds);
    // The net charge over a period if the cell stood still at v. Only its sign is used, so the sum
    // is not divided by the number of phases. The cell shapes its own drive here, since q is taken
    // at the resistance that v itself produces.
    const auto drift = [&](double v)
    {
        const double r = cellOhms(knee.thresholdExcess(float(v)));
        // In limit mode the detector taps the divider inside its lower arm, where 68000 + 2700
        // ohms make up the 70700. Reduction is a fraction from 0 to 1, so at full reduction 810 of
        // the 2700 ohms still count.
        const double q = limit ? 1.068 * (r + (1.0 - 0.7 * reduction) * 2700.0) / (r + 70700.0)
                               : 1.068 * r / (r + 68000.0);
        constexpr int phases = 2000;
        double sum = 0.0;
        for (int i = 0; i < phases; ++i)
        {
            // The rectified sine repeats every half period, so phases from 0 to pi are enough; the
            // 0.5 samples the middle of each step.
            const double h =
                q * amplitude * std::abs(std::sin(M_PI * (i + 0.5) / phases)) * drive - v;
            // Above the cell voltage the signal charges with the attack, below it the cell
            // discharges with the release of its zone. The two rates differ widely, so the balance
            // lies well above the mean of the rectified signal.
            sum += h * (h >= 0.0 ? attack : releaseAt(v));
        }
        return sum;
    };
    // Bisection for the zero of the drift. A positive drift means that the cell would still charge
    // at mid, so the balance lies higher and low moves up. Eighty halvings of 5 V go down to the
    // resolution of a double; a balance above 5 V would come back as 5.
    double low = 0.0, high = 5.0;
    for (int i = 0; i < 80; ++i)
    {
        const double mid = 0.5 * (low + high);
        (drift(mid) > 0.0 ? low : high) = mid;
    }
    return low;
}

// The common starting point of the tests, which then state only what they vary. Parallel at 100 %
// leaves out the dry signal, and peak reduction at 0 keeps the cell from being driven hard. Output
// has to be set, as a model whose parameters were not pushed stays silent.
void pushDefaults(ModelRig& rig)
{
    rig.set({{P::gain, 50.0f},
             {P::peakReduction, 0.0f},
             {P::compLimit, 0.0f},
             {P::sideGain, 50.0f},
             {P::sidePeakReduction, 0.0f},
             {P::sideCompLimit, 0.0f},
             {P::model, 1.0f},
             {P::inLevel, 0.0f},
             {P::midSideMode, 0.0f},
             {P::sidechain, 0.0f},
             {P::parallel, 100.0f},
             {P::output, 0.0f},
             {P::meterCalibration, -18.0f},
             {P::meterFullScale, 0.0f},
             {P::harmonics, -15.0f},
             {P::midSolo, 0.0f},
             {P::sideSolo, 0.0f},
             {P::oversampling, 0.0f},
             {P::timeConstantModifier, 0.0f}});
}

struct Rig : ModelRig
{
    static constexpr int type = DynamicsLeveler::type;

    // With push false the model keeps its initial state, which the silence test needs. The
    // settling comes after the push because the new levels are approached by a glide.
    explicit Rig(int inputs = 2, int outputs = 2, bool push = true)
        : ModelRig(type, inputs, outputs)
    {
        if (push)
            pushDefaults(*this);
        settle();
    }

    /** Half a second of silence in whole host blocks (the facade stays direct), so that the
        level glides reach their targets. */
    void settle() { render(signals::silence(samplesForBlocks(44))); }

    /** The steady gain (linear) of a tone of amplitude at frequencyHz, from reset. */
    double toneGain(float amplitude, double frequencyHz = 1000.0, double seconds = 3.0,
                    size_t channel = 0)
    {
        // The reset drops the charge left by an earlier tone, and the settling ends the level
        // glides before the tone starts.
        reset();
        settle();
        const auto out =
            render(signals::sine(samplesForSeconds(seconds), frequencyHz, rate, amplitude));
        // Only the last half second counts, so the attack stays out of the result. The tone must
        // last at least that long, or the unsigned start index wraps. Since a single frequency is
        // measured, added harmonics do not count as gain.
        return measures::goertzelAmplitude(out[channel], frequencyHz, rate,
                                           out[channel].size() - size_t(rate * 0.5)) /
               amplitude;
    }
};

double gainLaw(double n)
{
    // Takes the knob as a fraction from 0 to 1. At 0.1 the linear part reaches 0.707 and the
    // decibel part starts at -3 dB, or 0.708, so they join. The middle gives 8.2 dB, a gain of
    // 2.57, and the top 22.2 dB.
    return n < 0.1 ? 7.07 * n : std::pow(10.0, (28.0 * n - 5.8) / 20.0);
}
} // namespace

TEST(DynamicsLeveler, ParameterTableAsGiven)
{
    // The row order is the parameter index. There are 19 rows, so the count in the info test and
    // the rejected index 19 further down must change along with this table.
    expectParameterRows(DynamicsLeveler::type, {{"Gain", nullptr, 0, 100, 0},
                                                {"Peak Reduction", nullptr, 0, 100, 0},
                                                {"Comp/Limit", nullptr, 0, 1, 2},
                                                {"Side Gain", nullptr, 0, 100, 0},
                                                {"Side Peak Reduction", nullptr, 0, 100, 0},
                                                {"Side Comp/Limit", nullptr, 0, 1, 2},
                                                {"Model", "", 0, 1, 2},
                                                {"In Level", "dB", -15, 15, 0},
                                                {"Mid-Side Mode", "", 0, 1, 2},
                                                {"Sidechain", "Hz", 0, 480, 0},
                                                {"Parallel", "%", 0, 100, 0},
                                                {"Output", "dB", -15, 15, 0},
                                                {"Meter calibration", "dB", -36, 0, 0},
                                                {"Fondo scala meter", "dB", 0, 24, 0},
                                                {"Harmonics", nullptr, -15, 15, 0},
                                                {"Mid Solo", "", 0, 1, 2},
                                                {"Side Solo", "", 0, 1, 2},
                                                {"Oversampling", nullptr, 0, 2, 2},
                                                {"Time Constant modifier", nullptr, -1, 1, 0}});
}

TEST(DynamicsLeveler, InfoReportsTheRowsAndTheLatencyOfTheOversamplingAtOnce)
{
    Rig rig;
    expectInfo(rig.info(), {19, 6, false, 0});
    // The latency is read straight after the change with nothing rendered in between. Ending on
    // setting 0 also checks that it falls again.
    for (const auto& [setting, latency] : {std::pair{1.0f, 3}, {2.0f, 4}, {0.0f, 0}})
    {
        rig.set(P::oversampling, setting);
        EXPECT_EQ(rig.info().latencySamples, latency) << setting;
    }
}

TEST(DynamicsLeveler, OutOfRangeAndNonFiniteValuesAreClampedAndBadIndexesIgnored)
{
    DynamicsLeveler model;
    EXPECT_FLOAT_EQ(model.setParameter(P::gain, false, NAN), 0.0f);
    // A value that is not finite becomes 0 and not the nearer end of the range, which would be -15
    // here. A finite one such as the 5 below is clamped to the end.
    EXPECT_FLOAT_EQ(model.setParameter(P::output, false, -INFINITY), 0.0f);
    EXPECT_FLOAT_EQ(model.setParameter(P::timeConstantModifier, false, 5.0f), 1.0f);
    // The two setters answer a bad index differently: -1 here, but 0 from the normalised one.
    EXPECT_EQ(model.setParameter(19, false, 1.0f), -1.0f);
    EXPECT_EQ(model.setParameterNormalised(19, false, 0.5f), 0.0f);
    // A two-position parameter comes back as one of its positions, so 0.7 reads as 1.
    EXPECT_FLOAT_EQ(model.setParameterNormalised(P::model, true, 0.7f), 1.0f);
    EXPECT_EQ(model.getMeter(8), 0.0f);
}

TEST(DynamicsLeveler, SilentUntilTheOutputIsSetThenTheDryMixIsTheInputThroughInLevel)
{
    Rig fresh(2, 2, false);
    const auto in = signals::noise(4096, 0.5f);
    EXPECT_EQ(measures::peak(fresh.render(Channels{in, in})[0]), 0.0f);

    Rig rig;
    // Parallel at 0 leaves only the dry path. The comparison below starts at the first sample,
    // with no settling after this change and no latency to allow for, since oversampling is off.
    rig.set({{P::parallel, 0.0f}, {P::inLevel, -6.0f}});
    const auto out = rig.render(Channels{in, in});
    const float g = std::pow(10.0f, -6.0f / 20.0f);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_NEAR(out[1][i], in[i] * g, 1.0e-6f) << i;
}

TEST(DynamicsLeveler, DarkCellPassesTheGainLawThroughTheDivider)
{
    // A quiet tone leaves the cell dark (1 megohm): the divider is 1 in compress mode, 1.017
    // in limit mode, and "Gain" falls linearly to silence below 10 %.
    for (const bool limit : {false, true})
        for (const double n : {0.0, 0.05, 0.1, 0.5, 1.0})
        {
            SCOPED_TRACE(testing::Message() << (limit ? "limit " : "compress ") << n);
            Rig rig;
            rig.set({{P::gain, float(100.0 * n)}, {P::compLimit, limit ? 1.0f : 0.0f}});
            // The tolerance is relative to the gain; the small fixed part is what remains for n =
            // 0, where the expected output is silence.
            EXPECT_NEAR(rig.toneGain(1.0e-4f, 5000.0, 1.0), gainLaw(n) * divider(1.0e6, limit),
                        0.002 * gainLaw(n) + 1.0e-6);
        }
    EXPECT_NEAR(gainLaw(0.1), std::pow(10.0, -3.0 / 20.0), 0.001);
}

TEST(DynamicsLeveler, StaticCurveFollowsTheCellBalance)
{
    // Mean charging equals mean discharge at the held cell voltage; the tone then sees that
    // voltage's divider and the emphasis of the cell's excess.
    struct Case
    {
        bool limit;
        int model;
        float reduction;
        float amplitude;
    };
    const auto knee = cellKnee();
    for (const auto& c :
         {Case{false, 1, 30.0f, 0.3f}, Case{false, 1, 60.0f, 0.3f}, Case{false, 1, 90.0f, 0.1f},
          Case{true, 1, 60.0f, 0.3f}, Case{false, 0, 60.0f, 0.3f}, Case{true, 0, 90.0f, 0.5f}})
    {
        SCOPED_TRACE(testing::Message()
                     << (c.limit ? "limit" : "compress") << ", model " << c.model << ", reduction "
                     << c.reduction << ", amplitude " << c.amplitude);
        Rig rig;
        rig.set({{P::peakReduction, c.reduction},
                 {P::compLimit, c.limit ? 1.0f : 0.0f},
                 {P::model, float(c.model)}});
        constexpr double f = 1000.0;
        // The quiet tone reads the gain with the cell dark. Dividing by it cancels the gain knob
        // and other fixed factors, leaving only what the cell does.
        const double quiet = rig.toneGain(1.0e-4f, f);
        // Six seconds let the cell reach its balance, as the slowest release takes 10 s for 40 dB.
        const double loud = rig.toneGain(c.amplitude, f, 6.0);

        BiquadSection detector;
        detector.sampleRate = float(rate);
        detector.setPeak(-1.0f, 360.0f, 0.5f);
        const double n = c.reduction / 100.0;
        // The solver expects the level behind the detector's filter, hence the magnitude at the
        // tone's frequency. The drive reaches 34 dB at full reduction; 60 % gives 20.4 dB, a
        // factor of 10.5. Model 0 charges with twice the time of model 1.
        const double v = steadyCellVoltage(c.amplitude * detector.magnitudeAt(float(f)),
                                           std::pow(10.0, 34.0 * n / 20.0), c.limit, n,
                                           c.model == 0 ? 0.12 : 0.06);
        const double x = knee.thresholdExcess(float(v));

        FirstOrderSection emphasis;
        emphasis.sampleRate = float(rate);
        emphasis.setHighpass(2500.0f);
        // This is the delay of one sample, z to the power -1, at the tone's frequency. The
        // response below subtracts a1, so the section stores its feedback coefficient with the
        // sign that is added in the recursion.
        const auto z = std::polar(1.0, -2.0 * M_PI * f / rate);
        const auto highpass =
            (double(emphasis.b0) + double(emphasis.b1) * z) / (1.0 - double(emphasis.a1) * z);
        // The highpassed signal is added in proportion to the excess, with a sign that depends on
        // the model: model 0 takes highs away and model 1 adds them. A dark cell has x = 0 and
        // adds nothing, so the quiet reference needs no such factor.
        const double amount = c.model == 0 ? -0.55 : 0.75;
        const double expected = divider(cellOhms(x), c.limit) / divider(1.0e6, c.limit) *
                                std::abs(1.0 + highpass * x * amount);

        EXPECT_NEAR(measures::toDb(loud / quiet), measures::toDb(expected), 0.5);
        // Ensures that the case really compresses; with an idle cell both sides of the comparison
        // above would be near 0 dB and agree trivially.
        EXPECT_LT(measures::toDb(loud / quiet), -1.0);
    }
}

TEST(DynamicsLeveler, ReleaseSlowsFromTheFastToTheSlowTimeConstantAsTheCellRecovers)
{
    // After a hard drive a quiet 100 Hz tone reads the divider block by block; the cell voltage
    // follows from the resistance law and falls by the release of its zone.
    Rig rig;
    rig.set(P::peakReduction, 100.0f);
    // Far below the 2500 Hz highpass of the emphasis, so the gain of this tone is almost the
    // divider alone and can be turned back into a resistance.
    constexpr double f = 100.0;
    constexpr float quiet = 1.0e-5f; // leaves the detector near 0 even at full drive
    const double darkGain = rig.toneGain(quiet, f, 1.0);

    auto x = signals::sine(rig.samplesForSeconds(1.0), f, rate, 0.5f);
    const auto tail = signals::sine(rig.samplesForSeconds(6.0), f, rate, quiet);
    x.insert(x.end(), tail.begin(), tail.end());
    rig.reset();
    rig.settle();
    const auto out = rig.render(Channels{x, x});

    const auto knee = cellKnee();
    const auto voltageOf = [&](double k)
    {
        // The compress divider solved for its resistance. The dark divider is 1, so a gain
        // relative to the dark gain is k itself: k = 1 gives 1 megohm and k = 0.5 about 59900
        // ohms. The bisection then inverts the resistance law, where too high a resistance means
        // too low a voltage.
        const double ohms = 68000.0 * k / (1.068 - k);
        double low = 0.0, high = 3.0;
        for (int i = 0; i < 60; ++i)
        {
            const double mid = 0.5 * (low + high);
            (cellOhms(knee.thresholdExcess(float(mid))) > ohms ? low : high) = mid;
        }
        return 0.5 * (low + high);
    };
    // Windows of one period; the release of a pair of windows is the mean of its ends'.
    const size_t window = 441, start = size_t(rate * 1.05);
    std::vector<double> volts;
    // The readings start 50 ms after the loud second, clear of the change of level, and stop short
    // of the end of the output. Each step of 441 samples is 10 ms.
    for (size_t begin = start; begin + window <= out[0].size() - 512; begin += window)
        volts.push_back(
            voltageOf(measures::goertzelAmplitude(out[0], f, rate, begin, begin + window) / quiet /
                      darkGain));

    // Spans over which the voltage falls by 0.01 V within one zone; the release over a span is
    // the mean of its windows' releases (from 1 s to 10 s to fall by 40 dB).
    const auto zoneOf = [](double v) { return v > 0.57 ? 0 : (v > 0.47 ? 1 : 2); };
    int zonesSeen[3] = {};
    // Each span starts where the last one ended. Near 0.4 V the slow release loses about 0.0018 V
    // per window, so a span takes about six windows; in the fast zone a single window is enough.
    for (size_t w = 0; w < volts.size();)
    {
        size_t end = w + 1;
        double expected = releaseAt(volts[w]);
        // Adds the windows up to but not including the one that ends the span, so the sum has end
        // - w terms, the divisor used below.
        while (end < volts.size() && volts[w] - volts[end] < 0.01)
            expected += releaseAt(volts[end++]);
        // The data ran out before the voltage had fallen by 0.01 V, so this span is dropped.
        if (end == volts.size())
            break;
        if (volts[end] > 0.3 && zoneOf(volts[w]) == zoneOf(volts[end]))
        {
            expected /= double(end - w);
            // Solves volts[end] = volts[w] * (1 - c)^N for c, where N is the number of samples
            // between the two windows.
            const double measured =
                1.0 - std::pow(volts[end] / volts[w], 1.0 / double(window * (end - w)));
            // In the middle zone the release changes by 26 % per 0.01 V, so it is also that
            // sensitive to the voltage read back.
            const double tolerance = zoneOf(volts[w]) == 1 ? 0.25 : 0.1;
            EXPECT_NEAR(measured, expected, tolerance * expected) << "at " << volts[w] << " V";
            ++zonesSeen[zoneOf(volts[w])];
        }
        w = end;
    }
    // Without this the test would pass even if no span had been compared in a zone.
    for (const int seen : zonesSeen)
        EXPECT_GT(seen, 0);
}

TEST(DynamicsLeveler, MidSideWithoutReductionRebuildsTheStereoInput)
{
    // The side runs at four times the half difference and is scaled back by a quarter.
    const Channels in{signals::noise(8192, 1.0e-3f, 1), signals::noise(8192, 5.0e-4f, 2)};
    Channels outputs[2];
    for (const float midSide : {0.0f, 1.0f})
    {
        Rig rig;
        // Both gain knobs stand at 50 from the defaults. With unequal gains the mid and side would
        // no longer add up to the original channels.
        rig.set(P::midSideMode, midSide);
        rig.settle(); // the mid and side gains glide only while their path runs
        outputs[midSide > 0.5f ? 1 : 0] = rig.render(in);
    }
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < in[c].size(); ++i)
            ASSERT_NEAR(outputs[1][c][i], outputs[0][c][i], 1.0e-7f) << c << " " << i;
}

TEST(DynamicsLeveler, MetersReadTheCellAndQueriesLetTheReadingsFall)
{
    Rig rig;
    auto& facade = rig.facade();
    EXPECT_EQ(facade.getMeter(M::harmonicsMeter), -1000.0f);

    rig.set({{P::peakReduction, 80.0f}, {P::harmonics, 15.0f}});
    // The quiet tone has to come first, because the meters read below must show the loud one.
    const double quiet = rig.toneGain(1.0e-4f);
    const double loud = rig.toneGain(0.3f);
    // Kept in a variable because the query itself lowers the reading: the next one returns 0.96
    // times this value with no audio in between, so -5 dB would become -4.8 dB.
    const float shown = facade.getMeter(M::gainReductionMeter);
    EXPECT_LT(shown, -1.0f);
    EXPECT_NEAR(shown, measures::toDb(loud / quiet), 2.0);
    EXPECT_FLOAT_EQ(facade.getMeter(M::gainReductionMeter), shown * 0.96f);

    const float harmonics = facade.getMeter(M::harmonicsMeter);
    EXPECT_GT(harmonics, -1000.0f);
    // This meter falls by a fixed step per query, about 0.061, and not by a factor.
    EXPECT_NEAR(facade.getMeter(M::harmonicsMeter), harmonics + 7.0f * std::log10(0.98f), 1.0e-4);
    EXPECT_GT(facade.getMeter(M::inputMeter), -60.0f);
    EXPECT_GT(facade.getMeter(M::outputMeter), -60.0f);
    // Outside mid-side mode these three stay at 0 even after a loud tone.
    for (const int sideMeter : {1, 3, 5})
        EXPECT_EQ(facade.getMeter(sideMeter), 0.0f) << sideMeter;
}

TEST(DynamicsLeveler, MeteringOffLeavesTheLevelMetersAndNotTheSound)
{
    Rig metered, unmetered;
    static_cast<DynamicsLeveler&>(unmetered.model()).setMetering(false);
    // Read after the rig has rendered its settling silence, so this is the value the level meters
    // must still hold after the tone.
    const float resting = unmetered.facade().getMeter(M::inputMeter);
    for (auto* rig : {&metered, &unmetered})
        rig->set({{P::peakReduction, 60.0f}});

    const auto tone = signals::sine(8192, 1000.0, rate, 0.5f);
    // The comparison is exact: metering may not alter a single sample.
    EXPECT_EQ(metered.render(tone), unmetered.render(tone));
    EXPECT_GT(metered.facade().getMeter(M::inputMeter), -60.0f);
    EXPECT_EQ(unmetered.facade().getMeter(M::inputMeter), resting);
    EXPECT_EQ(unmetered.facade().getMeter(M::outputMeter), resting);
    // Gain reduction is reported even with metering off. Both sides are first queries, so the fall
    // per query affects them equally.
    EXPECT_EQ(metered.facade().getMeter(M::gainReductionMeter),
              unmetered.facade().getMeter(M::gainReductionMeter));
}

TEST(DynamicsLeveler, SoloingTheMidMutesTheProcessedSide)
{
    Rig rig;
    rig.set({{P::midSideMode, 1.0f}, {P::sideSolo, 1.0f}});
    const auto tone = signals::sine(rig.samplesForSeconds(1.0), 1000.0, rate, 0.01f);
    // Equal channels have no difference signal, so with sideSolo on almost nothing is left to
    // hear.
    const Channels in{tone, tone};
    const auto muted = rig.render(in);
    // The first half second is skipped to leave out the gain glides.
    EXPECT_LT(measures::rms(muted[0], 22050), 1.0e-5);

    rig.set(P::sideSolo, 0.0f);
    const auto both = rig.render(in);
    EXPECT_GT(measures::rms(both[0], 22050), 1.0e-3);
}

TEST(DynamicsLeveler, SideChainDrivesTheCellInsteadOfTheInput)
{
    DynamicsLeveler model;
    for (const auto& [index, value] : {std::pair{P::output, 0.0f},
                                       {P::parallel, 100.0f},
                                       {P::gain, 50.0f},
                                       {P::peakReduction, 90.0f}})
        model.setParameter(index, false, value);
    SampleBlock in[4], out[2];
    const auto gainWith = [&](int sideChainCount, float chainLevel)
    {
        // The charge from the previous run would otherwise carry over into this one.
        model.reset();
        float peak = 0.0f;
        for (int block = 0; block < 8000; ++block)
        {
            for (int i = 0; i < SampleBlock::numSamples; ++i)
            {
                // The literal 32 must equal SampleBlock::numSamples, or the phase would jump
                // between blocks.
                const float phase = float(2.0 * M_PI * 1000.0 * (block * 32 + i) / rate);
                in[0].data[i] = in[1].data[i] = 1.0e-3f * std::sin(phase);
                in[2].data[i] = in[3].data[i] = chainLevel * std::sin(phase);
            }
            model.process(out, in, sideChainCount);
            // Of about 5.8 s only the last 100 blocks, some 73 ms, are read, when the cell has
            // settled. The result is an output level, but the input is the same in each run, so
            // differences between runs are differences in gain.
            if (block >= 7900)
                peak = std::max(peak, blockPeak(out[0].data));
        }
        return measures::toDb(peak);
    };
    // Without a side chain the 0.001 input drives the cell itself and is too weak to move it much,
    // which makes this the reference.
    const double free = gainWith(0, 0.0f);
    EXPECT_LT(gainWith(1, 0.5f) - free, -3.0);
    EXPECT_LT(gainWith(2, 0.5f) - free, -3.0);
}

TEST(DynamicsLeveler, OversamplingLowersTheAliasesOfTheHarmonicsNotTheLevel)
{
    // Harmonics go from the bottom of their range, where the defaults put them, to the top, so
    // that there are aliases to lower.
    compressors::expectOversamplingLowersTheAlias<Rig>(
        P::oversampling, 0.9f, [](Rig& rig) { rig.set(P::harmonics, 15.0f); });
}

TEST(DynamicsLeveler, BypassKeepsTheReportedLatency)
{
    compressors::expectBypassKeepsTheLatency<Rig>(P::oversampling);
}

TEST(DynamicsLeveler, ProcessingAllocatesNothingAlsoWhenModesChange)
{
    compressors::expectProcessingDoesNotAllocate<Rig>({P::midSideMode, P::oversampling});
}

TEST(DynamicsLeveler, ProcessesInPlaceForAnEmbeddingOwner)
{
    compressors::expectInPlaceProcessingMatches<DynamicsLeveler>(
        [](DynamicsLeveler& model)
        {
            // The 70 % mix needs the dry input as well as the processed signal, so output written
            // over input that is still needed would show. Output must be set here, or two silent
            // results would match.
            for (const auto& [index, value] : {std::pair{P::parallel, 70.0f},
                                               {P::peakReduction, 80.0f},
                                               {P::output, 0.0f},
                                               {P::midSideMode, 1.0f},
                                               {P::oversampling, 2.0f}})
                model.setParameter(index, false, value);
        });
}

TEST(DynamicsLeveler, WorksFromTheLowestToTheHighestRate)
{
    compressors::expectEveryRateWorks<Rig>(P::oversampling);
}

TEST(DynamicsLeveler, MonoInputFeedsBothOutputs)
{
    compressors::expectMonoInputFeedsBothOutputs<Rig>();
}

TEST(DynamicsLeveler, SilenceGivesSilence)
{
    for (const float oversampling : {0.0f, 2.0f})
    {
        SCOPED_TRACE(oversampling);
        Rig rig;
        rig.set(
            {{P::oversampling, oversampling}, {P::harmonics, 15.0f}, {P::peakReduction, 70.0f}});
        // The noise charges the cell and fills the filters; its output is dropped. The silence
        // that follows must decay without denormal values, and only its last 4096 samples must be
        // below the limit.
        rig.render(signals::noise(4096, 0.8f));
        const auto out = rig.render(signals::silence(rig.samplesForSeconds(3.0)));
        EXPECT_TRUE(measures::isFiniteAndNormal(out[0]));
        EXPECT_LT(measures::peak(out[0], out[0].size() - 4096), 1.0e-5f);
    }
}

TEST(DynamicsLevelerConcurrency, ParametersAndMetersFromTheMessageThreadWhileProcessing)
{
    // Both counts come from the class, so they follow when parameters or meters are added.
    compressors::expectControlWhileProcessingIsSafe<Rig>(DynamicsLeveler::numParameters,
                                                         DynamicsLeveler::numMeters);
}
