/*
 * Compares a preamp and equaliser model with transfer functions computed in double precision. The
 * band and filter formulas return complex responses at s = j 2 pi f; db turns them into levels, to
 * which the fixed high-pass stages around the bands are added. Band tests mute both pass filters
 * so that a band stands alone. Low gain and low frequency glide, so a test that needs them settled
 * renders silence first or relies on the reset before a sine measurement. Further tests cover
 * glides, latency, clipping, phase, sample rates, refused values, allocation and threading.
 */
#include "dsp/models/equalisers/PreampBandEQ.h"
#include "tests/dsp/models/compressors/CompressorChecks.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>

namespace
{
using namespace dsptest;
using P = PreampBandEQ::Param;
using Complex = std::complex<double>;
// Test signals are generated at this rate while most rigs are built without naming one, so it has
// to match the rig's default.
constexpr double rate = 44100.0;

Complex jw(double f)
{
    return {0.0, 2.0 * M_PI * f};
}

/** c[0] + c[1] s + c[2] s^2 + c[3] s^3 at s = j 2 pi f. */
Complex cubicAt(const double (&c)[4], double f)
{
    const auto s = jw(f);
    // Horner's form works down from the highest power, so the arrays hold the constant term first:
    // {0, 0, 0, top} means top * s^3.
    return ((c[3] * s + c[2]) * s + c[1]) * s + c[0];
}

/** The circuit's low band: a third-order shelf; cued, what it adds to the signal. */
Complex lowBand(double gainControl, double freqControl, double f, bool cued = false)
{
    // r and rb are two parts of a fixed total of 50000. The control stays off the ends: 1 gives r
    // = 500, 0 gives r = 49000. At 0.5 they are 24750 and 25250, not quite equal, which leaves a
    // shelf of about 0.14 dB at low frequencies.
    const double r = cued ? 10300.0 : (1.0 - (0.97 * gainControl + 0.02)) * 50000.0;
    const double rb = 50000.0 - r;
    // The whole part of t picks a segment and u interpolates within it; the segments join at 47,
    // 100 and 200 (times 1e-9). A control of 0.5 gives t = 1.56 and c = 76.68e-9, while 0 gives t
    // = 3, the fixed end value.
    const double t = 3.0 * (1.0 - 0.96 * freqControl);
    const int i = (int)t;
    const double u = t - i;
    const double c = i == 0   ? (15 + 32 * u) * 1e-9
                     : i == 1 ? (47 + 53 * u) * 1e-9
                     : i == 2 ? (100 + 100 * u) * 1e-9
                              : 2e-7;
    // k1, k2 and k3 stay the same when r and rb swap places, so numerator and denominator can
    // share them.
    const double k1 =
        2.6354608e8 + 8.36256e11 * c * (r + rb) + 1.3488e8 * c * r * rb + 2.0232 * r * rb;
    const double k2 =
        2.6354608e8 * c * (r + rb) + 55051.273 * c * r * rb + 8.36256e11 * c * c * r * rb;
    const double k3 = 2.6354608e8 * c * c * r * rb;
    // n and d are one expression with r and rb exchanged, so equal parts would give a gain of
    // exactly 1. At DC the gain is n[0] / d[0], about 8.3 or 18.4 dB with the control at 1.
    const double n[4] = {1.3488e8 * rb + 8.36256e11, k1 + 30368.232 * rb + 24683.04 * r, k2, k3};
    const double d[4] = {1.3488e8 * r + 8.36256e11, k1 + 24683.04 * rb + 30368.232 * r, k2, k3};
    const auto h = cubicAt(n, f) / cubicAt(d, f);
    // Subtracting 1 takes away the unprocessed signal and leaves what the band adds to it.
    return cued ? h - 1.0 : h;
}

/** A mid band: a bell whose numerator and denominator differ in their s term. */
Complex midBand(double g, double freqControl, double q, double f, bool cued = false)
{
    // The split is even at 0.5 (5000 each), which makes num equal den and the band flat. The cue
    // value is 0.206 of the total, the same share as 10300 of 50000 in the low band.
    const double r = cued ? 2060.0 : ((1.0 - g) * 0.98 + 0.01) * 10000.0;
    const double rb = 10000.0 - r;
    // A higher q lowers rq and with it e, the damping both polynomials share, so the bell becomes
    // narrower and its extreme larger.
    const double rq = 6800.0 - 3233.0 * q;
    // t runs from 1 (control at 1) to 6 (control at 0), so entry 0 of both tables is a filler. The
    // other entries are computed with the same u, but just entry i is read.
    const double t = 5.0 * (1.0 - freqControl) + 1.0;
    const int i = (int)t;
    const double u = t - i;
    const double cs[] = {
        0,  (2.42 + 2.2799997 * u), (4.7 + 7.5 * u), (12.2 + 9.8 * u), (22 + 25 * u), (47 + 53 * u),
        100};
    const double ls[] = {0, 0.2, 0.2, 0.2 + 0.25 * u, 0.45 + 0.65 * u, 1.1 + 0.9 * u, 2.0};
    const double c = cs[i] * 1e-9, l = ls[i];
    const double e = 6800.0 * c * (rb * rq + r * rq + r * rb);
    const auto s = jw(f);
    // The s * s and constant terms match in both polynomials and cancel at the centre, where l * c
    // * w^2 = 1. A control of 0.5 gives c = 17.1e-9 and l = 0.325, about 2135 Hz. The gain there
    // is the ratio of the s terms, about 14.2 dB for g = 1 and q = 0.5.
    const auto den =
        6800.0 * l * c * (r + rb) * s * s + (1.5776e8 * c * r + e) * s + 6800.0 * (r + rb);
    const auto num =
        6800.0 * l * c * (r + rb) * s * s + (1.5776e8 * c * rb + e) * s + 6800.0 * (r + rb);
    return cued ? (num - den) / den : num / den;
}

/** The high band: a second-order shelf. */
Complex highBand(double g, double freqControl, double f, bool cued = false)
{
    // r runs from 9000 at g = 0 to 1000 at g = 1 and is half the total at 0.5, where the band is
    // flat.
    const double r = cued ? 2060.0 : ((1.0 - g) * 0.8 + 0.1) * 10000.0;
    const double rb = 10000.0 - r;
    const double c = (1.0 - freqControl) * 2.2e-8 + 1e-8;
    const auto s = jw(f);
    // b1 and b0 are common to both polynomials, which gives unity gain at low frequencies. Far up,
    // the s * s coefficients decide, about 18 dB for g = 1.
    const double b1 = 75729.9 * c + 7.44e7 * c * c * (r + rb) + 1.116 * c * (r + rb);
    const double b0 = 1.488e8 * c + 1.116;
    const auto den = (75729.9 * c * c * r + 1.116 * c * c * r * rb) * s * s + b1 * s + b0;
    const auto num = (75729.9 * c * c * rb + 1.116 * c * c * r * rb) * s * s + b1 * s + b0;
    return cued ? (num - den) / den : num / den;
}

// Third-order high-pass. The numerator is the denominator's own s^3 term, so the gain tends to 1
// at high frequencies and falls 18 dB per octave far below the corner. Raising the control makes c
// and h smaller, which moves the corner up.
Complex highpass(double freqControl, double f)
{
    const double t = 3.0 * (1.0 - freqControl);
    const int i = (int)t;
    const double u = t - i;
    const double cs[] = {0.1 + 0.12 * u, 0.22 + 0.25 * u, 0.47 + 0.53 * u, 1.0};
    const double hs[] = {1.3 + 1.7 * u, 3 + 4 * u, 7 + 3 * u, 10};
    const double c = cs[i] * 1e-6, h = hs[i];
    const double top = 6900.0 * c * c * h;
    const double n[4] = {0, 0, 0, top};
    const double d[4] = {1, 6900.0 * c, 2 * c * h + 9.18e6 * c * c, top};
    return cubicAt(n, f) / cubicAt(d, f);
}

// Third-order low-pass. n[0] equals d[0], so the gain is 1 at DC. A control of 0.5 gives t = 2,
// hence c = 5.5e-9 and h = 0.1. In that segment c dips to 4.7e-9 while h keeps rising, so the two
// tables have to be changed together.
Complex lowpass(double freqControl, double f)
{
    const double t = 4.0 * (1.0 - freqControl);
    const int i = (int)t;
    const double u = t - i;
    const double cs[] = {3.3, 3.3 + 2.2 * u, 5.5 - 0.8 * u, 4.7 + 2.1 * u, 6.8};
    const double hs[] = {0.05 + 0.03 * u, 0.08 + 0.02 * u, 0.1 + 0.06 * u, 0.16 + 0.04 * u, 0.2};
    const double c = cs[i] * 1e-9, h = hs[i];
    const double n[4] = {6900, 0, 0, 0};
    const double d[4] = {6900, 1.836e7 * c + h, 6900 * c * h, 9.18e6 * c * c * h};
    return cubicAt(n, f) / cubicAt(d, f);
}

double firstOrderHighpassDb(double corner, double f)
{
    return measures::toDb(f / std::hypot(f, corner));
}

/** What surrounds the bands with both pass filters muted: the 11 Hz DC blocker after the
    output stage and the muted high-pass's 7.23 Hz first-order section. */
double mutedStagesDb(double f)
{
    // Stages in series add in decibels: at 30 Hz the two cost about 0.55 and 0.25 dB, at 1 kHz
    // next to nothing.
    return firstOrderHighpassDb(11.0, f) + firstOrderHighpassDb(7.23, f);
}

double db(Complex h)
{
    return measures::toDb(std::abs(h));
}

/** The frequency of the largest (or smallest) |h| on a fine logarithmic grid, 20 Hz - 16 kHz. */
double extremeOf(const std::function<Complex(double)>& h, bool largest)
{
    // Steps of 1% place a single peak or dip to within about 1%. The comparison is strict, so
    // equal levels keep the lower frequency, and a curve that is most extreme at 20 Hz returns 20.
    double best = 20.0, bestDb = db(h(20.0));
    for (double f = 20.0; f < 16000.0; f *= 1.01)
        if (largest ? db(h(f)) > bestDb : db(h(f)) < bestDb)
            best = f, bestDb = db(h(f));
    return best;
}

// Muting does not empty the path: tests on this rig still have to add mutedStagesDb.
ModelRig mutedRig()
{
    ModelRig rig(PreampBandEQ::type);
    rig.set({{P::hpfMute, 1.0f}, {P::lpfMute, 1.0f}});
    return rig;
}

TEST(PreampBandEQ, ParameterTable)
{
    std::vector<ExpectedRow> rows = {{"Gain", "dB", 0, 1, 0}};
    for (const char* band : {"High", "Mid1", "Mid2", "Low"})
    {
        const std::string b(band);
        static std::vector<std::string> names; // keeps the c_str()s alive
        // Reserving keeps the vector from reallocating while the 14 names are added; a move could
        // leave the c_str() pointers already stored in the rows dangling.
        names.reserve(64);
        for (const char* suffix : {" Freq", " Gain", " Q", " Power"})
        {
            if (std::string(suffix) == " Q" && (b == "High" || b == "Low"))
                continue;
            names.push_back(b + suffix);
            const bool isSwitch = std::string(suffix) == " Q" || std::string(suffix) == " Power";
            rows.push_back({names.back().c_str(), nullptr, 0, 1, isSwitch ? 2u : 0u});
        }
    }
    const std::vector<ExpectedRow> tail = {
        {"HPF Freq", nullptr, 0, 1, 0},     {"HPF Mute", nullptr, 0, 1, 2},
        {"LPF Freq", nullptr, 0, 1, 0},     {"LPF Mute", nullptr, 0, 1, 2},
        {"Cue", nullptr, 0, 4, 2},          {"Phase", nullptr, 0, 1, 2},
        {"EQ Power", nullptr, 0, 1, 2},     {"Level", "dB", -16, 16, 0},
        {"Oversampling", nullptr, 0, 1, 2},
    };
    rows.insert(rows.end(), tail.begin(), tail.end());
    // One gain row, 14 band rows (three for each shelf, four for each mid band) and nine rows from
    // the tail.
    ASSERT_EQ(rows.size(), 24u);
    expectParameterRows(PreampBandEQ::type, rows);

    ModelRig rig(PreampBandEQ::type);
    expectInfo(rig.info(), {24, 6, false, 0});
}

TEST(PreampBandEQ, GainLawWithASilentGapBetweenCleanAndDriven)
{
    struct Case
    {
        float control;
        double gainDb; // NAN: silence
    };
    // The clean range climbs from -12 to 12 dB between 0 and 0.4, and the driven range repeats it
    // between 0.6 and 1, so 0.2 and 0.8 both mean 0 dB.
    for (const auto& c :
         {Case{0.0f, -12.0}, Case{0.2f, 0.0}, Case{0.4f, 12.0}, Case{0.45f, NAN}, Case{0.5f, NAN},
          Case{0.59f, NAN}, Case{0.6f, -12.0}, Case{0.8f, 0.0}, Case{1.0f, 12.0}})
    {
        ModelRig rig(PreampBandEQ::type);
        rig.set({{P::eqPower, 0.0f}, {P::gain, c.control}});
        rig.render(signals::silence(rig.samplesForSeconds(0.2))); // the input gain arrives
        const double measured = rig.sineGainDb(1000.0, 0.01f);
        // NaN compares unequal even to itself, so the silent cases have to be recognised with
        // isnan.
        if (std::isnan(c.gainDb))
            EXPECT_LT(measured, -120.0) << c.control;
        else
            EXPECT_NEAR(measured, c.gainDb, 0.3) << c.control;
    }
    EXPECT_FALSE(PreampBandEQ::drivesFor(0.4f));
    EXPECT_TRUE(PreampBandEQ::drivesFor(0.6f));
}

/** Each band measured against its circuit's transfer function at its centre (or the turn of a
    shelf) and around it, with the pass filters muted. */
TEST(PreampBandEQ, BandsFollowTheirCircuits)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, float>> rows;
        std::function<Complex(double)> band;
    };
    // A control that a case doesn't set keeps its default, for which the formula is given 0.5. A
    // row's value and the matching lambda argument have to change together.
    const Case cases[] = {
        {"mid1 boost",
         {{P::mid1Gain, 1.0f}, {P::mid1Freq, 0.5f}},
         [](double f) { return midBand(1.0, 0.5, 0.5, f); }},
        {"mid1 cut, narrow",
         {{P::mid1Gain, 0.0f}, {P::mid1Freq, 0.8f}, {P::mid1Q, 1.0f}},
         [](double f) { return midBand(0.0, 0.8, 1.0, f); }},
        {"mid1 lowest",
         {{P::mid1Gain, 0.9f}, {P::mid1Freq, 0.0f}, {P::mid1Q, 0.0f}},
         [](double f) { return midBand(0.9, 0.0, 0.0, f); }},
        {"mid2 boost, top",
         {{P::mid2Gain, 0.8f}, {P::mid2Freq, 1.0f}},
         [](double f) { return midBand(0.8, 1.0, 0.5, f); }},
        {"mid2 cut",
         {{P::mid2Gain, 0.2f}, {P::mid2Freq, 0.3f}, {P::mid2Q, 1.0f}},
         [](double f) { return midBand(0.2, 0.3, 1.0, f); }},
        {"high boost",
         {{P::highGain, 1.0f}, {P::highFreq, 0.5f}},
         [](double f) { return highBand(1.0, 0.5, f); }},
        {"high cut",
         {{P::highGain, 0.0f}, {P::highFreq, 1.0f}},
         [](double f) { return highBand(0.0, 1.0, f); }},
        {"low boost",
         {{P::lowGain, 1.0f}, {P::lowFreq, 0.5f}},
         [](double f) { return lowBand(1.0, 0.5, f); }},
        {"low cut, lowest",
         {{P::lowGain, 0.0f}, {P::lowFreq, 0.0f}},
         [](double f) { return lowBand(0.0, 0.0, f); }},
        {"low boost, top",
         {{P::lowGain, 0.8f}, {P::lowFreq, 1.0f}},
         [](double f) { return lowBand(0.8, 1.0, f); }},
    };

    for (const auto& c : cases)
    {
        auto rig = mutedRig();
        for (const auto& [row, value] : c.rows)
            rig.set(row, value);
        rig.render(signals::silence(rig.samplesForSeconds(1.0))); // the low glides arrive

        const bool boost = db(c.band(1.0)) < db(c.band(1000.0)) || db(c.band(20.0)) > 0.5 ||
                           db(c.band(16000.0)) > 0.5;
        // The extreme just chooses where to measure; the expected level at each frequency comes
        // from the formula itself. The fixed 100, 1000 and 10000 Hz are measured wherever the
        // extreme lies.
        const double centre = extremeOf(c.band, boost && db(c.band(20.0)) < 20.0);
        for (double f : {centre / 4.0, centre / 2.0, centre, centre * 2.0, centre * 4.0, 100.0,
                         1000.0, 10000.0})
        {
            // An extreme at 20 Hz would otherwise ask for 5 and 10 Hz, and one near 16 kHz for
            // points beyond the Nyquist limit.
            if (f < 30.0 || f > 16000.0)
                continue;
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(f) + " Hz");
            EXPECT_NEAR(rig.sineGainDb(f, 0.01f), db(c.band(f)) + mutedStagesDb(f), 0.3);
        }
    }
}

TEST(PreampBandEQ, PassFiltersFollowTheirCircuits)
{
    for (float control : {0.0f, 0.3f, 0.5f, 1.0f})
    {
        ModelRig rig(PreampBandEQ::type);
        // The high-pass is running, so the 7.23 Hz section of its muted state is absent and just
        // the 11 Hz blocker is added. The controls give t = 3, 2.1, 1.5 and 0, one in each part of
        // the table.
        rig.set({{P::lpfMute, 1.0f}, {P::hpfFreq, control}});
        const auto h = [control](double f) { return highpass(control, f); };
        for (double f : {20.0, 40.0, 80.0, 160.0, 500.0, 2000.0})
            EXPECT_NEAR(rig.sineGainDb(f, 0.01f, 0, 0.5), db(h(f)) + firstOrderHighpassDb(11.0, f),
                        0.3)
                << "HPF " << control << " at " << f;
    }

    for (float control : {0.0f, 0.3f, 0.5f, 0.9f, 1.0f})
    {
        ModelRig rig(PreampBandEQ::type);
        rig.set({{P::hpfMute, 1.0f}, {P::lpfFreq, control}});
        const auto h = [control](double f) { return lowpass(control, f); };
        // the first-order section is matched, not corrected: it strays more near Nyquist
        for (double f : {1000.0, 3000.0, 6000.0, 10000.0, 14000.0})
            EXPECT_NEAR(rig.sineGainDb(f, 0.01f), db(h(f)) + mutedStagesDb(f), f < 8000 ? 0.3 : 0.6)
                << "LPF " << control << " at " << f;
    }
}

TEST(PreampBandEQ, CentredGainsAndPowerSwitchesLeaveTheSignal)
{
    auto flat = mutedRig();
    auto off = mutedRig();
    off.set({{P::mid1Gain, 1.0f},
             {P::mid2Gain, 0.0f},
             {P::highGain, 1.0f},
             {P::lowGain, 0.0f},
             {P::mid1Power, 0.0f},
             {P::mid2Power, 0.0f},
             {P::highPower, 0.0f},
             {P::lowPower, 0.0f}});
    auto eqOff = mutedRig();
    // With the equaliser off, the boost, the running high-pass and the lowest low-pass setting
    // must all lose their effect, and the 7.23 Hz section goes too, which leaves the 11 Hz
    // blocker.
    eqOff.set({{P::eqPower, 0.0f}, {P::mid1Gain, 1.0f}, {P::hpfMute, 0.0f}, {P::lpfFreq, 0.0f}});

    for (double f : {100.0, 1000.0, 5000.0, 12000.0})
    {
        // the low band at 0.5 is a shelf of its own, the others are flat
        EXPECT_NEAR(flat.sineGainDb(f, 0.01f), db(lowBand(0.5, 0.5, f)) + mutedStagesDb(f), 0.05)
            << f;
        EXPECT_NEAR(off.sineGainDb(f, 0.01f), mutedStagesDb(f), 0.02) << f;
        EXPECT_NEAR(eqOff.sineGainDb(f, 0.01f), firstOrderHighpassDb(11.0, f), 0.02) << f;
    }
}

TEST(PreampBandEQ, CueHearsOnlyWhatOneBandAdds)
{
    struct Case
    {
        float cue;
        int gainRow, powerRow;
        std::function<Complex(double)> contribution;
    };
    // Cue counts the bands from the bottom up, so 2 is Mid2 and 3 is Mid1. The gain of 0 given to
    // each formula plays no part once cued is true.
    const Case cases[] = {
        {1.0f, P::lowGain, P::lowPower, [](double f) { return lowBand(0, 0.5, f, true); }},
        {2.0f, P::mid2Gain, P::mid2Power, [](double f) { return midBand(0, 0.5, 0.5, f, true); }},
        {3.0f, P::mid1Gain, P::mid1Power, [](double f) { return midBand(0, 0.5, 0.5, f, true); }},
        {4.0f, P::highGain, P::highPower, [](double f) { return highBand(0, 0.5, f, true); }},
    };

    for (const auto& c : cases)
        for (float gainControl : {0.0f, 1.0f})
        {
            // gain and power switch play no part; the pass filters are out of the cue path
            ModelRig rig(PreampBandEQ::type);
            rig.set({{c.gainRow, gainControl}, {c.powerRow, 0.0f}, {P::cue, c.cue}});
            rig.render(signals::silence(rig.samplesForSeconds(1.0)));
            // Points where the band adds less than -60 dB are skipped, since next to nothing is
            // left to compare there.
            for (double f : {60.0, 300.0, 1000.0, 4000.0, 12000.0})
                if (db(c.contribution(f)) > -60.0)
                    EXPECT_NEAR(rig.sineGainDb(f, 0.01f), db(c.contribution(f)), 0.3)
                        << "cue " << c.cue << ", gain " << gainControl << " at " << f;
        }

    // With the equaliser off the cue is ignored and the whole signal plays.
    ModelRig rig(PreampBandEQ::type);
    rig.set({{P::cue, 3.0f}, {P::eqPower, 0.0f}});
    EXPECT_NEAR(rig.sineGainDb(1000.0, 0.01f), 0.0, 0.02);
}

TEST(PreampBandEQ, LowFreqWaitsWhileLowGainGlides)
{
    // Both rigs glide "Low Gain" from 0.5 to 1 (500 blocks of 0.001); the second also asked for
    // a new "Low Freq", which must not move until the gain has arrived.
    ModelRig gainOnly = mutedRig();
    ModelRig both = mutedRig();
    gainOnly.set(P::lowGain, 1.0f);
    both.set({{P::lowGain, 1.0f}, {P::lowFreq, 0.0f}});

    // 48 rig blocks make 768 model blocks of 32 samples, which holds the 500-block gain glide and
    // a stretch of the frequency's movement after it.
    const auto input = signals::noise(both.samplesForBlocks(48), 0.2f);
    const auto a = gainOnly.render(input)[0];
    const auto b = both.render(input)[0];

    const size_t gainArrives = 495 * 32;
    // Exact equality is fair because both rigs do the same arithmetic until the frequency moves.
    // The loop stops five blocks before the glide ends.
    for (size_t i = 0; i < gainArrives; ++i)
        ASSERT_EQ(a[i], b[i]) << i;

    const size_t afterwards = 560 * 32;
    EXPECT_GT(measures::rms(
                  [&]
                  {
                      measures::Signal d(a.size() - afterwards);
                      for (size_t i = 0; i < d.size(); ++i)
                          d[i] = a[afterwards + i] - b[afterwards + i];
                      return d;
                  }()),
              1e-3);
}

TEST(PreampBandEQ, ResetLandsTheLowGlidesAndTheBandWithThem)
{
    // "Low Gain" starts its 500-block glide; a reset ends it on the target, and the band is
    // designed there at once (sineGainDb resets, then measures from 0.25 s, mid-glide otherwise).
    auto rig = mutedRig();
    rig.set({{P::lowGain, 1.0f}, {P::lowFreq, 0.0f}});
    rig.render(signals::silence(rig.samplesForBlocks(1)));
    for (double f : {40.0, 100.0, 300.0})
        EXPECT_NEAR(rig.sineGainDb(f, 0.01f), db(lowBand(1.0, 0.0, f)) + mutedStagesDb(f), 0.3)
            << f;
}

TEST(PreampBandEQ, SilenceStaysSilent)
{
    for (float os : {0.0f, 1.0f})
    {
        ModelRig rig(PreampBandEQ::type);
        rig.set({{P::oversampling, os},
                 {P::gain, 1.0f},
                 {P::lowGain, 1.0f},
                 {P::highGain, 1.0f},
                 {P::mid1Gain, 1.0f},
                 {P::level, 16.0f}});
        const auto out = rig.render(signals::silence(rig.samplesForSeconds(3.0)));
        for (const auto& channel : out)
        {
            EXPECT_TRUE(measures::isFiniteAndNormal(channel)) << os;
            EXPECT_LT(measures::peak(channel), 1e-5f) << os;
            // The mean of the second half looks for a constant offset left after the start; the
            // peak limit alone would let one a hundred times larger through.
            EXPECT_LT(std::abs(measures::mean(channel, channel.size() / 2)), 1e-7) << os;
        }
    }
}

TEST(PreampBandEQ, GlidesAreFreeOfClicks)
{
    // The largest step between neighbouring samples of a sine is about its angular step times its
    // amplitude; a glide that clicks would exceed it.
    const auto steepestFor = [](double f, double amplitude)
    { return static_cast<float>(2.0 * M_PI * f / rate * amplitude); };

    // "Low Gain" from 0.5 to 1 over a 60 Hz sine: the band glides over 500 blocks.
    {
        ModelRig rig = mutedRig();
        rig.render(signals::silence(rig.samplesForBlocks(2)));
        rig.set({{P::lowGain, 1.0f}, {P::lowFreq, 0.0f}});
        const auto out = rig.render(signals::sine(rig.samplesForBlocks(120), 60.0, rate, 0.1f))[0];
        double largestGain = 0.0; // along the path: the gain glides first, then the frequency
        // x serves both legs of the path: as the gain it runs from 0.5 to 1, and x - 0.5 covers
        // the frequency from 0 to 0.5. The order does not matter for a maximum.
        for (double x = 0.5; x <= 1.0; x += 0.01)
            largestGain = std::max({largestGain, std::abs(lowBand(x, 0.5, 60.0)),
                                    std::abs(lowBand(1.0, x - 0.5, 60.0))});
        EXPECT_LT(measures::largestStep(out, 512), steepestFor(60.0, 0.1 * largestGain) * 1.2f);
    }

    // "Level" from -16 to +16 dB and "Gain" from -12 to +12 dB, both at once.
    {
        ModelRig rig(PreampBandEQ::type);
        rig.set({{P::eqPower, 0.0f}, {P::level, -16.0f}, {P::gain, 0.0f}});
        // This render settles the rig at -28 dB in total, so the next settings start a 56 dB rise.
        // "Gain" stays within its clean range and does not cross the silent gap.
        rig.render(signals::sine(rig.samplesForSeconds(0.5), 200.0, rate, 0.01f));
        rig.set({{P::level, 16.0f}, {P::gain, 0.4f}});
        const auto out =
            rig.render(signals::sine(rig.samplesForSeconds(0.5), 200.0, rate, 0.01f))[0];
        const double loudest = 0.01 * std::pow(10.0, 28.0 / 20.0);
        // the levels step once per block, which adds a fraction of the slope, never a jump
        EXPECT_LT(measures::largestStep(out), steepestFor(200.0, loudest) * 1.5f);
        EXPECT_NEAR(
            measures::toDb(measures::goertzelAmplitude(out, 200.0, rate, out.size() / 2) / 0.01),
            28.0, 0.3);
    }
}

TEST(PreampBandEQ, OversamplingDelaysBothStagesEvenWhenBypassed)
{
    // Both settings mean 0 dB, one clean and one driven, and the latency has to be the same for
    // both.
    for (float drive : {0.2f, 0.8f})
    {
        ModelRig rig(PreampBandEQ::type);
        rig.set({{P::oversampling, 1.0f}, {P::gain, drive}, {P::eqPower, 0.0f}});
        EXPECT_EQ(rig.info().latencySamples, 6);
        EXPECT_EQ(rig.facade().getLatencySamples(512), 6);

        const auto input = signals::noise(rig.samplesForBlocks(4), 0.1f);
        EXPECT_EQ(measures::lagSamples(input, rig.render(input)[0], 20), 6) << drive;

        rig.facade().setActive(0);
        const auto bypassed = rig.render(input)[1];
        for (size_t i = 6; i < input.size(); ++i)
            ASSERT_NEAR(bypassed[i], input[i - 6], 1e-9f) << i;
    }

    // Without oversampling, bypass adds no delay. The tolerance is finer than the spacing of float
    // values near 0.1, about 7e-9, so in effect an exact copy is asked for.
    ModelRig plain(PreampBandEQ::type);
    plain.facade().setActive(0);
    const auto input = signals::noise(plain.samplesForBlocks(2), 0.5f);
    const auto out = plain.render(input)[0];
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR(out[i], input[i], 1e-9f) << i;
}

TEST(PreampBandEQ, OutputStageClipsTheSignalOnlyWithoutOversampling)
{
    // Squared harmonics leave the fundamental alone, so only the clipper can lower it.
    for (float os : {0.0f, 1.0f})
    {
        ModelRig rig(PreampBandEQ::type);
        rig.set({{P::oversampling, os}, {P::eqPower, 0.0f}});
        const double gainDb = rig.sineGainDb(300.0, 1.8f);
        if (os > 0.5f)
            EXPECT_NEAR(gainDb, 0.0, 0.05);
        else
            EXPECT_LT(gainDb, -1.0);
    }
}

TEST(PreampBandEQ, PhaseInvertsTheSignal)
{
    ModelRig normal(PreampBandEQ::type), inverted(PreampBandEQ::type);
    inverted.set(P::phase, 1.0f);
    for (auto* rig : {&normal, &inverted}) // the input gain glides to -1
        rig->render(signals::silence(rig->samplesForSeconds(0.5)));
    // A squared term keeps its sign when the signal is inverted and would spoil the mirror image;
    // at an amplitude of 0.001 the square is just 1e-6.
    const auto input = signals::noise(normal.samplesForBlocks(8), 0.001f);
    const auto a = normal.render(input)[0];
    const auto b = inverted.render(input)[0];
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_NEAR(a[i], -b[i], 1e-6f) << i;
}

TEST(PreampBandEQ, KeepsItsBandsAtOtherSampleRates)
{
    for (float sampleRate : {8000.0f, 96000.0f, 768000.0f})
    {
        ModelRig rig(PreampBandEQ::type, 2, 2, sampleRate);
        // This band is centred near 700 Hz, well below the 4000 Hz Nyquist limit of the lowest
        // rate. "Gain" at 0.8 runs the driven stage at 0 dB, so the expected level needs no
        // correction for it.
        rig.set({{P::hpfMute, 1.0f},
                 {P::lpfMute, 1.0f},
                 {P::mid1Gain, 1.0f},
                 {P::mid1Freq, 0.2f},
                 {P::oversampling, 1.0f},
                 {P::gain, 0.8f}});
        const auto band = [](double f) { return midBand(1.0, 0.2, 0.5, f); };
        const double centre = extremeOf(band, true);
        EXPECT_NEAR(rig.sineGainDb(centre, 0.01f), db(band(centre)) + mutedStagesDb(centre), 0.3)
            << sampleRate;
        const auto out = rig.render(signals::noise(rig.samplesForBlocks(8), 0.5f));
        EXPECT_TRUE(measures::isFiniteAndNormal(out[0])) << sampleRate;
    }
}

TEST(PreampBandEQ, MonoInputFeedsBothOutputs)
{
    ModelRig rig(PreampBandEQ::type, 1, 2);
    rig.set(P::mid2Gain, 0.0f);
    const auto out = rig.render(signals::noise(rig.samplesForBlocks(4), 0.3f));
    // Two silent channels would also compare equal, so the level is checked first.
    EXPECT_GT(measures::rms(out[0]), 0.05);
    EXPECT_EQ(out[0], out[1]);
}

TEST(PreampBandEQ, BadIndexesAndNonFiniteValuesAreRefused)
{
    ModelRig rig(PreampBandEQ::type);
    // -1 reports a bad index, and 24 is the first one past the table. Non-finite values return 0,
    // while 9 on the cue is held to the top of its range and returns 1.
    EXPECT_EQ(rig.set(-1, 0.5f), -1.0f);
    EXPECT_EQ(rig.set(24, 0.5f), -1.0f);
    EXPECT_EQ(rig.set(P::cue, std::nanf("")), 0.0f);
    EXPECT_EQ(rig.set(P::level, -INFINITY), 0.0f);
    EXPECT_EQ(rig.set(P::lowFreq, INFINITY), 0.0f);
    EXPECT_EQ(rig.set(P::cue, 9.0f), 1.0f);
    EXPECT_EQ(rig.model().setParameterNormalised(400, false, 0.5f), 0.0f);

    const auto out = rig.render(signals::noise(rig.samplesForBlocks(2), 0.3f));
    EXPECT_TRUE(measures::isFiniteAndNormal(out[0]));
    EXPECT_GT(measures::rms(out[0]), 1e-4); // cue 4: the high band's contribution
}
/** The model as the shared model checks build it. */
struct Rig : ModelRig
{
    static constexpr int type = PreampBandEQ::type;
    // The shared checks are templates given just the rig's type, so the constructor fixes the
    // model and leaves the channel counts open.
    explicit Rig(int numInputs = 2, int numOutputs = 2) : ModelRig(type, numInputs, numOutputs) {}
};

TEST(PreampBandEQ, ProcessingAllocatesNothingAlsoWhenSwitchesChange)
{
    // These switches change which stages run, so processing has to stay free of allocation across
    // the change as well as in steady running.
    compressors::expectProcessingDoesNotAllocate<Rig>({P::oversampling, P::cue, P::eqPower});
}

// The separate suite name lets a test filter run this check on its own, for example under a thread
// sanitizer.
TEST(PreampBandEQConcurrency, ParametersFromTheMessageThreadWhileProcessing)
{
    compressors::expectControlWhileProcessingIsSafe<Rig>(PreampBandEQ::numParameters, 1);
}
} // namespace
