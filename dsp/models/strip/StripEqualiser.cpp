/*
 * Turns the equaliser settings into filter designs and runs one or two channels through them. The
 * static design functions fill a Sections from a Settings and touch no other state, so they work
 * equally on the object's own sections and on a display's copy. The update methods design the left
 * channel only and copy the result to the right, which keeps its own history. The owner edits
 * settings() directly, and nothing is heard until the matching update is called. process then runs
 * the character sections, the bands, the low cut and the level.
 */
#include "dsp/models/strip/StripEqualiser.h"

#include "dsp/core/BlockOps.h"

#include <algorithm>
#include <cmath>

namespace
{
float dbToGain(float dB) noexcept
{
    return std::pow(10.0f, dB / 20.0f);
}

/** The bandwidth law of models 3 and 4. */
float q0(float f) noexcept
{
    // The pieces meet: Q is 0.2 up to 350 Hz, climbs to 0.3 at 4800 Hz and goes on in proportion
    // to frequency, reaching 0.5 at 8000 Hz.
    if (f < 350.0f)
        return 0.2f;
    if (f < 4800.0f)
        return 0.2f + 0.1f * (f - 350.0f) / 4450.0f;
    return 6.25e-5f * f;
}

/** The bandwidth law of models 0 and 1. */
float wideQ(float f, float a) noexcept
{
    // Q falls with frequency and rises with the amount of boost or cut: at 10 kHz it is about 0.46
    // for a = 0 and 0.76 for a = 1.
    return 9.4574f / std::pow(f, 0.25f) * (0.31f * a + 0.49f);
}

/** Model 2's low band: the analog circuit of its boost and cut potentiometers. */
void designCircuitLow(BiquadSection& section, float g, float f) noexcept
{
    // Boost lowers r2 and cut lowers r1, to 7200 at full gain, while the other stays at 1e6. With
    // zero gain both are equal, and the two halves of the setAnalog arguments nearly match, so the
    // band is almost flat.
    double r1 = 1.0e6, r2 = 1.0e6;
    const double a = std::abs(g);
    if (g > 0.0f)
        r2 = (37000.0 - 24000.0 * a) / (a + 0.3) - 2800.0;
    else if (g < 0.0f)
        r1 = (37000.0 - 24000.0 * a) / (a + 0.3) - 2800.0;

    // c enters the three terms of each half squared, once and not at all, so changing f slides the
    // curve along the frequency axis without altering its shape.
    const double c = 4.7e-6 / f;
    const double d = 6.724e9 * c * c * r1 * r2;
    const double e = 164000.0 * c * r1 * r2;
    section.setAnalog(d, 6.724e9 * c * r1 + e, 82000.0 * r1 + r1 * r2, 1.47928e12 * c * c * r2 + d,
                      6.76008e9 * c * r2 + e, 82220.0 * r2 + r1 * r2);
}
} // namespace

void StripEqualiser::designCharacter(const Settings& s, float rate, Sections& out) noexcept
{
    auto& fo = out.characterFirstOrder;
    auto& bq = out.character;
    fo.sampleRate = bq.sampleRate = rate;

    switch (s.model)
    {
        case 2:
            fo.setLowShelf(100.0f, 0.97f);
            bq.setHighShelfCorrected(rate, -1.0f, 8000.0f, 0.6f, 0.6f);
            break;
        case 3:
        case 4:
            fo.setHighpass(12.0f);
            bq.setPeak(-0.5f, 1800.0f, 0.4f);
            break;
        case 5:
            fo.setHighpass(9.0f);
            bq.setLowShelf(0.4f, 80.0f, 0.5f, 0.5f);
            break;
        case 6:
            fo.setHighpass(300.0f);
            bq.setHighpass(250.0f, 1.42f);
            break;
        // Models 0 and 1. In the low, mid and high designs the default case is model 6 instead.
        default:
            fo.setHighpass(12.0f);
            bq.setPeakCorrected(rate, 0.5f, 8000.0f, 0.4f);
            break;
    }
}

void StripEqualiser::designLow(const Settings& s, float rate, Sections& out) noexcept
{
    auto& bq = out.low;
    bq.sampleRate = rate;
    const float g = s.lowGain, a = std::abs(g), f = s.lowHz;

    switch (s.model)
    {
        case 0:
        {
            // Stronger settings widen the shelf and push its corner up: full gain at 100 Hz gives
            // 14.5 dB, a corner of 143 Hz and a Q of 0.44.
            const float q = 0.51f - 0.07f * a;
            bq.setLowShelf(14.5f * g, (1.0f + 0.43f * a) * f, q, q);
            break;
        }
        case 1:
            // The ramp reaches 2 at a = 0.55, so the switch to the constant makes no jump.
            bq.setPeak(16.0f * g, f, a > 0.55f ? 2.0f : 1.6f + 0.72727f * a);
            break;
        case 2:
            designCircuitLow(bq, g, f);
            break;
        case 3:
            bq.setLowShelf(16.0f * g, (1.0f - 0.35f * a) * f, 0.51f * (1.0f + 0.3f * a),
                           0.51f * (1.0f - 0.4f * a));
            break;
        case 4:
            bq.setPeak(14.0f * g, f, 0.9f + 0.7f * a);
            break;
        case 5:
        {
            // The corner drops as the gain grows in either direction: for 100 Hz it goes from
            // about 438 Hz near zero gain to 98 Hz at full boost or cut.
            const float c = dbToGain(12.0f - std::abs(13.0f * g));
            bq.setShelfPair(1.1f * c * f, dbToGain(13.0f * g), 14000.0f, 0.97f);
            break;
        }
        default:
            // Here the gain sets resonance rather than level: Q runs from 1 at g = -1 to 1/3 at g
            // = 1. The divisor stays at 1 or more only while g is at least -1. A setting of 100 Hz
            // cuts at about 377 Hz.
            bq.setHighpass(15.0f * std::pow(f, 0.7f), 1.0f / (g + 2.0f));
            break;
    }
}

void StripEqualiser::designMid(const Settings& s, float rate, Sections& out) noexcept
{
    auto& bq = out.mid;
    bq.sampleRate = rate;
    const float g = s.midGain, a = std::abs(g), f = s.midHz;

    switch (s.model)
    {
        case 0:
        case 1:
            bq.setPeakCorrected(rate, 16.0f * g, f, wideQ(f, a));
            break;
        case 2:
            bq.setPeakCorrected(rate, 14.0f * g, f, 0.26f * a + 0.46f);
            break;
        case 3:
        case 4:
            // The factor narrows the band with gain, from 1 at zero to 3 at full boost or cut.
            bq.setPeakCorrected(rate, 14.0f * g, f, (2.0f * g * g + 1.0f) * q0(f));
            break;
        case 5:
            // The power takes a, not g, because a negative base with a fractional exponent gives
            // NaN.
            bq.setPeakCorrected(rate, 13.0f * g, f, 0.92f * std::pow(a, 1.3f) + 0.21f);
            break;
        default:
            bq.setPeak(15.0f * g, f, 0.8f);
            break;
    }
}

void StripEqualiser::designHigh(const Settings& s, float rate, Sections& out) noexcept
{
    auto& bq = out.high;
    bq.sampleRate = rate;
    const float g = s.highGain, a = std::abs(g), f = s.highHz;

    switch (s.model)
    {
        case 0:
            bq.setHighShelfCorrected(rate, 16.0f * g, 0.5f * f, 0.5f, 0.5f);
            break;
        case 1:
            bq.setPeakCorrected(rate, 16.0f * g, f, wideQ(f, a));
            break;
        case 2:
            // Cut is a shelf and boost a peak. For 4000 Hz, full cut places the shelf at 1600 Hz,
            // and boost moves the peak from 8000 Hz down to 4800 Hz. Zero gain takes the peak
            // branch, where g is never negative and Q stays at 0.21 or above.
            if (g < 0.0f)
                bq.setShelfPair(400.0f, 0.98f, std::pow(2.5f, g) * f, dbToGain(14.0f * g));
            else
                bq.setPeakCorrected(rate, 14.0f * g, 2.0f * f * std::pow(0.6f, g),
                                    0.22f * g + 0.21f);
            break;
        case 3:
        {
            // Lowers both shelf Qs as the frequency rises: b is 0.5 at 8000 Hz.
            const float b = 8000.0f / (f + 8000.0f);
            bq.setHighShelfCorrected(rate, 16.0f * g, (1.18f * a + 1.0f) * 0.08f * f,
                                     (0.3f * a + 1.0f) * b, (1.0f - 0.55f * a) * b);
            break;
        }
        case 4:
            // The cap takes hold above 12 kHz, where q0 passes 0.75.
            bq.setPeakCorrected(rate, 13.0f * g, f, (2.0f * g * g + 1.0f) * std::min(0.75f, q0(f)));
            break;
        case 5:
            // Mirrors model 5's low band: the corner rises with gain, for 4000 Hz from about 837
            // Hz to 3740 Hz.
            bq.setShelfPair(1200.0f, 0.98f, f / (1.2f * dbToGain(12.0f - std::abs(13.0f * g))),
                            dbToGain(13.0f * g));
            break;
        default:
            bq.setLowpass(4.0f * std::pow(f, 0.7f), 1.0f / (g + 2.0f));
            break;
    }
}

void StripEqualiser::designLowCut(const Settings& s, float rate, Sections& out) noexcept
{
    auto& bq = out.lowCut;
    bq.sampleRate = rate;
    const float fc = s.lowCutHz;

    // Model 6 gets no low cut, its low band being a highpass already. The tests below run upwards,
    // so the last branch is model 5.
    if (!s.lowCutOn || s.model == 6)
        bq.setPassThrough();
    else if (s.model <= 1)
        bq.setHighpass(0.96f * fc, 1.7f);
    else if (s.model == 2)
        bq.setHighpass(1.1f * fc, 2.2f);
    else if (s.model <= 4)
        bq.setHighpass(fc, 1.4f);
    else
        bq.setHighpass(fc, 1.7f);
}

void StripEqualiser::designAll(const Settings& s, float rate, Sections& out) noexcept
{
    designCharacter(s, rate, out);
    designLow(s, rate, out);
    designMid(s, rate, out);
    designHigh(s, rate, out);
    designLowCut(s, rate, out);
}

float StripEqualiser::curveDb(const Sections& sections, float f) noexcept
{
    // Multiplying magnitudes adds their dB. The character sections are left out, so the curve
    // shows only what the user sets.
    const float magnitude = sections.low.magnitudeAt(f) * sections.mid.magnitudeAt(f) *
                            sections.high.magnitudeAt(f) * sections.lowCut.magnitudeAt(f);
    // The floor keeps the logarithm finite and limits the curve to -200 dB.
    return 20.0f * std::log10(std::max(magnitude, 1.0e-10f));
}

void StripEqualiser::prepare(float rate) noexcept
{
    sampleRate = rate;
    updateAll();
}

void StripEqualiser::reset() noexcept
{
    for (auto& s : sections)
    {
        s.characterFirstOrder.clearHistory();
        for (auto* bq : {&s.character, &s.low, &s.mid, &s.high, &s.lowCut})
            bq->clearHistory();
    }
}

void StripEqualiser::copyToRight() noexcept
{
    auto& l = sections[0];
    auto& r = sections[1];
    r.characterFirstOrder.copyDesignFrom(l.characterFirstOrder);
    r.character.copyDesignFrom(l.character);
    r.low.copyDesignFrom(l.low);
    r.mid.copyDesignFrom(l.mid);
    r.high.copyDesignFrom(l.high);
    r.lowCut.copyDesignFrom(l.lowCut);
}

void StripEqualiser::updateAll() noexcept
{
    // Written back to the settings, because the single-band updates don't clamp. A new model
    // therefore needs updateAll, not just a band update.
    current.model = std::clamp(current.model, 0, 6);
    designAll(current, sampleRate, sections[0]);
    copyToRight();
}

void StripEqualiser::updateLow() noexcept
{
    designLow(current, sampleRate, sections[0]);
    sections[1].low.copyDesignFrom(sections[0].low);
}

void StripEqualiser::updateMid() noexcept
{
    designMid(current, sampleRate, sections[0]);
    sections[1].mid.copyDesignFrom(sections[0].mid);
}

void StripEqualiser::updateHigh() noexcept
{
    designHigh(current, sampleRate, sections[0]);
    sections[1].high.copyDesignFrom(sections[0].high);
}

void StripEqualiser::updateLowCut() noexcept
{
    designLowCut(current, sampleRate, sections[0]);
    sections[1].lowCut.copyDesignFrom(sections[0].lowCut);
}

void StripEqualiser::process(SampleBlock* out, const SampleBlock* in, int numChannels) noexcept
{
    // The right channel's sections have the left's designs: the two run side by side.
    const float g = level.step();
    auto& left = sections[0];
    auto& right = sections[1];

    // This first section moves the signal from in to out; the later ones work in place on out.
    if (numChannels >= 2)
        FirstOrderSection::processTwoBlocksTo(left.characterFirstOrder, out[0].data, in[0].data,
                                              right.characterFirstOrder, out[1].data, in[1].data);
    else
        left.characterFirstOrder.processBlockTo(out[0].data, in[0].data);

    for (auto section :
         {&Sections::character, &Sections::low, &Sections::mid, &Sections::high, &Sections::lowCut})
    {
        // The left section decides for both channels, which holds only while their designs match.
        if ((left.*section).isPassThrough())
            continue;
        if (numChannels >= 2)
            BiquadSection::processTwoBlocksTo(left.*section, out[0].data, out[0].data,
                                              right.*section, out[1].data, out[1].data);
        else
            (left.*section).processBlock(out[0].data);
    }

    for (int c = 0; c < numChannels; ++c)
        blockScaleInPlace(out[c].data, g);
}
