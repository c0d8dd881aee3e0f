/*
 * Turns the equaliser's settings into filter coefficients, mostly by writing out the analog
 * transfer function of a circuit and handing its s-polynomials to a filter section. The design
 * functions keep no state, write only to the sections passed in and can run in any order. The
 * caller sets each section's sampleRate beforehand. Controls that are off produce pass-through
 * sections, so a caller can use the whole set without checking which ones count.
 */
#include "dsp/models/equalisers/BoostCutDesign.h"

#include <algorithm>
#include <cmath>

namespace boostcutdesign
{
namespace
{
/** A capacitor (F) and an inductor (H) of a switched resonant circuit. */
struct Resonator
{
    double c, l;
};

// Entries follow the switch positions, with the resonance 1 / (2 pi sqrt(c l)) rising from about
// 213 Hz to about 1027 Hz.
constexpr Resonator peak1Table[] = {
    {1e-6, 0.56}, {6.8e-7, 0.42}, {3.3e-7, 0.28}, {2.7e-7, 0.2}, {2e-7, 0.12}};
constexpr Resonator dipTable[] = {{1.515e-6, 0.42}, {1e-6, 0.277},   {6.8e-7, 0.145},
                                  {3.3e-7, 0.145},  {2.2e-7, 0.1},   {1.7e-7, 0.061},
                                  {1.7e-7, 0.034},  {8.2e-8, 0.034}, {4.7e-8, 0.034},
                                  {2.7e-8, 0.032},  {1.85e-8, 0.03}};
constexpr Resonator peak2Table[] = {{2.25e-8, 0.5},
                                    {1.3666666e-8, 0.375},
                                    {8.1666665e-9, 0.36},
                                    {4.2666666e-9, 0.36},
                                    {2.6666667e-9, 0.36}};

/** "Low CPS": the two capacitors and the drawn roll-off's corner a + b x low boost (Hz). */
struct LowFrequency
{
    double c1, c2;
    float cornerBase, cornerPerBoost;
};

constexpr LowFrequency lowFrequencies[] = {{1.8300001e-7, 3.05e-6, 7.0f, 4.0f},
                                           {1.0735199e-7, 1.8933333e-6, 8.0f, 5.0f},
                                           {6.919e-8, 1.2672728e-6, 9.0f, 5.0f},
                                           {4.5935998e-8, 7.2931033e-7, 10.0f, 6.0f}};

// These are already in rad/s (19100.32 is about 3040 Hz), so unlike attenSelHz they are used
// without twoPiRounded.
constexpr double highKcsRadians[] = {19100.32, 25508.98, 31729.15, 49635.7,
                                     63458.3,  75396.0,  100528.0};
constexpr double attenSelHz[] = {800.0, 1600.0, 3200.0};

constexpr double lowCutHz[] = {50, 50, 80, 100, 150, 250, 500, 750, 1000, 1500, 2000};
// The repeated last entry holds the corner at 15 kHz from 9 up to 10, where designCuts switches
// the filter off.
constexpr double highCutHz[] = {1500, 2000,  3000,  4000,  5000, 6000,
                                8000, 10000, 12000, 15000, 15000};
constexpr double twoPiRounded = 6.283;
constexpr float passBoostBelow = 0.02f;

template <typename Entry, int n>
const Entry& entryFor(const Entry (&table)[n], float value) noexcept
{
    // A switch value out of range, or NaN, falls back to the first entry.
    const int position = switchPosition(value, n);
    return table[position < 0 ? 0 : position];
}

/** The corner (rad/s) at value along an 11-entry table, interpolated between entries. */
double cornerAlong(const double (&table)[11], float value) noexcept
{
    const float v = std::clamp(value, 0.0f, 10.0f);
    // The limit of 9 keeps i + 1 inside the table; at 10, t is 1 and the last entry is taken. A
    // low cut of 2.5 lies half way between 80 and 100 Hz: 90 Hz, or about 565 rad/s.
    const int i = std::min(static_cast<int>(v), 9);
    const double t = v - static_cast<float>(i);
    return ((1.0 - t) * table[i] + t * table[i + 1]) * twoPiRounded;
}

/** Replaces a mid filter by a pass-through when its boost is too weak to count, else raises it
    by its make-up gain. */
void finishResonant(BiquadSection& section, float boost, float makeUpDb) noexcept
{
    // The pass-through comes after the gain so that a filter switched off does not keep the
    // make-up.
    section.applyGainDb(makeUpDb);
    if (boost < passBoostBelow)
        section.setPassThrough();
}

/** A series resonator (c, l) across the pot's two halves rg and rb, loaded by load: its
    s term runs through series, one of the halves. */
void designPeak(BiquadSection& section, Resonator r, double rg, double rb, double load,
                double series) noexcept
{
    const auto [c, l] = r;
    // Far from resonance the gain is load / (rg + rb + load), whatever the boost: 800 / 3300 is
    // -12.3 dB and 3500 / 13500 is -11.7 dB, which the make-up gains in designMid bring back to 0
    // dB.
    section.setAnalogCorrected(section.sampleRate, (float)(load * c * l),
                               (float)(load * c * series), (float)load,
                               (float)(l * c * (rg + rb + load)),
                               (float)(c * rg * rb + load * c * series), (float)(rg + rb + load));
}

/** The law of the low band's pots: (30^x - 1) / 29, spread over 1 % to 99 % of the track. */
double logPot(double x) noexcept
{
    // x = 0 gives 0.01, 0.5 about 0.161 and 1 gives 0.99, so neither pot's resistance reaches 0.
    return (std::pow(30.0, x) - 1.0) / 29.0 * 0.98 + 0.01;
}
} // namespace

int switchPosition(float value, int numPositions) noexcept
{
    // The lift lets a value slightly below a whole number still count as that position: 0.95
    // becomes 1.05 and gives 1, while 0.85 gives 0. The negated test also sends NaN to -1.
    const float lifted = value + 0.1f;
    if (!(lifted >= 0.0f) || lifted >= static_cast<float>(numPositions))
        return -1;
    return static_cast<int>(lifted);
}

void designMid(const BoostCutSettings& settings, BiquadSection& peak1, BiquadSection& dip,
               BiquadSection& peak2) noexcept
{
    {
        const double g = settings.peak1Boost;
        // More boost lowers rg here, from 2426 ohms to 25. At resonance the gain is 800 / (rg +
        // 800), so full boost gives -0.3 dB, or about +12 dB after the make-up.
        const double rg = ((1.0 - (0.98 * g + 0.02)) * 0.98 + 0.01) * 2500.0;
        designPeak(peak1, entryFor(peak1Table, settings.peak1Freq), rg, 2500.0 - rg, 800.0,
                   2500.0 - rg);
        finishResonant(peak1, settings.peak1Boost, 12.3f);
    }

    {
        const auto [c, l] = entryFor(dipTable, settings.dipFreq);
        const double g = settings.dipBoost;
        const double rg = ((0.97 * g + 0.02) * 0.98 + 0.01) * 2500.0;
        const double rb = 2500.0 - rg;
        const double r = rg + rb;
        // A larger dipBoost cuts deeper. At resonance full boost leaves about -15.1 dB, or -10.1
        // dB after the make-up; away from it the gain is 1.25e7 / 2.225e7, or -5 dB, which the
        // make-up cancels.
        dip.setAnalogCorrected(
            dip.sampleRate, (float)(5000.0 * c * l * r),
            (float)(5000.0 * c * rg * rb + 1350000.0 * c * r), (float)(5000.0 * r),
            (float)(6500000.0 * c * l + 6300.0 * c * l * r),
            (float)(1.755e9 * c + 8201000.0 * c * rg + 1701000.0 * c * rb + 6300.0 * c * rg * rb),
            (float)(6300.0 * r + 6500000.0));
        finishResonant(dip, settings.dipBoost, 5.0f);
    }

    {
        const double g = settings.peak2Boost;
        const double rg = ((0.98 * g + 0.02) * 0.98 + 0.01) * 10000.0;
        designPeak(peak2, entryFor(peak2Table, settings.peak2Freq), rg, 10000.0 - rg, 3500.0, rg);
        finishResonant(peak2, settings.peak2Boost, 11.7f);
    }
}

// Pot positions come from values and switch positions from settings, so a caller can pass pot
// values other than settings.program.
void designProgram(const BoostCutSettings& settings, const BoostCutProgram& values,
                   BiquadSection& low, BiquadSection& bell, FirstOrderSection& shelf,
                   FirstOrderSection& lowCpsHighpass) noexcept
{
    // The low band: separate boost and attenuation pots around two switched capacitors.
    const auto& frequency = entryFor(lowFrequencies, settings.lowCps);
    const double ra = logPot(values.lowAtten) * 100000.0;
    const double rb = logPot(values.lowBoost) * 6500.0;
    const double c1 = frequency.c1, c2 = frequency.c2;
    lowCpsHighpass.setHighpass(frequency.cornerBase + frequency.cornerPerBoost * values.lowBoost);

    // The pots act on the bottom end: at 0 Hz, b0 / a0 is about -1.3 dB with both at 0, +18.8 dB
    // at full boost alone and -14.1 dB at full attenuation alone. At the top, b2 / a2 stays near
    // -0.55 dB, since ra and rb cancel.
    const double b2 = 3.5e-5 * 1e10 * c1 * c2 * ra * rb;
    const double b1 = 3.5e-5 * (1e10 * c2 * rb + 1e10 * c1 * ra + 3e7 * c1 * ra * rb);
    const double b0 = 3.5e-5 * (1e10 + 3e7 * rb + 10000.0 * ra * rb);
    const double a2 = 1e-6 * (3.41e11 * c1 * c2 * ra * rb + 3.2e7 * 1000.0 * c1 * c2 * ra * rb);
    const double a1 =
        1e-6 * (3.41e11 * c2 * rb + 3.2e7 * 1000.0 * c2 * rb + 1.21e8 * c2 * ra * rb +
                11000.0 * 1000.0 * c2 * ra * rb + 3.41e11 * c1 * ra + 3.2e7 * 1000.0 * c1 * ra +
                6.2e7 * c1 * ra * rb + 3000.0 * 1000.0 * c1 * ra * rb);
    const double a0 = 1e-6 * (3.7299998e11 + 1.21e8 * ra + 11000.0 * 1000.0 * ra + 6.2e7 * rb +
                              3000.0 * 1000.0 * rb + 22000.0 * ra * rb + 1000.0 * ra * rb);
    low.setAnalog(b2, b1, b0, a2, a1, a0);

    // The high bell: its boost also narrows it, "Bandwidth" widens it.
    const double h = values.highBoost, w = values.bandwidth;
    // This is the gain at the centre: full boost gives 16.6 dB at bandwidth 0 and 10.6 dB at 1.
    // With h = 0 it is 1, numerator and denominator match, and the bell is flat.
    const double boost = std::pow(10.0, h * (16.6 - 6.0 * w) / 20.0);
    // The 0.5 keeps the divisor above zero without boost; for h and w in 0..1 it is at least
    // 0.275.
    const double d = (h + 0.5) * (1.35 - 0.8 * w);
    const double w0 = entryFor(highKcsRadians, settings.highKcs);
    const float w0Squared = (float)(w0 * w0);
    bell.setAnalogCorrected(bell.sampleRate, 1.0f, (float)(boost * w0 / d), w0Squared, 1.0f,
                            (float)(w0 / d), w0Squared);

    // The high attenuation: a first-order shelf down to 10^(-15.1 t^2 / 20).
    const double t = values.highAtten;
    // The square makes the control gentle at first: t = 0.5 gives about -3.8 dB and t = 1 gives
    // -15.1 dB.
    const double g = std::pow(10.0, -15.1 * t * t / 20.0);
    const double corner = twoPiRounded * entryFor(attenSelHz, settings.attenSel);
    shelf.setAnalogMatched(g / corner, 1.0, 1.0 / corner, 1.0);
}

void designCuts(const BoostCutSettings& settings, BiquadSection& lowCut,
                FirstOrderSection& lowCutFirstOrder, BiquadSection& highCut,
                FirstOrderSection& highCutFirstOrder) noexcept
{
    if (settings.lowCut < 1.0f)
    {
        lowCut.setPassThrough();
        lowCutFirstOrder.setPassThrough();
    }
    else
    {
        // The second-order section s^2 / (s^2 + f s + f^2) and the first-order s / (s + f)
        // together form a third-order Butterworth high-pass, 3 dB down at f. Both need the same f;
        // the high cut below pairs its sections likewise.
        const double f = cornerAlong(lowCutHz, settings.lowCut);
        lowCut.setAnalogCorrected(lowCut.sampleRate, 1.0f, 0.0f, 0.0f, 1.0f, (float)f,
                                  (float)(f * f));
        lowCutFirstOrder.setAnalogMatched(1.0, 0.0, 1.0, f);
    }

    if (settings.highCut >= 10.0f)
    {
        highCut.setPassThrough();
        highCutFirstOrder.setPassThrough();
    }
    else
    {
        const double f = cornerAlong(highCutHz, settings.highCut);
        highCut.setAnalogCorrected(highCut.sampleRate, 0.0f, 0.0f, (float)(f * f), 1.0f, (float)f,
                                   (float)(f * f));
        highCutFirstOrder.setAnalogMatched(0.0, f, 1.0, f);
    }
}

// Takes no settings, so these designs change only with the sample rate.
void designFixed(BiquadSection& bump, FirstOrderSection& top32k, FirstOrderSection& sub9) noexcept
{
    bump.setPeak(0.8f, 42.0f, 0.56f);
    top32k.setLowpassMatched(32000.0f);
    sub9.setHighpass(9.0f);
}
} // namespace boostcutdesign
