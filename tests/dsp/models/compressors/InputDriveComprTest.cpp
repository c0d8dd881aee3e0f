/*
 * Checks a compressor model with a feed-back detector against an independent calculation of its
 * circuit. Helper functions turn knob positions into resistances, then into charging and
 * discharging coefficients per sample; the expected charge comes from a bisection or a
 * sample-by-sample recurrence, and the gain curve links that charge to the output. Most tests
 * drive the model through Rig, which pushes a full set of parameters and lets the level glides end
 * before anything is measured. The attack and side-chain tests call the model block by block,
 * since they need separate side-chain blocks. The remaining tests cover the parameter table,
 * meters, routing, latency and the checks shared with other compressors.
 */
#include "dsp/core/BlockOps.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/models/compressors/InputDriveCompr.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/models/compressors/CompressorChecks.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using namespace dsptest;
using P = InputDriveCompr::Param;
using M = InputDriveCompr::Meter;
constexpr double rate = 44100.0;

// The detector constants by ratio position and the attack series resistance by revision.
constexpr double detectorOffset[] = {-0.32, -0.38, -0.41, -0.48, -0.53};
// The offset is added before this factor applies, so the factor steepens the response without
// moving the level where charging begins. That level is the negated offset: 0.32 at ratio position
// 0, 0.53 at position 4.
constexpr double detectorScale[] = {1.0, 1.9952624, 3.1622777, 5.0118723, 11.220183};
// The smaller capacitor at ratio position 4 makes both the attack and the release coefficient 4/3
// as large as at the other positions.
constexpr double timingFarad[] = {2.2e-7, 2.2e-7, 2.2e-7, 2.2e-7, 1.65e-7};
// Indexed by revision and used for the attack only, so a test that changes the revision must also
// change the index it passes to attackCoefficient, while releaseCoefficient needs no revision.
constexpr double seriesOhms[] = {1680.0, 680.0, 280.0};

// Exponential taper over a position of 0 to 1, held between 1 % and 99 % of the full resistance so
// that neither end reaches zero. Halfway, (sqrt(30) - 1) / 29 is 0.154, which gives 16.1 % of the
// track: about 4030 ohms of 25000.
double potOhms(double position, double fullOhms)
{
    return ((std::pow(30.0, position) - 1.0) / 29.0 * 0.98 + 0.01) * fullOhms;
}

// The pot splits into ra and a remainder that lies in parallel with 470 ohms; both parts and the
// series resistor add up to the charging resistance. At position 0.5, revision 1 and ratio 0 that
// is 4032 + 680 + 460 = 5172 ohms. Times 0.22 uF it gives 1.14 ms, or about 50 samples at 44100
// Hz, hence a coefficient near 0.02.
double attackCoefficient(double position, int revision, int ratio, double fs)
{
    const double ra = potOhms(position, 25000.0);
    const double ohms = ra + seriesOhms[revision] + (25000.0 - ra) * 470.0 / (25000.0 - ra + 470.0);
    return 1.0 / (timingFarad[ratio] * fs * ohms);
}

double releaseCoefficient(double position, int ratio, double fs)
{
    const double rr = potOhms(position, 5.0e6);
    const double ohms = rr + (5.0e6 - rr) * 270000.0 / (5.0e6 - rr + 270000.0);
    return 1.0 / (timingFarad[ratio] * fs * ohms);
}

// The charge sets the gain by a square law: 0.1 halves the level, since 1 / (1 + 100 * 0.01) =
// 0.5. An uncharged detector leaves unity gain. The tests invert this formula to read the charge
// back from the output.
double gainOfCharge(double s)
{
    return s <= 0.0 ? 1.0 : 1.0 / (1.0 + 100.0 * s * s);
}

/** The detector charge held by a steady sine of amplitude (after the input gain): the charge at
    which the mean charging while the scaled level exceeds it equals the discharge. */
double steadyCharge(double amplitude, int ratio, double a, double r)
{
    // Mean change of the charge per sample with s held still over the period, so ripple is
    // ignored. It falls as s grows, because a larger charge both lowers the gain and narrows v -
    // s; there is therefore a single crossing for the bisection to find.
    const auto drift = [&](double s)
    {
        // Midpoints of half a period are enough, because the rectified sine repeats after that.
        constexpr int phases = 2000;
        double charging = 0.0;
        for (int i = 0; i < phases; ++i)
        {
            // The gain is applied before the detector sees the level: the loop is feed-back, so
            // the charge depends on its own effect.
            const double e =
                amplitude * std::abs(std::sin(M_PI * (i + 0.5) / phases)) * gainOfCharge(s);
            const double v = (e + detectorOffset[ratio]) * detectorScale[ratio];
            // Charging stops while the scaled level is below the charge, but the discharge term
            // outside the loop runs over the whole period.
            charging += std::max(0.0, v - s);
        }
        return a * charging / phases - r * s;
    };

    // The root must lie below 20. For an amplitude that never exceeds the offset the drift stays
    // negative, so low never moves and the result is exactly 0, meaning no gain reduction.
    double low = 0.0, high = 20.0;
    for (int i = 0; i < 80; ++i)
    {
        const double mid = 0.5 * (low + high);
        (drift(mid) > 0.0 ? low : high) = mid;
    }
    return low;
}

/** Every row pushed the way an owner does after construction: unity levels, fully processed. */
void pushDefaults(ModelRig& rig)
{
    // An input of -24 dB is a gain of 1, as the static curve test's gIn shows. Attack and release
    // at 3.5 are position 0.5 of their 0 to 7 range; tests that leave them alone compute their
    // expected coefficients with 0.5, so changing these defaults would break those expectations.
    rig.set({{P::input, -24.0f},
             {P::output, 0.0f},
             {P::attack, 3.5f},
             {P::release, 3.5f},
             {P::ratio, 0.0f},
             {P::sideInput, -30.0f},
             {P::sideOutput, 6.0f},
             {P::sideAttack, 3.5f},
             {P::sideRelease, 3.5f},
             {P::sideRatio, 0.0f},
             {P::mode, 0.0f},
             {P::parallel, 100.0f},
             {P::meterCalibration, -18.0f},
             {P::meterFullScale, 0.0f},
             {P::midSolo, 0.0f},
             {P::sideSolo, 0.0f},
             {P::revision, 1.0f},
             {P::masterIn, 0.0f},
             {P::masterOutput, 0.0f},
             {P::harmonics, 0.0f},
             {P::lfSens, 0.0f},
             {P::oversampling, 0.0f},
             {P::outLevelPostParallel, 0.0f}});
}

// The model rig in a known state: defaults pushed, glides finished. State carries over between
// render calls, so a test that sets parameters and then renders directly has to call settle first,
// whereas toneGainDb does so itself. The type is static so that it can be handed to the base
// constructor.
struct Rig : ModelRig
{
    static constexpr int type = InputDriveCompr::type;

    explicit Rig(int inputs = 2, int outputs = 2) : ModelRig(type, inputs, outputs)
    {
        pushDefaults(*this);
        settle();
    }

    /** Half a second of silence in whole host blocks (the facade stays direct), so that the
        level glides reach their targets. */
    void settle() { render(signals::silence(samplesForBlocks(44))); }

    /** The steady gain in dB of a tone of amplitude at frequencyHz on every input. */
    double toneGainDb(float amplitude, double frequencyHz = 5000.0, size_t channel = 0)
    {
        settle();
        // The tone lasts 1.5 s, longer than the slowest release time constant of about 1.1 s, so
        // that the detector can come close to its balance.
        const auto out =
            render(signals::sine(samplesForSeconds(1.5), frequencyHz, rate, amplitude));
        return measures::toDb(measures::goertzelAmplitude(out[channel], frequencyHz, rate,
                                                          static_cast<size_t>(rate)) /
                              amplitude);
    }
};
} // namespace

TEST(InputDriveCompr, ParameterTableAsGiven)
{
    expectParameterRows(InputDriveCompr::type, {{"Input", "dB", -48, 0, 3},
                                                {"Output", "dB", -36, 12, 3},
                                                {"Attack", "", 0, 7, 0},
                                                {"Release", "", 0, 7, 0},
                                                {"Ratio", "", 0, 4, 2},
                                                {"Side Input", "dB", -48, 0, 0},
                                                {"Side Output", "dB", -36, 12, 0},
                                                {"Side Attack", "", 0, 7, 0},
                                                {"Side Release", "", 0, 7, 0},
                                                {"Side Ratio", "", 0, 4, 2},
                                                {"Mode", "", 0, 1, 2},
                                                {"Parallel", "%", 0, 100, 0},
                                                {"Meter calibration", "dB", -36, 0, 0},
                                                {"Fondo scala meter", "dB", 0, 24, 0},
                                                {"Mid Solo", "", 0, 1, 2},
                                                {"Side Solo", "", 0, 1, 2},
                                                {"Revision", "", 0, 2, 2},
                                                {"Master In Level", "dB", -15, 15, 0},
                                                {"Master Output", "dB", -15, 15, 0},
                                                {"Harmonics", nullptr, -15, 15, 0},
                                                {"LF Sens", "dB", 0, 15, 0},
                                                {"Oversampling", nullptr, 0, 2, 2},
                                                {"Out level post-parallel", nullptr, 0, 1, 2}});
}

TEST(InputDriveCompr, InfoReportsTheRowsAndTheLatencyOfTheOversamplingAtOnce)
{
    Rig rig;
    expectInfo(rig.info(), {23, 6, false, 0});

    // Nothing is rendered between the settings, so the latency has to follow the parameter itself.
    // Going back to 0 after 2 shows that it also drops again, and 1.5, which is no step of the
    // control, reports no latency.
    for (const auto& [setting, latency] : {std::pair{1.0f, 3}, {2.0f, 4}, {0.0f, 0}, {1.5f, 0}})
    {
        rig.set(P::oversampling, setting);
        EXPECT_EQ(rig.info().latencySamples, latency) << setting;
    }
}

TEST(InputDriveCompr, SteppedControlsLandOnTheirSteps)
{
    InputDriveCompr model;
    // The normalised value is scaled to the row's range and rounded to the nearest step: for the
    // ratio 0.6 * 4 = 2.4 gives 2 and 0.9 * 4 = 3.6 gives 4; for the oversampling 0.7 * 2 = 1.4
    // gives 1.
    for (const auto& [index, normalised, value] : {std::tuple{P::ratio, 0.6f, 2.0f},
                                                   {P::ratio, 0.9f, 4.0f},
                                                   {P::revision, 0.3f, 1.0f},
                                                   {P::revision, 0.8f, 2.0f},
                                                   {P::oversampling, 0.7f, 1.0f},
                                                   {P::mode, 0.6f, 1.0f}})
        EXPECT_EQ(model.setParameterNormalised(index, true, normalised), value);
}

TEST(InputDriveCompr, OutOfRangeAndNonFiniteValuesAreClampedAndBadIndexesIgnored)
{
    InputDriveCompr model;
    EXPECT_FLOAT_EQ(model.setParameter(P::parallel, false, NAN), 0.0f);
    // The returned value is the normalised one. Infinity lands at the bottom of the -15 to 15
    // range, as NaN does for its row, whereas the finite 99 is clamped to the top and returns 1.
    EXPECT_FLOAT_EQ(model.setParameter(P::masterIn, false, INFINITY), 0.0f);
    EXPECT_FLOAT_EQ(model.setParameter(P::masterOutput, false, 99.0f), 1.0f);
    EXPECT_EQ(model.setParameter(23, false, 1.0f), -1.0f);
    EXPECT_EQ(model.setParameter(-1, false, 1.0f), -1.0f);
    EXPECT_EQ(model.setParameterNormalised(23, false, 0.5f), 0.0f);
    EXPECT_EQ(model.getMeter(8), 0.0f);
    EXPECT_EQ(model.getMeter(-1), 0.0f);
}

TEST(InputDriveCompr, DryMixIsTheInputThroughTheMasterLevelsAndTheOutputGain)
{
    // Parallel 0: in x masterIn x masterOut x the "Output" gain, unless that is set to act
    // after the mix only.
    for (const bool postParallel : {false, true})
    {
        SCOPED_TRACE(postParallel);
        Rig rig;
        rig.set({{P::parallel, 0.0f},
                 {P::masterIn, 3.0f},
                 {P::masterOutput, -5.0f},
                 {P::output, 4.0f},
                 {P::outLevelPostParallel, postParallel ? 1.0f : 0.0f}});
        // In dB, 3 - 5 + 4 = 2 with the output gain in the dry path, and 3 - 5 = -2 when the
        // switch takes it out.
        const double expected = postParallel ? -2.0 : 2.0;
        EXPECT_NEAR(rig.toneGainDb(0.3f, 1000.0), expected, 0.01);
        EXPECT_NEAR(rig.toneGainDb(0.3f, 1000.0, 1), expected, 0.01);
    }
}

TEST(InputDriveCompr, StaticCurveFollowsTheDetectorBalance)
{
    // Slow attack, fast release and a high tone keep the detector's ripple small, so the held
    // charge is the balance of charging and discharging over one period.
    struct Case
    {
        int ratio;
        float inputDb;
        float amplitude;
    };
    for (const auto& c : {Case{0, -24.0f, 0.5f}, Case{0, -12.0f, 0.5f}, Case{1, -18.0f, 0.5f},
                          Case{2, -24.0f, 0.8f}, Case{3, -20.0f, 0.5f}, Case{4, -24.0f, 0.9f},
                          Case{4, -12.0f, 0.7f}})
    {
        SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << ", input " << c.inputDb
                                        << " dB, amplitude " << c.amplitude);
        Rig rig;
        rig.set({{P::attack, 7.0f},
                 {P::release, 0.0f},
                 {P::ratio, float(c.ratio)},
                 {P::input, c.inputDb}});
        // A reference without compression: even with 12 dB of input gain 0.001 becomes only 0.004,
        // far below the smallest offset of 0.32. Subtracting it removes the input gain and the
        // colour of the output stage, leaving the gain reduction alone.
        const double quiet = rig.toneGainDb(0.001f);
        const double loud = rig.toneGainDb(c.amplitude);

        const double gIn = std::pow(10.0, (c.inputDb + 24.0) / 20.0);
        // Positions 1.0 and 0.0 stand for Attack 7 and Release 0 set above, and revision 1 is the
        // one pushDefaults selects. These arguments must change together with the parameters.
        const double s =
            steadyCharge(c.amplitude * gIn, c.ratio, attackCoefficient(1.0, 1, c.ratio, rate),
                         releaseCoefficient(0.0, c.ratio, rate));
        EXPECT_NEAR(loud - quiet, measures::toDb(gainOfCharge(s)), 0.5);
        // Makes sure the case really compresses; without it, a model and an expectation that both
        // stayed at unity would pass.
        EXPECT_LT(loud - quiet, -1.0);
    }
}

namespace
{
/** The detector charge read back from the output of a positive DC input x (revision 2 and the
    least harmonics pass DC unchanged); 0 where x is 0. */
std::vector<double> chargesOf(Rig& rig, const signals::Signal& x, double gIn)
{
    // This overrides the caller's revision and harmonics, so an expected attack coefficient for
    // these charges has to use revision 2. The other parameters stay as the caller set them.
    rig.set({{P::revision, 2.0f}, {P::harmonics, -15.0f}});
    rig.settle();
    const auto out = rig.render(x);
    std::vector<double> charges(x.size(), 0.0);
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The gain cannot be read where the input is zero, since the next step divides by it; the
        // charge keeps its initial 0 there.
        if (x[i] <= 0.0f)
            continue;
        const double k = out[0][i] / (x[i] * gIn);
        // Inverts gainOfCharge: a gain of 0.5 gives sqrt((2 - 1) / 100) = 0.1. Rounding can push
        // an uncompressed gain slightly over 1, which would put a negative number under the root,
        // hence the separate case.
        charges[i] = k >= 1.0 ? 0.0 : std::sqrt((1.0 / k - 1.0) / 100.0);
    }
    return charges;
}

/** The first index from begin at which values reach level. */
size_t firstReaching(const std::vector<double>& values, size_t begin, double level)
{
    // Returns the size of the vector when the level is never reached, so the result may be
    // compared but not used as an index unchecked.
    size_t i = begin;
    while (i < values.size() && values[i] < level)
        ++i;
    return i;
}

signals::Signal dcSteps(int numSamples, std::initializer_list<std::pair<int, float>> steps)
{
    signals::Signal x(static_cast<size_t>(numSamples), 0.0f);
    // Each step fills up to the end of the signal and later ones overwrite it, so the positions
    // must ascend and stay within numSamples.
    for (const auto& [position, value] : steps)
        std::fill(x.begin() + position, x.end(), value);
    return x;
}
} // namespace

TEST(InputDriveCompr, AttackFollowsTheCapacitorAndTheAttackNetwork)
{
    // A steady quiet DC carries the gain while a side-chain DC step charges the detector: the
    // charge rises as the recurrence with the Part's constants, to the balance of charging and
    // discharging.
    for (const auto& [ratio, attackPosition] : {std::pair{0, 0.0}, {0, 0.5}, {0, 1.0}, {4, 0.5}})
    {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", attack " << attackPosition);
        InputDriveCompr model;
        for (const auto& [index, value] : {std::pair{P::input, -24.0f},
                                           {P::output, 0.0f},
                                           {P::parallel, 100.0f},
                                           {P::revision, 2.0f},
                                           {P::harmonics, -15.0f},
                                           {P::ratio, float(ratio)},
                                           {P::attack, float(7.0 * attackPosition)},
                                           {P::release, 3.5f}})
            model.setParameter(index, false, value);

        // The carrier stays below every offset and serves only to make the gain visible, while 0.8
        // exceeds all of them and charges the detector at both ratios tested.
        constexpr float carrier = 0.01f, level = 0.8f;
        // The 1000 blocks before the step, about 0.7 s, give the level glides time to finish;
        // otherwise their movement would be read as charge. Only the 300 blocks after it are
        // recorded.
        constexpr int stepBlock = 1000, numBlocks = 1300;
        SampleBlock in[3], out[2];
        std::vector<double> charges;
        for (int block = 0; block < numBlocks; ++block)
        {
            for (int i = 0; i < SampleBlock::numSamples; ++i)
            {
                in[0].data[i] = in[1].data[i] = carrier;
                in[2].data[i] = block < stepBlock ? 0.0f : level;
            }
            model.process(out, in, 1);
            for (int i = 0; block >= stepBlock && i < SampleBlock::numSamples; ++i)
            {
                // Dividing by the carrier works because the input, output and parallel settings
                // give unity gain when nothing is charged.
                const double k = out[0].data[i] / carrier;
                charges.push_back(k >= 1.0 ? 0.0 : std::sqrt((1.0 / k - 1.0) / 100.0));
            }
        }

        const double a = attackCoefficient(attackPosition, 2, ratio, rate);
        const double r = releaseCoefficient(0.5, ratio, rate);
        std::vector<double> expected;
        double s = 0.0;
        while (expected.size() < charges.size())
        {
            // The charge is stored before it is updated, so the first sample after the step is
            // expected at full gain and each later one reflects the samples before it.
            expected.push_back(s);
            const double v =
                (level * gainOfCharge(s) + detectorOffset[ratio]) * detectorScale[ratio];
            // Discharge runs during charging too. With ratio 0 and attack position 0 the first
            // sample gives v = 0.8 - 0.32 = 0.48 and a = 0.104, so s rises to about 0.05. The gain
            // then drops to 0.80 and the next v is only 0.32, which is why the curve is not a
            // plain exponential.
            s += v > s ? (v - s) * a - r * s : -r * s;
        }

        EXPECT_NEAR(charges.back(), expected.back(), 0.005 * expected.back());
        for (const double share : {0.5, 0.9})
        {
            const double target = share * expected.back();
            const double measured = double(firstReaching(charges, 0, target));
            // The crossing is compared in samples; the extra 2 matter for the fastest attack,
            // where 5 % would be less than one sample.
            EXPECT_NEAR(measured, double(firstReaching(expected, 0, target)), 0.05 * measured + 2.0)
                << share;
        }
    }
}

TEST(InputDriveCompr, ReleaseDischargesThroughTheReleaseNetwork)
{
    // After a loud DC the input drops below the threshold: the charge decays by the release
    // coefficient per sample.
    for (const auto& [ratio, releasePosition] : {std::pair{0, 0.0}, {0, 0.5}, {0, 1.0}, {4, 0.0}})
    {
        SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", release " << releasePosition);
        Rig rig;
        rig.set({{P::ratio, float(ratio)}, {P::release, float(7.0 * releasePosition)}});
        const int drop = 22050;
        // The quiet level of 0.01 is under the offset of either ratio, so nothing charges after
        // the drop, yet it is not zero, because the gain can only be read from a signal.
        const auto charges = chargesOf(rig, dcSteps(44032, {{0, 0.8f}, {drop, 0.01f}}), 1.0);

        // About one and a half time constants after the drop.
        const double expected = releaseCoefficient(releasePosition, ratio, rate);
        const size_t first = drop + 441;
        // At release position 1 one and a half time constants are about 72000 samples, more than
        // the signal holds, so the end of the signal sets the limit there. At position 0 with
        // ratio 0 the span is about 4450 samples.
        const size_t last = std::min(charges.size() - 64, first + size_t(1.5 / expected));
        // Below this charge the gain differs from 1 by less than 0.0001, too little to read the
        // charge back accurately.
        ASSERT_GT(charges[last], 1.0e-3);
        // Each sample multiplies the charge by 1 - r, so the root over the number of samples,
        // taken from 1, gives r back.
        const double measured =
            1.0 - std::pow(charges[last] / charges[first], 1.0 / double(last - first));
        EXPECT_NEAR(measured, expected, 0.02 * expected);
    }
}

TEST(InputDriveCompr, LfSensLowersTheDetectorsLevelBelowNinetyHertz)
{
    // At DC the shelf scales the detector by 10^(-LF Sens / 20); the held charge balances
    // a (v - s) = r s.
    for (const float lfSens : {0.0f, 4.0f, 8.0f})
    {
        SCOPED_TRACE(lfSens);
        Rig rig;
        rig.set({{P::lfSens, lfSens}, {P::ratio, 0.0f}});
        // High enough that the detector still charges with the strongest shelf tested: 8 dB leaves
        // 2 * 0.398 = 0.8, above the offset of 0.32.
        constexpr double level = 2.0;
        const auto charges = chargesOf(rig, dcSteps(22016, {{0, float(level)}}), 1.0);

        // Revision 2 because chargesOf selects it; 0.5 for both knobs because the rig's defaults
        // of 3.5 are left in place.
        const double a = attackCoefficient(0.5, 2, 0, rate), r = releaseCoefficient(0.5, 0, rate);
        const double shelf = std::pow(10.0, -lfSens / 20.0);
        double low = 0.0, high = 10.0;
        for (int i = 0; i < 80; ++i)
        {
            const double s = 0.5 * (low + high);
            const double v =
                (level * shelf * gainOfCharge(s) + detectorOffset[0]) * detectorScale[0];
            ((v - s) * a - r * s > 0.0 ? low : high) = s;
        }
        EXPECT_NEAR(charges.back(), low, 0.01 * low + 1.0e-4);
    }
}

TEST(InputDriveCompr, EachRevisionColoursTheOutputWithItsFilters)
{
    // Below the threshold and with the least harmonics the output stage is linear: its input
    // filter and its output filter as the revision table gives them.
    const auto designs = [](int revision, float fs)
    {
        FirstOrderSection in, out;
        in.sampleRate = out.sampleRate = fs;
        // The tangent raises the corner above w / pi, more so the closer it comes to half the
        // sample rate: 9424.778 gives about 3047 at 44100 Hz, where w / pi is 3000.
        const auto corner = [fs](float w) { return std::tan(w / fs) * fs / 3.1415927f; };
        if (revision == 0)
        {
            in.setLowShelf(46.0f, 1.6f);
            out.setHighShelf(corner(28274.334f), 0.6f);
        }
        else if (revision == 1)
        {
            in.setHighpass(9.23f);
            out.setLowpassMatched(17000.0f);
        }
        else
        {
            in.setLowpass(20000.0f);
            out.setHighShelf(corner(9424.778f), 1.23f);
        }
        return std::pair{in, out};
    };

    for (const int revision : {0, 1, 2})
        for (const double f : {30.0, 1000.0, 8000.0})
        {
            SCOPED_TRACE(testing::Message() << "revision " << revision << " at " << f << " Hz");
            Rig rig;
            rig.set({{P::revision, float(revision)}, {P::harmonics, -15.0f}});
            const auto [in, out] = designs(revision, float(rate));
            // The two filters run in series, so their magnitudes multiply. The test tone of 0.05
            // stays below the threshold, and the rig's unity levels let the absolute gain be
            // compared without a reference tone.
            const double expected =
                measures::toDb(in.magnitudeAt(float(f)) * out.magnitudeAt(float(f)));
            EXPECT_NEAR(rig.toneGainDb(0.05f, f), expected, 0.05);
        }
}

TEST(InputDriveCompr, OversamplingLowersTheAliasesOfTheOutputStageNotTheLevel)
{
    // The first revision's output stage driven hard.
    compressors::expectOversamplingLowersTheAlias<Rig>(
        P::oversampling, 0.25f,
        [](Rig& rig) {
            rig.set({{P::revision, 0.0f}, {P::output, 12.0f}, {P::harmonics, 15.0f}});
        });
}

TEST(InputDriveCompr, MetersReadTheGainReductionAndLevelsAndQueriesLetTheReadingsFall)
{
    Rig rig;
    rig.set({{P::input, -12.0f}, {P::meterCalibration, 0.0f}});
    const double loud = rig.toneGainDb(0.5f);
    const double quiet = rig.toneGainDb(0.001f);
    // The loud tone is played again so that the meters hold its reading rather than that of the
    // quiet one. No meter may be queried before the first check, as a query already lowers the
    // reading.
    rig.toneGainDb(0.5f);

    auto& facade = rig.facade();
    const float reduction = facade.getMeter(M::gainReductionMeter);
    EXPECT_NEAR(reduction, loud - quiet, 1.5);
    EXPECT_GT(facade.getMeter(M::inputMeter), -60.0f);
    EXPECT_GT(facade.getMeter(M::outputMeter), -60.0f);
    EXPECT_LT(facade.getMeter(M::harmonicsMeter), 0.0f);
    // In left/right mode the side meters, which have the odd indexes, read 0.
    for (const int sideMeter : {1, 3, 5, 7})
        EXPECT_EQ(facade.getMeter(sideMeter), 0.0f) << sideMeter;

    // Each query moves the reading 4 % of the way back to no reduction.
    float previous = facade.getMeter(M::gainReductionMeter);
    // No audio runs in between, so only the queries move the reading. After 300 of them 0.96^300,
    // about 0.000005, of it is left, which brings even a reduction of 20 dB well inside the final
    // limit.
    for (int query = 0; query < 300; ++query)
    {
        const float next = facade.getMeter(M::gainReductionMeter);
        ASSERT_GE(next, previous);
        previous = next;
    }
    EXPECT_GT(previous, -0.01f);

    // This reading falls in the opposite direction: it is negative already and a query makes it
    // lower, while the gain reduction climbs towards 0.
    const float harmonics = facade.getMeter(M::harmonicsMeter);
    EXPECT_LT(facade.getMeter(M::harmonicsMeter), harmonics);
}

TEST(InputDriveCompr, MidSideOfAMonoInputIsTheLeftRightPath)
{
    std::vector<float> outputs[2];
    for (const float mode : {0.0f, 1.0f})
    {
        Rig rig(1, 1);
        rig.set({{P::mode, mode}, {P::input, -12.0f}});
        rig.settle();
        // Both passes ask for noise with the same arguments and start from a new rig, so the mode
        // is the only difference between the two outputs.
        outputs[mode > 0.5f ? 1 : 0] = rig.render(signals::noise(8192, 0.5f))[0];
    }
    for (size_t i = 0; i < outputs[0].size(); ++i)
        ASSERT_FLOAT_EQ(outputs[0][i], outputs[1][i]) << i;
}

TEST(InputDriveCompr, MidSideDryPathRebuildsTheStereoInput)
{
    Rig rig;
    // The side output is put back from its default of 6 dB to 0, matching the mid; with unequal
    // gains the decoding could not restore left and right.
    rig.set({{P::mode, 1.0f}, {P::parallel, 0.0f}, {P::sideOutput, 0.0f}});
    rig.settle();
    const Channels in{signals::noise(4096, 0.5f, 1), signals::noise(4096, 0.3f, 2)};
    const auto out = rig.render(in);
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < in[c].size(); ++i)
            ASSERT_NEAR(out[c][i], in[c][i], 1.0e-6f) << c << " " << i;
}

TEST(InputDriveCompr, SoloingTheMidMutesTheProcessedSide)
{
    // A left-only tone: mid and side each carry half of it; with the mid alone both outputs
    // carry the processed mid.
    Rig rig;
    // Mid and side get equal settings so that they can cancel on the right once the solo is off.
    // The low input keeps them uncompressed: -48 dB is a gain of 0.063 for the mid, so even the
    // full 0.5 would arrive as 0.03 against an offset of 0.32.
    rig.set({{P::mode, 1.0f},
             {P::midSolo, 1.0f},
             {P::input, -48.0f},
             {P::sideInput, -48.0f},
             {P::output, 12.0f},
             {P::sideOutput, 12.0f}});
    rig.settle();
    const auto tone = signals::sine(rig.samplesForSeconds(1.0), 1000.0, rate, 0.5f);
    const auto out = rig.render(Channels{tone, signals::silence(int(tone.size()))});
    const double left = measures::goertzelAmplitude(out[0], 1000.0, rate, 22050);
    const double right = measures::goertzelAmplitude(out[1], 1000.0, rate, 22050);
    EXPECT_GT(left, 1.0e-3);
    EXPECT_NEAR(right / left, 1.0, 0.01);

    // The counterpart: with the side audible again the tone vanishes from the right output, so its
    // presence there before came from the solo.
    rig.set(P::midSolo, 0.0f);
    rig.settle();
    const auto both = rig.render(Channels{tone, signals::silence(int(tone.size()))});
    EXPECT_LT(measures::goertzelAmplitude(both[1], 1000.0, rate, 22050), 0.01 * left);
}

TEST(InputDriveCompr, BypassKeepsTheReportedLatency)
{
    compressors::expectBypassKeepsTheLatency<Rig>(P::oversampling);
}

TEST(InputDriveCompr, SideChainDrivesTheDetectorInsteadOfTheInput)
{
    // A quiet main tone is compressed by a loud side chain alone; two side-chain blocks are
    // averaged by the linked detector.
    InputDriveCompr model;
    model.setParameter(P::parallel, false, 100.0f);
    model.setParameter(P::input, false, -24.0f);
    model.setParameter(P::output, false, 0.0f);
    SampleBlock in[4], out[2];
    const auto gainWith = [&](int sideChainCount, float left, float right)
    {
        // Clears the charge left by the previous call, so that the results do not depend on the
        // order in which the gains are measured.
        model.reset();
        float peak = 0.0f;
        for (int block = 0; block < 2000; ++block)
        {
            for (int i = 0; i < SampleBlock::numSamples; ++i)
            {
                // The 32 has to equal SampleBlock::numSamples, or the sine would jump at each
                // block boundary.
                const float phase = float(2.0 * M_PI * 5000.0 * (block * 32 + i) / rate);
                in[0].data[i] = in[1].data[i] = 0.01f * std::sin(phase);
                in[2].data[i] = left * std::sin(phase);
                in[3].data[i] = right * std::sin(phase);
            }
            model.process(out, in, sideChainCount);
            // Only the last 100 blocks count, after about 1.4 s, when the attack is over.
            if (block >= 1900)
                peak = std::max(peak, blockPeak(out[0].data));
        }
        return measures::toDb(peak / 0.01f);
    };

    const double free = gainWith(0, 0.0f, 0.0f);
    const double one = gainWith(1, 0.9f, 0.0f);
    EXPECT_LT(one - free, -3.0);
    EXPECT_NEAR(gainWith(2, 0.9f, 0.9f), one, 0.1);
    // Averaging 0.9 with silence leaves 0.45, still above the threshold but compressed less than a
    // single block at 0.9.
    EXPECT_GT(gainWith(2, 0.9f, 0.0f), one + 1.0);
}

TEST(InputDriveCompr, ProcessingAllocatesNothingAlsoWhenModesChange)
{
    compressors::expectProcessingDoesNotAllocate<Rig>({P::mode, P::oversampling});
}

TEST(InputDriveCompr, ProcessesInPlaceForAnEmbeddingOwner)
{
    compressors::expectInPlaceProcessingMatches<InputDriveCompr>(
        [](InputDriveCompr& model)
        {
            // A mix of 70 % keeps the dry signal in the output beside the processed one, so a dry
            // input overwritten too early would show up in the comparison.
            for (const auto& [index, value] : {std::pair{P::parallel, 70.0f},
                                               {P::input, -12.0f},
                                               {P::output, 0.0f},
                                               {P::mode, 1.0f},
                                               {P::oversampling, 2.0f}})
                model.setParameter(index, false, value);
        });
}

TEST(InputDriveCompr, WorksFromTheLowestToTheHighestRate)
{
    compressors::expectEveryRateWorks<Rig>(P::oversampling);
}

TEST(InputDriveCompr, MonoInputFeedsBothOutputs)
{
    compressors::expectMonoInputFeedsBothOutputs<Rig>();
}

TEST(InputDriveCompr, SilenceGivesSilenceInEveryRevisionAndOversampling)
{
    for (const float revision : {0.0f, 1.0f, 2.0f})
        for (const float oversampling : {0.0f, 2.0f})
        {
            SCOPED_TRACE(testing::Message() << revision << " " << oversampling);
            Rig rig;
            rig.set(
                {{P::revision, revision}, {P::oversampling, oversampling}, {P::harmonics, 15.0f}});
            // Noise first loads the filters and the detector; silence into a fresh model would not
            // show whether their states die away.
            rig.render(signals::noise(4096, 0.8f));
            const auto out = rig.render(signals::silence(rig.samplesForSeconds(3.0)));
            const size_t tail = out[0].size() - 4096;
            // The whole output must be free of invalid values, whereas the level is checked only
            // over the last 4096 samples, after the tails have had time to decay.
            EXPECT_TRUE(measures::isFiniteAndNormal(out[0]));
            EXPECT_LT(measures::peak(out[0], tail), 1.0e-5f);
        }
}

TEST(InputDriveComprConcurrency, ParametersAndMetersFromTheMessageThreadWhileProcessing)
{
    compressors::expectControlWhileProcessingIsSafe<Rig>(InputDriveCompr::numParameters,
                                                         InputDriveCompr::numMeters);
}
