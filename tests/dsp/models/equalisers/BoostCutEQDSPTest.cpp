/*
 * Tests an equaliser model by measuring its gain on small sine waves and comparing that with
 * analogue transfer functions worked out here from component values. The helpers build those
 * complex responses, and plainRig and addedDb build fresh model rigs whose difference isolates one
 * section. Later tests compare the model's drawn curve with the same measurements, then check
 * display queries, switch steps, meters, glides, latency, odd sample rates and bad input. The last
 * ones use the model from two threads at once. Sections are cascaded, so their responses multiply
 * as complex numbers and add in dB.
 */
#include "dsp/models/equalisers/BoostCutEQDSP.h"
#include "tests/dsp/models/compressors/CompressorChecks.h"
#include "tests/dsp/support/ModelRig.h"
#include "tests/dsp/support/ParameterRows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <thread>

namespace
{
using namespace dsptest;
using P = BoostCutEQDSP::Param;
using Complex = std::complex<double>;
using Rows = std::vector<std::pair<int, float>>;
// The test sines and the Goertzel readings are computed at this rate, so it must equal the rate a
// rig runs at when none is passed to it.
constexpr double rate = 44100.0;

// The point s = j * 2 * pi * f on the imaginary axis, with f in Hz. Evaluating an analogue
// transfer function there gives its steady response to a sine.
Complex jw(double f)
{
    return {0.0, 2.0 * M_PI * f};
}

// Evaluates c2 * s^2 + c1 * s + c0 by Horner's scheme, highest power first. Near 0 Hz only c0
// counts and at very high frequencies only c2, so the ratio of two such calls shows its end gains
// directly from those coefficients.
Complex quadratic(double c2, double c1, double c0, double f)
{
    const auto s = jw(f);
    return (c2 * s + c1) * s + c0;
}

// Keeps the magnitude and drops the phase, so the comparisons built on it say nothing about phase.
double db(Complex h)
{
    return measures::toDb(std::abs(h));
}

double dbToGain(double dB)
{
    return std::pow(10.0, dB / 20.0);
}

/** A series resonator (c, l) across a pot's halves rg and rb, loaded by load; its s term runs
    through series, one of the halves; raised by makeUpDb. */
Complex resonantPeak(double c, double l, double rg, double rb, double load, double series,
                     double makeUpDb, double f)
{
    // Where c * l * w^2 = 1 the outer terms cancel above and below, leaving load * series / (rg *
    // rb + load * series) as the peak gain. Far from the resonance the gain is load / (rg + rb +
    // load), which makeUpDb has to offset: for 800 / 3300 that is -12.3 dB, hence the 12.3 in
    // peak1.
    return dbToGain(makeUpDb) * quadratic(load * c * l, load * c * series, load, f) /
           quadratic(l * c * (rg + rb + load), c * rg * rb + load * c * series, rg + rb + load, f);
}

/** The mid unit's resonant filters at switch position p and boost control g (0..1). */
Complex peak1(int p, double g, double f)
{
    const double cs[] = {1e-6, 6.8e-7, 3.3e-7, 2.7e-7, 2e-7}, ls[] = {0.56, 0.42, 0.28, 0.2, 0.12};
    // More boost shrinks rg, and the 0.98 and 0.01 keep the wiper off both ends. At g = 1 rg is
    // 25, so the peak gain 800 / 825 plus 12.3 dB is about 12 dB; at g = 0.5 rg is 1225.5 and the
    // peak about 4.2 dB. Position 0 resonates near 213 Hz.
    const double rg = ((1 - (0.98 * g + 0.02)) * 0.98 + 0.01) * 2500, rb = 2500 - rg;
    return resonantPeak(cs[p], ls[p], rg, rb, 800, rb, 12.3, f);
}

// Despite the "Boost" in its row name, this filter cuts. At the resonance g = 1 gives about -10 dB
// and g = 0 almost 0 dB. Away from it 5000 * r / (6300 * r + 6500000) is -5 dB, which the 5 dB of
// make-up brings back to zero.
Complex dip(int p, double g, double f)
{
    const double cs[] = {1.515e-6, 1e-6,   6.8e-7, 3.3e-7, 2.2e-7, 1.7e-7,
                         1.7e-7,   8.2e-8, 4.7e-8, 2.7e-8, 1.85e-8};
    const double ls[] = {0.42, 0.277, 0.145, 0.145, 0.1, 0.061, 0.034, 0.034, 0.034, 0.032, 0.03};
    const double c = cs[p], l = ls[p];
    // The two halves always add up to 2500, so r is constant and only the s terms change with g.
    // The control therefore changes the depth and width of the dip but not its frequency.
    const double rg = ((0.97 * g + 0.02) * 0.98 + 0.01) * 2500, rb = 2500 - rg, r = rg + rb;
    return dbToGain(5.0) *
           quadratic(5000 * c * l * r, 5000 * c * rg * rb + 1350000 * c * r, 5000 * r, f) /
           quadratic(6500000 * c * l + 6300 * c * l * r,
                     1.755e9 * c + 8201000 * c * rg + 1701000 * c * rb + 6300 * c * rg * rb,
                     6300 * r + 6500000, f);
}

Complex peak2(int p, double g, double f)
{
    const double cs[] = {2.25e-8, 1.3666666e-8, 8.1666665e-9, 4.2666666e-9, 2.6666667e-9};
    const double ls[] = {0.5, 0.375, 0.36, 0.36, 0.36};
    // Here rg grows with the boost, the reverse of peak1, so rg is also the half passed as series.
    // At g = 1 rb is 100 and the peak is 3500 / 3600 plus 11.7 dB, about 11.5 dB.
    const double rg = ((0.98 * g + 0.02) * 0.98 + 0.01) * 10000, rb = 10000 - rg;
    return resonantPeak(cs[p], ls[p], rg, rb, 3500, rg, 11.7, f);
}

/** The program section's high bell at "High Frequency KCS" position k. */
Complex bell(int k, double boost, double width, double f)
{
    // These are angular frequencies in rad/s, not Hz: 31729.15 is about 5050 Hz.
    const double w0s[] = {19100.32, 25508.98, 31729.15, 49635.7, 63458.3, 75396, 100528};
    const double w0 = w0s[k];
    // At w0 the numerator and denominator differ only by the factor a, so a is the exact centre
    // gain. Full boost gives 16.6 dB at width 0 and 10.6 dB at width 1: a wider bell is also a
    // lower one.
    const double a = dbToGain(boost * (16.6 - 6 * width));
    // A larger d makes a narrower bell. At full boost it falls from 2.025 at width 0 to 0.825 at
    // width 1.
    const double d = (boost + 0.5) * (1.35 - 0.8 * width);
    return quadratic(1, a * w0 / d, w0 * w0, f) / quadratic(1, w0 / d, w0 * w0, f);
}

Complex attenShelf(int position, double atten, double f)
{
    // The corner doubles with each position: 800, 1600 and 3200 Hz. Below it the gain tends to 1
    // and far above it to g. The depth follows the square of the control, so half way gives -3.8
    // dB and the end -15.1 dB.
    const double w = 6.283 * (800.0 * (1 << position));
    const double g = dbToGain(-15.1 * atten * atten);
    return (g * jw(f) / w + 1.0) / (jw(f) / w + 1.0);
}

/** The program section's low band at "Low CPS" position p. */
Complex programLow(int p, double boost, double atten, double f)
{
    const double c1s[] = {1.8300001e-7, 1.0735199e-7, 6.919e-8, 4.5935998e-8};
    const double c2s[] = {3.05e-6, 1.8933333e-6, 1.2672728e-6, 7.2931033e-7};
    // An exponential taper from 0.01 to 0.99. The middle of the travel gives only about 0.16, so
    // most of the resistance change lies in the upper half.
    const auto pot = [](double x) { return (std::pow(30.0, x) - 1) / 29 * 0.98 + 0.01; };
    const double ra = pot(atten) * 100000, rb = pot(boost) * 6500, c1 = c1s[p], c2 = c2s[p];
    const double k = 3.41e11 + 3.2e10;
    // With both controls at zero this band is still not flat: it loses about 1.3 dB near 0 Hz and
    // 0.55 dB at high frequencies. Comparisons must therefore include it whenever the program
    // section is on.
    return quadratic(3.5e5 * c1 * c2 * ra * rb,
                     3.5e-5 * (1e10 * c2 * rb + 1e10 * c1 * ra + 3e7 * c1 * ra * rb),
                     3.5e-5 * (1e10 + 3e7 * rb + 10000 * ra * rb), f) /
           quadratic(1e-6 * k * c1 * c2 * ra * rb,
                     1e-6 *
                         (k * c2 * rb + 1.32e8 * c2 * ra * rb + k * c1 * ra + 6.5e7 * c1 * ra * rb),
                     1e-6 * (3.7299998e11 + 1.32e8 * ra + 6.5e7 * rb + 23000 * ra * rb), f);
}

/** Third-order Butterworth low cut (high-pass) or high cut at corner fc (Hz). */
Complex butterworth(bool highpass, double fc, double f)
{
    // The frequency is normalised to the corner. At f = fc, s is j and the denominator's magnitude
    // is the square root of 2, which gives the usual -3 dB. Multiplying by s cubed turns the
    // low-pass into the high-pass with the same corner.
    const Complex s(0.0, f / fc);
    const auto lowpass = 1.0 / ((s * s + s + 1.0) * (s + 1.0));
    return highpass ? lowpass * s * s * s : lowpass;
}

/** A rig with the program section and the cuts out, and every mid filter at pass-through. */
ModelRig plainRig(const Rows& rows = {})
{
    ModelRig rig(BoostCutEQDSP::type);
    rig.set({{P::programOn, 0.0f},
             {P::cutsOn, 0.0f},
             {P::peak1Boost, 0.0f},
             {P::dipBoost, 0.0f},
             {P::peak2Boost, 0.0f}});
    // The caller's rows come last, so they can switch a section back on that was just taken out.
    for (const auto& [row, value] : rows)
        rig.set(row, value);
    return rig;
}

/** The gain in dB that rows add to a rig (built by makeRig) over the same rig without them. */
double addedDb(const std::function<ModelRig(const Rows&)>& makeRig, const Rows& rows, double f)
{
    // Two fresh rigs keep filter state from leaking between the measurements. Whatever both have
    // in common, such as fixed filters and levels, cancels in the subtraction. The sine is small
    // so that the saturation stays close to linear.
    auto with = makeRig(rows);
    auto without = makeRig({});
    return with.sineGainDb(f, 0.01f) - without.sineGainDb(f, 0.01f);
}

TEST(BoostCutEQDSP, ParameterTable)
{
    // The order is the parameter index that the other tests use. Several names occur twice, such
    // as "Peak Freq" and "Boost", so only the index tells those rows apart.
    const std::vector<ExpectedRow> rows = {
        {"HPF/LPF On", nullptr, 0, 1, 2},
        {"In Level", "dB", -15, 15, 0},
        {"Out Level", "dB", -15, 15, 0},
        {"Clipper", nullptr, -12, 1, 0},
        {"Mid On", nullptr, 0, 1, 2},
        {"Mid Level", "dB", -12, 12, 0},
        {"Peak Freq", nullptr, 0, 4, 2},
        {"Peak Boost", nullptr, 0, 10, 0},
        {"DP Freq", nullptr, 0, 10, 2},
        {"DP Boost", nullptr, 0, 10, 0},
        {"Peak Freq", nullptr, 0, 4, 2},
        {"Peak Boost", nullptr, 0, 10, 0},
        {"EQP On", nullptr, 0, 1, 2},
        {"EQP Level", "dB", -12, 12, 0},
        {"Boost", nullptr, 0, 10, 0},
        {"Atten", nullptr, 0, 10, 0},
        {"Low CPS", nullptr, 0, 3, 2},
        {"Bandwidth", nullptr, 0, 10, 0},
        {"Boost", nullptr, 0, 10, 0},
        {"Atten", nullptr, 0, 10, 0},
        {"High Frequency KCS", nullptr, 0, 6, 2},
        {"Atten Sel", nullptr, 0, 2, 2},
        {"High Cut", nullptr, 0, 10, 0},
        {"Low Cut", nullptr, 0, 10, 0},
        {"Oversampling", nullptr, 0, 1, 2},
        {"Calibration", nullptr, -24, 0, 0},
    };
    expectParameterRows(BoostCutEQDSP::type, rows);

    ModelRig rig(BoostCutEQDSP::type);
    expectInfo(rig.info(), {26, 6, false, 0});
    // Switching the oversampling on must also change the reported latency, so the info cannot be a
    // constant of the type.
    rig.set(P::oversampling, 1.0f);
    EXPECT_EQ(rig.info().latencySamples, 3);
}

TEST(BoostCutEQDSP, MidFiltersFollowTheirCircuits)
{
    struct Case
    {
        int freqRow, boostRow;
        float position, boost;
        std::function<Complex(double)> filter;
    };
    // The boost field is on the row's 0..10 scale while the filter takes 0..1, so a boost of 3
    // goes with 0.3 in the lambda. The two must be changed together.
    const Case cases[] = {
        {P::peak1Freq, P::peak1Boost, 0, 10, [](double f) { return peak1(0, 1.0, f); }},
        {P::peak1Freq, P::peak1Boost, 3, 5, [](double f) { return peak1(3, 0.5, f); }},
        {P::dipFreq, P::dipBoost, 1, 10, [](double f) { return dip(1, 1.0, f); }},
        {P::dipFreq, P::dipBoost, 10, 3, [](double f) { return dip(10, 0.3, f); }},
        {P::dipFreq, P::dipBoost, 6, 7, [](double f) { return dip(6, 0.7, f); }},
        {P::peak2Freq, P::peak2Boost, 4, 10, [](double f) { return peak2(4, 1.0, f); }},
        {P::peak2Freq, P::peak2Boost, 1, 6, [](double f) { return peak2(1, 0.6, f); }},
    };

    for (const auto& c : cases)
        for (double f : {40.0, 100.0, 300.0, 1000.0, 3000.0, 6000.0, 10000.0, 15000.0})
        {
            SCOPED_TRACE("row " + std::to_string(c.boostRow) + " at " + std::to_string(f));
            // The reference rig has its mid boosts at 0, where these filters are exact
            // pass-throughs. The difference is therefore the filter's whole response with its
            // make-up gain, not just a change from the circuit at g = 0.
            EXPECT_NEAR(addedDb(plainRig, {{c.freqRow, c.position}, {c.boostRow, c.boost}}, f),
                        db(c.filter(f)), 0.3);
        }
}

TEST(BoostCutEQDSP, ProgramSectionFollowsItsCircuit)
{
    struct Case
    {
        int kcs, attenSel, lowCps;
        float lowBoost, lowAtten, highBoost, bandwidth, highAtten; // 0..10
    };
    const auto programRig = [](const Rows& rows)
    {
        auto rig = plainRig(rows);
        // The glide test below shows 0.01 per block of 32 samples, so a full sweep needs 100
        // blocks or about 73 ms. Measuring before that would read a filter still on its way.
        rig.render(signals::silence(rig.samplesForSeconds(0.2))); // the glides arrive
        return rig;
    };

    for (const auto& c : {Case{2, 1, 2, 7, 2.5, 1, 6, 2.5}, Case{0, 0, 0, 10, 0, 10, 0, 10},
                          Case{6, 2, 3, 0, 10, 5, 10, 0}, Case{4, 1, 1, 4, 6, 8, 3, 5}})
    {
        // The rows take the 0..10 values, while the formulas below get the same values divided by
        // 10. The reference rig has the section off, so the product must describe all of it,
        // including the low band's loss at zero settings.
        const Rows rows = {{P::programOn, 1.0f},
                           {P::highKcs, (float)c.kcs},
                           {P::attenSel, (float)c.attenSel},
                           {P::lowCps, (float)c.lowCps},
                           {P::lowBoost, c.lowBoost},
                           {P::lowAtten, c.lowAtten},
                           {P::highBoost, c.highBoost},
                           {P::bandwidth, c.bandwidth},
                           {P::highAtten, c.highAtten}};
        for (double f : {30.0, 100.0, 500.0, 2000.0, 5000.0, 10000.0, 14000.0})
        {
            const auto h = programLow(c.lowCps, c.lowBoost / 10, c.lowAtten / 10, f) *
                           bell(c.kcs, c.highBoost / 10, c.bandwidth / 10, f) *
                           attenShelf(c.attenSel, c.highAtten / 10, f);
            SCOPED_TRACE("KCS " + std::to_string(c.kcs) + " at " + std::to_string(f));
            // the low band's plain bilinear design and the matched shelf stray more up high
            EXPECT_NEAR(addedDb(programRig, rows, f), db(h), f < 6000 ? 0.3 : 0.6);
        }
    }
}

TEST(BoostCutEQDSP, CutsAreThirdOrderButterworthsAlongTheirTables)
{
    // The two cuts run in opposite senses. Low cut is out at 0.5 and reaches 50 Hz at 1 and 2000
    // Hz at 10. High cut is at 1500 Hz at 0, rises to 15000 Hz at 9.5 and is out at 10.
    struct Case
    {
        float lowCut, highCut;
        double lowHz, highHz; // 0: out
    };
    for (const auto& c : {Case{1, 10, 50, 0}, Case{0.5f, 5, 0, 6000}, Case{4.5f, 0, 200, 1500},
                          Case{10, 9.5f, 2000, 15000}, Case{2.25f, 7.5f, 85, 11000}})
    {
        const Rows rows = {{P::cutsOn, 1.0f}, {P::lowCut, c.lowCut}, {P::highCut, c.highCut}};
        for (double f : {40.0, 100.0, 300.0, 1000.0, 2000.0, 5000.0, 12000.0})
        {
            Complex h = 1.0;
            // The corner is converted with 6.283 in place of 2 * pi, which moves 2000 Hz only to
            // 1999.94 Hz, far too little for the tolerance to notice.
            if (c.lowHz > 0)
                h *= butterworth(true, c.lowHz * 6.283 / (2 * M_PI), f);
            if (c.highHz > 0)
                h *= butterworth(false, c.highHz * 6.283 / (2 * M_PI), f);
            // A 2000 Hz low cut at 40 Hz is down by about 102 dB, which leaves roughly 8e-8 of the
            // 0.01 sine. A tolerance of 0.3 dB has no meaning at that level.
            if (db(h) < -50.0)
                continue;
            SCOPED_TRACE(std::to_string(c.lowCut) + "/" + std::to_string(c.highCut) + " at " +
                         std::to_string(f));
            EXPECT_NEAR(addedDb(plainRig, rows, f), db(h), f < 8000 ? 0.3 : 0.5);
        }
    }
}

/** The drawn curve against the measured response. The curve draws the program's low band at
    0.8 of its dB, which the comparison puts back; it also leaves out the in and out levels and
    the 9 Hz high-pass, halves the fixed bump and the 32 kHz low-pass in dB and adds a
    low-frequency roll-off, which above 500 Hz move it by less than a few tenths of a dB. */
TEST(BoostCutEQDSP, DrawnCurveMatchesTheMeasuredResponse)
{
    const std::vector<Rows> settings = {
        {},
        {{P::peak1Freq, 2}, {P::peak1Boost, 10}, {P::dipFreq, 8}, {P::dipBoost, 9}},
        {{P::peak2Freq, 3}, {P::peak2Boost, 10}, {P::midLevel, -6}, {P::programLevel, 4}},
        {{P::highBoost, 10}, {P::bandwidth, 2}, {P::highKcs, 5}, {P::highAtten, 0}},
        {{P::highAtten, 10}, {P::attenSel, 0}, {P::lowCut, 6}, {P::highCut, 7}},
        {{P::midOn, 0}, {P::programOn, 0}, {P::highCut, 3}},
        {{P::lowBoost, 10}, {P::lowAtten, 5}, {P::lowCps, 3}, {P::dipBoost, 1}},
    };
    constexpr int columns = 400;

    for (size_t i = 0; i < settings.size(); ++i)
    {
        ModelRig rig(BoostCutEQDSP::type);
        rig.set({{P::highCut, 10}, {P::lowCut, 0}}); // the defaults close the band to 50 Hz - 2 kHz
        // Rows missing from a setting are not copied into this struct, so its default values have
        // to agree with the model's defaults for the correction below to be right.
        BoostCutSettings drawn;                      // the program's low band, as the test needs it
        for (const auto& [row, value] : settings[i])
        {
            rig.set(row, value);
            if (row == P::programOn)
                drawn.programOn = value > 0.5f;
            if (row == P::lowBoost || row == P::lowAtten)
                (row == P::lowBoost ? drawn.program.lowBoost : drawn.program.lowAtten) = value / 10;
            if (row == P::lowCps)
                drawn.lowCps = value;
        }
        // The curve shows the target values at once while the sound glides towards them, so the
        // glides must finish before the two are compared.
        rig.render(signals::silence(rig.samplesForSeconds(0.5)));

        std::vector<float> curve(columns);
        ASSERT_EQ(rig.model().getDisplayData(6, curve.data(), columns), columns);

        for (int column = 0; column < columns; column += 10)
        {
            const double f = BoostCutCurve::axisFrequency((float)column, columns);
            if (f < 500.0 || f > 12000.0)
                continue;
            // The curve already holds 0.8 of the low band's dB, so 0.2 of it is added back. A band
            // at -0.55 dB gives a correction of -0.11 dB. With the program section off there is
            // nothing to add.
            const double undrawnDb =
                drawn.programOn ? 0.2 * db(programLow((int)drawn.lowCps, drawn.program.lowBoost,
                                                      drawn.program.lowAtten, f))
                                : 0.0;
            SCOPED_TRACE("setting " + std::to_string(i) + " at " + std::to_string(f));
            EXPECT_NEAR(rig.sineGainDb(f, 0.01f), curve[(size_t)column] + undrawnDb, 0.3);
        }
    }
}

TEST(BoostCutEQDSP, CurveFollowsTargetsAtOnceWhileTheSoundGlides)
{
    ModelRig rig = plainRig({{P::programOn, 1.0f}, {P::highBoost, 0.0f}});
    constexpr int columns = 512;
    const auto column = BoostCutCurve::columnOf(5000.0f, columns); // "High Frequency KCS" 2
    // The column is a whole number, so its frequency is slightly off 5000 Hz. Playing the sine at
    // the column's own frequency lets the measurement and the drawn value refer to the same point.
    const double f = BoostCutCurve::axisFrequency((float)column, columns);

    constexpr size_t settle = 40 * 512, tenBlocks = 320, rest = 256 * 32;
    // One continuous sine is cut into three parts, so the phase runs on from one render to the
    // next. Starting a new sine each time would add a jump that the short early reading would pick
    // up.
    const auto sine = signals::sine((int)(settle + tenBlocks + rest), f, rate, 0.01f);
    const auto part = [&](size_t begin, size_t length)
    { return Channels(2, measures::Signal(sine.begin() + begin, sine.begin() + begin + length)); };
    const auto levelDb = [&](const measures::Signal& x, size_t begin)
    { return measures::toDb(measures::goertzelAmplitude(x, f, rate, begin)); };

    // Only the last 4096 samples are read, after the start-up of the filters has died away.
    const double before = levelDb(rig.render(part(0, settle))[0], settle - 4096);
    std::vector<float> curveBefore(columns), curveAfter(columns);
    rig.model().getDisplayData(6, curveBefore.data(), columns);
    rig.set(P::highBoost, 10.0f);
    // No audio is rendered between the change and this call, so the curve can only have come from
    // the new target.
    rig.model().getDisplayData(6, curveAfter.data(), columns);
    const double drawnRise = curveAfter[(size_t)column] - curveBefore[(size_t)column];
    EXPECT_GT(drawnRise, 8.0);

    // 0.01 per block: a tenth of the way after 10 blocks, all the way after 100
    const double early = levelDb(rig.render(part(settle, tenBlocks))[0], 0);
    const double late = levelDb(rig.render(part(settle + tenBlocks, rest))[0], rest - 4096);
    // The early reading averages over the first ten blocks, during which the boost climbs to only
    // a tenth of its range, so a quarter of the drawn rise is a generous limit. A model that
    // jumped to the target would exceed it.
    EXPECT_LT(early - before, drawnRise / 4.0);
    EXPECT_NEAR(late - before, drawnRise, 0.3);
}

TEST(BoostCutEQDSP, DisplayAxisAndItsBadInput)
{
    ModelRig rig(BoostCutEQDSP::type);
    auto& model = rig.model();
    // Kind 3 turns a frequency into a column and kind 5 a column into a frequency. Both take their
    // input through the same float that a curve request would use as its buffer.
    const auto ask = [&](int kind, float x, int count)
    { return model.getDisplayData(kind, &x, count); };

    EXPECT_EQ(ask(3, 22.0f, 500), 0);
    EXPECT_NEAR(ask(3, 20000.0f, 500), 500, 1);
    // 6.812445 is ln(20000 / 22), the length of the logarithmic axis. The exact result is 337.997
    // and the expected one 337, so columns are cut off, not rounded.
    EXPECT_EQ(ask(3, 220.0f, 1000), (int)(1000 * std::log(10.0) / 6.812445));
    EXPECT_EQ(ask(5, 0.0f, 500), 22);
    EXPECT_NEAR(ask(5, 500.0f, 500), 20000, 1);
    // The middle column lies at the geometric mean of 22 and 20000 Hz, 663.3, which is cut off to
    // 663.
    EXPECT_EQ(ask(5, 250.0f, 500), (int)(std::sqrt(909.0909) * 22));

    // frequencies without a logarithm, empty axes and wild columns give 0, not undefined values
    for (float bad : {0.0f, -5.0f, NAN, INFINITY})
        EXPECT_EQ(ask(3, bad, 500), 0) << bad;
    EXPECT_EQ(ask(3, 1000.0f, 0), 0);
    EXPECT_EQ(ask(5, 10.0f, 0), 0);
    EXPECT_EQ(ask(5, NAN, 500), 0);
    EXPECT_GT(ask(5, 1e30f, 500), 0);

    // the curve is at most 1024 columns long; other kinds leave the buffer alone
    std::vector<float> buffer(2000, 12345.0f);
    // 12345 is a marker. Column 1023 must have been overwritten and column 1024 must not, which
    // pins down both the limit of 1024 and the absence of a write past it.
    EXPECT_EQ(model.getDisplayData(6, buffer.data(), 2000), 1024);
    EXPECT_NE(buffer[1023], 12345.0f);
    EXPECT_EQ(buffer[1024], 12345.0f);
    EXPECT_EQ(model.getDisplayData(6, buffer.data(), 0), 0);
    EXPECT_EQ(model.getDisplayData(6, buffer.data(), -3), 0);
    // The earlier request drew into the buffer, so the marker has to be put back before checking
    // that kind 4 writes nothing.
    std::fill(buffer.begin(), buffer.end(), 12345.0f);
    EXPECT_EQ(model.getDisplayData(4, buffer.data(), 100), 0);
    EXPECT_EQ(model.getDisplayData(6, nullptr, 100), 0);
    EXPECT_EQ(buffer[0], 12345.0f);
}

TEST(BoostCutEQDSP, CurveIsRedrawnForNewControlsAndNewWidths)
{
    ModelRig rig(BoostCutEQDSP::type);
    auto& model = rig.model();
    std::vector<float> a(256), b(256), wide(512);
    model.getDisplayData(6, a.data(), 256);
    model.getDisplayData(6, b.data(), 256);
    EXPECT_EQ(a, b);

    rig.set(P::peak2Boost, 10.0f);
    model.getDisplayData(6, b.data(), 256);
    EXPECT_NE(a, b);

    // the same curve over twice the columns: every other column is one of the narrow curve's
    model.getDisplayData(6, wide.data(), 512);
    // This works because the axis divides by the number of columns: 2i / 512 equals i / 256.
    // Dividing by the number of columns less one would shift the frequencies and break the match.
    for (size_t i = 0; i < 256; ++i)
        ASSERT_NEAR(wide[2 * i], b[i], 1e-4f) << i;
}

TEST(BoostCutEQDSP, SwitchesLandOnTheirSteps)
{
    ModelRig rig(BoostCutEQDSP::type);
    // Sets one row on the shared rig and draws at once. Since the row is set in each call, it does
    // not matter which of the two arguments in a comparison is evaluated first.
    const auto curveWith = [&](int row, float value)
    {
        rig.set(row, value);
        std::vector<float> curve(256);
        rig.model().getDisplayData(6, curve.data(), 256);
        return curve;
    };

    struct Case
    {
        int row;
        float between, step;
    };
    // The expected steps follow neither plain rounding nor plain truncation: 4.6 and 7.5 go down
    // to 4 and 7, while 1.92 and 2.95 go up to 2 and 3.
    for (const auto& c :
         {Case{P::peak1Freq, 2.4f, 2}, Case{P::peak1Freq, 2.95f, 3}, Case{P::dipFreq, 7.5f, 7},
          Case{P::peak2Freq, 0.3f, 0}, Case{P::highKcs, 4.6f, 4}, Case{P::lowCps, 1.2f, 1},
          Case{P::attenSel, 1.92f, 2}})
    {
        EXPECT_EQ(curveWith(c.row, c.between), curveWith(c.row, c.step)) << c.row;
        // Proves that the row changes the curve at all. Without this the equality above would also
        // hold for a switch that did nothing. Step 0 has no lower neighbour, so it is compared
        // with step 1.
        EXPECT_NE(curveWith(c.row, c.step), curveWith(c.row, c.step == 0 ? 1.0f : c.step - 1.0f))
            << c.row;
    }

    // The host's normalised positions land on whole steps.
    for (int row : {(int)P::peak1Freq, (int)P::dipFreq, (int)P::highKcs, (int)P::lowCps})
        for (float x : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f})
        {
            const float value = rig.model().setParameterNormalised(row, true, x);
            EXPECT_EQ(value, std::round(value)) << row << " " << x;
        }
}

TEST(BoostCutEQDSP, WeakBoostsAndOpenCutsAreExactPassThroughs)
{
    // The results are compared for exact equality, so the noise has to be the same in each call. A
    // filter that was merely very close to flat would fail through its rounding.
    const auto render = [](const Rows& rows)
    {
        ModelRig rig(BoostCutEQDSP::type);
        rig.set({{P::programOn, 0.0f}});
        for (const auto& [row, value] : rows)
            rig.set(row, value);
        return rig.render(signals::noise(rig.samplesForBlocks(8), 0.2f))[0];
    };

    // below 0.02 (0.2 on the 0..10 row) a mid filter does nothing at all
    const Rows weak = {
        {P::peak1Boost, 0.19f}, {P::dipBoost, 0.1f}, {P::peak2Boost, 0.0f}, {P::cutsOn, 0.0f}};
    auto midOff = weak;
    midOff.push_back({P::midOn, 0.0f});
    EXPECT_EQ(render(weak), render(midOff));

    // A low cut of 0.9 lies below position 1, where the first corner begins, and a high cut of 10
    // is the open end. The rendered samples must match those with the whole section switched off.
    const Rows open = {{P::lowCut, 0.9f}, {P::highCut, 10.0f}, {P::midOn, 0.0f}};
    auto cutsOff = open;
    cutsOff.push_back({P::cutsOn, 0.0f});
    EXPECT_EQ(render(open), render(cutsOff));
}

TEST(BoostCutEQDSP, ClipperMeterReadsOnlyWhileTheClipperWorks)
{
    for (float os : {0.0f, 1.0f})
    {
        ModelRig off(BoostCutEQDSP::type), on(BoostCutEQDSP::type);
        // The row runs from -12 to 1, and 0.5 lies in its top part, where the meter is expected to
        // stay at zero. The input level raises the 0.8 sine to about 4.5, so the signal is loud
        // enough in both rigs.
        off.set({{P::oversampling, os}, {P::clipper, 0.5f}, {P::inLevel, 15.0f}});
        on.set({{P::oversampling, os}, {P::clipper, -6.0f}, {P::inLevel, 15.0f}});
        const auto loud = signals::sine(on.samplesForSeconds(0.3), 1000.0, rate, 0.8f);

        off.render(loud);
        EXPECT_EQ(off.facade().getMeter(0), 0.0f) << os;
        on.render(loud);
        EXPECT_GT(on.facade().getMeter(0), 0.5f) << os;
        EXPECT_LE(on.facade().getMeter(0), 1.0f) << os;
        EXPECT_EQ(on.facade().getMeter(1), 0.0f);

        on.render(signals::silence(on.samplesForSeconds(1.5))); // a 0.1 s release
        // An exact zero is demanded, so the meter has to arrive at 0 and not just keep shrinking
        // towards it.
        EXPECT_EQ(on.facade().getMeter(0), 0.0f) << os;
    }
}

TEST(BoostCutEQDSP, CalibrationMovesOnlyTheDriveIntoTheSaturation)
{
    const auto renderAt = [](float calibrationDb, float os, float amplitude)
    {
        ModelRig rig(BoostCutEQDSP::type);
        rig.set({{P::oversampling, os}, {P::calibration, calibrationDb}, {P::highCut, 10.0f}});
        return rig.render(signals::sine(rig.samplesForSeconds(0.5), 200.0, rate, amplitude))[0];
    };
    // The second harmonic relative to the fundamental, so a change of overall level cancels. Only
    // the second half is read, which leaves out the start-up.
    const auto harmonicDb = [](const measures::Signal& x)
    {
        return measures::toDb(measures::goertzelAmplitude(x, 400.0, rate, x.size() / 2) /
                              measures::goertzelAmplitude(x, 200.0, rate, x.size() / 2));
    };
    const auto fundamental = [](const measures::Signal& x)
    { return measures::toDb(measures::goertzelAmplitude(x, 200.0, rate, x.size() / 2)); };

    // Without oversampling the stage is driven harder at a lower calibration value...
    const auto hot = renderAt(-24.0f, 0.0f, 0.5f), cool = renderAt(0.0f, 0.0f, 0.5f);
    EXPECT_GT(harmonicDb(hot), harmonicDb(cool) + 6.0);
    // ...while the level of the quiet linear path stays.
    EXPECT_NEAR(fundamental(renderAt(-24.0f, 0.0f, 0.001f)),
                fundamental(renderAt(0.0f, 0.0f, 0.001f)), 0.01);

    // With oversampling the stage sees the signal without the calibration's drive.
    const auto a = renderAt(-24.0f, 1.0f, 0.5f), b = renderAt(0.0f, 1.0f, 0.5f);
    // The two renders are subtracted sample by sample, so a difference in phase or delay would
    // show up too, not only one in level.
    measures::Signal difference(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        difference[i] = a[i] - b[i];
    EXPECT_LT(measures::rms(difference), 1e-3 * measures::rms(a)); // float rounding only
    EXPECT_NEAR(harmonicDb(a), harmonicDb(b), 0.01);
}

TEST(BoostCutEQDSP, SilenceStaysSilent)
{
    for (float os : {0.0f, 1.0f})
    {
        ModelRig rig(BoostCutEQDSP::type);
        // The large gains at both ends and the hottest calibration magnify any offset, denormal or
        // self-oscillation that the stages might produce from zeros.
        rig.set({{P::oversampling, os},
                 {P::inLevel, 15.0f},
                 {P::outLevel, 15.0f},
                 {P::lowBoost, 10.0f},
                 {P::highBoost, 10.0f},
                 {P::clipper, -12.0f},
                 {P::calibration, -24.0f}});
        const auto out = rig.render(signals::silence(rig.samplesForSeconds(3.0)));
        for (const auto& channel : out)
        {
            EXPECT_TRUE(measures::isFiniteAndNormal(channel)) << os;
            EXPECT_LT(measures::peak(channel), 1e-5f) << os;
            // The mean over the second half catches a constant offset, which a small peak limit
            // alone could let through.
            EXPECT_LT(std::abs(measures::mean(channel, channel.size() / 2)), 1e-7) << os;
        }
        EXPECT_EQ(rig.facade().getMeter(0), 0.0f);
    }
}

TEST(BoostCutEQDSP, GlidesAreFreeOfClicks)
{
    // The five program controls and the four levels all move at once over a 3 kHz sine.
    ModelRig rig = plainRig({{P::programOn, 1.0f}, {P::highKcs, 0.0f}});
    const auto input = signals::sine(rig.samplesForSeconds(1.5), 3000.0, rate, 0.01f);
    const size_t half = input.size() / 2;
    rig.render(Channels(2, measures::Signal(input.begin(), input.begin() + (long)half)));
    rig.set({{P::lowBoost, 0.0f},
             {P::lowAtten, 10.0f},
             {P::highBoost, 10.0f},
             {P::bandwidth, 0.0f},
             {P::highAtten, 10.0f},
             {P::inLevel, 6.0f},
             {P::programLevel, 6.0f}});
    const auto out =
        rig.render(Channels(2, measures::Signal(input.begin() + (long)half, input.end())))[0];

    // The second half is read because the glides have finished by then and the level has settled.
    const double largest = measures::peak(out, out.size() / 2);
    // A sine of amplitude A changes by at most 2 * pi * f / rate * A per sample, here 0.427 * A. A
    // click would exceed this slope, while 30 percent is left for the gain moving during the
    // glide.
    const float steepest = (float)(2.0 * M_PI * 3000.0 / rate * largest);
    EXPECT_LT(measures::largestStep(out), steepest * 1.3f);
}

TEST(BoostCutEQDSP, OversamplingDelaysByItsLatencyEvenWhenBypassed)
{
    ModelRig rig(BoostCutEQDSP::type);
    rig.set({{P::oversampling, 1.0f}, {P::highCut, 10.0f}, {P::lowCut, 0.0f}});
    EXPECT_EQ(rig.facade().getLatencySamples(512), 3);

    const auto input = signals::noise(rig.samplesForBlocks(4), 0.1f);
    EXPECT_EQ(measures::lagSamples(input, rig.render(input)[0], 20), 3);

    rig.facade().setActive(0);
    // Bypass must keep the same delay of three samples, or the sound would shift against the
    // host's latency compensation when the model is switched off.
    const auto bypassed = rig.render(input)[1];
    // The first three output samples belong to what was rendered before this input, so the
    // comparison starts at 3.
    for (size_t i = 3; i < input.size(); ++i)
        ASSERT_NEAR(bypassed[i], input[i - 3], 1e-9f) << i;
}

TEST(BoostCutEQDSP, KeepsItsFiltersAndCurveAtOtherSampleRates)
{
    for (float sampleRate : {8000.0f, 96000.0f, 768000.0f})
    {
        ModelRig rig(BoostCutEQDSP::type, 2, 2, sampleRate);
        rig.set({{P::programOn, 0.0f},
                 {P::cutsOn, 0.0f},
                 {P::peak1Boost, 0.0f},
                 {P::dipBoost, 0.0f},
                 {P::peak2Freq, 0.0f},
                 {P::peak2Boost, 10.0f},
                 {P::oversampling, 1.0f}});
        std::vector<float> curve(256);
        ASSERT_EQ(rig.model().getDisplayData(6, curve.data(), 256), 256);
        const int column = BoostCutCurve::columnOf(1000.0f, 256);
        const double f = BoostCutCurve::axisFrequency((float)column, 256);
        EXPECT_NEAR(rig.sineGainDb(f, 0.01f), curve[(size_t)column], 0.3) << sampleRate;
        const auto out = rig.render(signals::noise(rig.samplesForBlocks(8), 0.5f));
        EXPECT_TRUE(measures::isFiniteAndNormal(out[0])) << sampleRate;
    }
}

TEST(BoostCutEQDSP, MonoInputFeedsBothOutputs)
{
    ModelRig rig(BoostCutEQDSP::type, 1, 2);
    const auto out = rig.render(signals::noise(rig.samplesForBlocks(4), 0.3f));
    // Two silent outputs would also be equal, so the level is checked first.
    EXPECT_GT(measures::rms(out[0]), 0.02);
    EXPECT_EQ(out[0], out[1]);
}

TEST(BoostCutEQDSP, BadIndexesAndNonFiniteValuesAreRefused)
{
    ModelRig rig(BoostCutEQDSP::type);
    // Valid indexes run from 0 to 25. A bad index gives -1 here, while setParameterNormalised
    // below answers 0 for one. Non-finite values give 0, and 99 on a row that ends at 4 gives 1,
    // as for the top of a 0..1 scale.
    EXPECT_EQ(rig.set(-1, 0.5f), -1.0f);
    EXPECT_EQ(rig.set(26, 0.5f), -1.0f);
    EXPECT_EQ(rig.set(P::dipFreq, std::nanf("")), 0.0f);
    EXPECT_EQ(rig.set(P::lowCut, INFINITY), 0.0f);
    EXPECT_EQ(rig.set(P::calibration, -INFINITY), 0.0f);
    EXPECT_EQ(rig.set(P::peak2Freq, 99.0f), 1.0f);
    EXPECT_EQ(rig.model().setParameterNormalised(400, false, 0.5f), 0.0f);

    std::vector<float> curve(128);
    // Drawing and rendering after the bad calls shows that no NaN or infinity was kept in the
    // settings, where it would spread into the curve and the filter states.
    EXPECT_EQ(rig.model().getDisplayData(6, curve.data(), 128), 128);
    for (float v : curve)
        ASSERT_TRUE(std::isfinite(v));
    const auto out = rig.render(signals::noise(rig.samplesForBlocks(2), 0.3f));
    EXPECT_TRUE(measures::isFiniteAndNormal(out[0]));
}
/** The model as the shared model checks build it. */
struct Rig : ModelRig
{
    // ModelRig needs the model type as its first argument. Fixing it here lets a rig be built
    // without arguments, as the drawing test below does.
    static constexpr int type = BoostCutEQDSP::type;
    explicit Rig(int numInputs = 2, int numOutputs = 2) : ModelRig(type, numInputs, numOutputs) {}
};

TEST(BoostCutEQDSP, ProcessingAllocatesNothingAlsoWhenSwitchesChange)
{
    compressors::expectProcessingDoesNotAllocate<Rig>(
        {P::oversampling, P::highKcs, P::lowBoost, P::clipper});
}

TEST(BoostCutEQDSPConcurrency, ParametersAndMetersFromTheMessageThreadWhileProcessing)
{
    compressors::expectControlWhileProcessingIsSafe<Rig>(BoostCutEQDSP::numParameters, 1);
}

/** The editor draws the curve while the program controls glide and the sound redesigns its
    program section every block. */
TEST(BoostCutEQDSPConcurrency, DrawingWhileTheProgramGlides)
{
    Rig rig;
    std::atomic<bool> done{false};
    // The lambda holds rig and done by reference, so the thread must be joined before either goes
    // out of scope.
    std::thread messageThread(
        [&]
        {
            std::vector<float> curve(BoostCutCurve::maxColumns);
            for (int round = 0; !done.load(); ++round)
            {
                // The targets swap ends in each round, with the low boost opposite to the high
                // one, so the glides keep being sent off in new directions.
                const float boost = round % 2 == 0 ? 10.0f : 0.0f;
                rig.set(
                    {{P::highBoost, boost}, {P::lowBoost, 10.0f - boost}, {P::bandwidth, boost}});
                rig.model().getDisplayData(6, curve.data(), (int)curve.size());
            }
        });

    // The result is collected and checked after the join. Leaving the test early from inside the
    // loop would destroy a thread that is still joinable, which ends the program.
    bool finite = true;
    for (int pass = 0; pass < 40; ++pass)
        for (const auto& channel : rig.render(signals::noise(4096, 0.1f, uint32_t(pass + 1))))
            finite = finite && measures::isFiniteAndNormal(channel);
    // The flag has to be set before the join, because the drawing loop ends only when it sees it.
    done.store(true);
    messageThread.join();
    EXPECT_TRUE(finite);
}
} // namespace
