/*
 * Computes the equaliser's response by designing a set of filters from the settings and
 * multiplying their magnitudes at each column's frequency. copyTo is the way in: it calls draw
 * when the cached curve is stale, then copies the cache. Only markOutOfDate or another column
 * count makes it stale, so a change of settings or sampleRate has to be followed by markOutOfDate.
 */
#include "dsp/models/equalisers/BoostCutCurve.h"

#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/models/equalisers/BoostCutDesign.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double lowestHz = 22.0;
constexpr double axisSpan = 909.0909;    // 20 kHz / 22 Hz
constexpr double logAxisSpan = 6.812445; // ln(axisSpan)
constexpr double intLimit = 1.0e9;       // keeps conversions of wild inputs defined

int truncatedInt(double x) noexcept
{
    return static_cast<int>(std::clamp(x, -intLimit, intLimit));
}
} // namespace

float BoostCutCurve::axisFrequency(float column, int count) noexcept
{
    // Equal column steps are equal frequency ratios: column 512 of 1024 gives 22 x sqrt(909.0909),
    // about 663.3 Hz. 20 kHz belongs to column count, one past the last drawn.
    return static_cast<float>(std::pow(axisSpan, column / static_cast<double>(count)) * lowestHz);
}

int BoostCutCurve::columnOf(float frequency, int count) noexcept
{
    if (count < 1 || !(frequency > 0.0f) || !std::isfinite(frequency))
        return 0;
    // The result is not limited to the axis: 10 Hz on 1024 columns gives -118. Truncation can also
    // lose a column, as frequencyOf turns 512 into 663 Hz, which gives 511 here.
    return truncatedInt(count * std::log(frequency / lowestHz) / logAxisSpan);
}

int BoostCutCurve::frequencyOf(float column, int count) noexcept
{
    if (count < 1 || !std::isfinite(column))
        return 0;
    return truncatedInt(std::pow(axisSpan, column / static_cast<double>(count)) * lowestHz);
}

int BoostCutCurve::copyTo(float* buffer, int count, const BoostCutSettings& settings,
                          float sampleRate) noexcept
{
    if (count < 1)
        return 0;

    // buffer needs room for this many floats.
    count = std::min(count, maxColumns);
    if (outOfDate || count != drawnColumns)
        draw(count, settings, sampleRate);

    std::copy(curve, curve + count, buffer);
    return count;
}

void BoostCutCurve::draw(int count, const BoostCutSettings& settings, float sampleRate) noexcept
{
    using namespace boostcutdesign;

    BiquadSection bump, programLow, programBell, peak1, dip, peak2, lowCut, highCut;
    FirstOrderSection top32k, sub9, programShelf, lowCpsHighpass, lowCutFirstOrder,
        highCutFirstOrder;
    // The design functions take the rate from the sections, so it is set first.
    for (auto* section :
         {&bump, &programLow, &programBell, &peak1, &dip, &peak2, &lowCut, &highCut})
        section->sampleRate = sampleRate;
    for (auto* section :
         {&top32k, &sub9, &programShelf, &lowCpsHighpass, &lowCutFirstOrder, &highCutFirstOrder})
        section->sampleRate = sampleRate;

    designFixed(bump, top32k, sub9);
    designProgram(settings, settings.program, programLow, programBell, programShelf,
                  lowCpsHighpass);
    designMid(settings, peak1, dip, peak2);
    designCuts(settings, lowCut, lowCutFirstOrder, highCut, highCutFirstOrder);

    for (int i = 0; i < count; ++i)
    {
        const float f = axisFrequency(static_cast<float>(i), count);
        // The square root halves the dB of the fixed pair. A stage that is off leaves h unchanged,
        // but the low-CPS high-pass counts even with the program stage off.
        float h =
            std::sqrt(bump.magnitudeAt(f) * top32k.magnitudeAt(f)) * lowCpsHighpass.magnitudeAt(f);

        if (settings.programOn)
            h *= std::pow(programLow.magnitudeAt(f), 0.8f) * programBell.magnitudeAt(f) *
                 programShelf.magnitudeAt(f) * settings.programLevel;
        if (settings.midOn)
            h *= peak1.magnitudeAt(f) * dip.magnitudeAt(f) * peak2.magnitudeAt(f) *
                 settings.midLevel;
        if (settings.cutsOn)
            h *= lowCut.magnitudeAt(f) * lowCutFirstOrder.magnitudeAt(f) * highCut.magnitudeAt(f) *
                 highCutFirstOrder.magnitudeAt(f);

        curve[i] = 20.0f * std::log10(h);
    }

    drawnColumns = count;
    outOfDate = false;
}
