#pragma once

#include "dsp/design/CorrectionKind.h"

/** The shapes of the correction sets: each kind's number of grids and its evenly spaced axes,
    outermost first. A grid's values lie with the last axis running fastest; the sets lie in
    CorrectionKind order, each grid of a set after the previous one.

    Axes: u = log base 1000 of 1000 f0 / fs (0 at fs / 1000, 1 at fs); v = ln(10 damping) / ln 100
    (0 at Q 10, 0.5 at Q 1, 1 at Q 0.1); level in dB (the zero parameter's level); w = ln(10 |zero
    damping|) / ln 100.
*/
struct CorrectionAxis
{
    double start;
    double step;
    int count;

    constexpr double at(int index) const noexcept { return start + step * index; }
};

struct CorrectionSetShape
{
    int numGrids;
    int numAxes;
    CorrectionAxis axes[4];

    constexpr int valuesPerGrid() const noexcept
    {
        int n = 1;

        for (int i = 0; i < numAxes; ++i)
            n *= axes[i].count;

        return n;
    }
};

namespace correctionAxes
{
constexpr CorrectionAxis uCoarse{0.0, 0.04, 26};
constexpr CorrectionAxis uFine{0.0, 0.02, 51};
constexpr CorrectionAxis level{-24.0, 2.0, 25};
constexpr CorrectionAxis vShort{0.0, 0.1, 11};
constexpr CorrectionAxis vGeneral{0.0, 0.1, 13};
constexpr CorrectionAxis wGeneral{0.0, 0.1, 13};
constexpr CorrectionAxis vHighPass{0.0, 0.05, 25};
constexpr CorrectionAxis vLowPass{0.0, 0.05, 31};
} // namespace correctionAxes

constexpr CorrectionSetShape getCorrectionSetShape(CorrectionKind kind) noexcept
{
    using namespace correctionAxes;

    switch (kind)
    {
        case CorrectionKind::bandPass:
            return {3, 2, {uCoarse, vShort}};
        case CorrectionKind::highPass:
            return {2, 2, {uFine, vHighPass}};
        case CorrectionKind::lowPass:
            return {3, 2, {uFine, vLowPass}};
        case CorrectionKind::notch:
        case CorrectionKind::lowZero:
        case CorrectionKind::highZero:
            return {3, 3, {uCoarse, level, vShort}};
        case CorrectionKind::general:
            return {3, 4, {uCoarse, level, wGeneral, vGeneral}};
        case CorrectionKind::none:
            break;
    }

    return {0, 0, {}};
}

/** The number of doubles in all correction sets together. */
constexpr int getNumCorrectionValues() noexcept
{
    int n = 0;

    for (int kind = 0; kind < numCorrectionKinds; ++kind)
    {
        const auto shape = getCorrectionSetShape(static_cast<CorrectionKind>(kind));
        n += shape.numGrids * shape.valuesPerGrid();
    }

    return n;
}
