#pragma once

#include "dsp/interpolators/LinearRandomStepInterpolator.h"

#include <memory>
#include <vector>

/** Multi-dimensional tables of correction factors over ascending axes, looked up by linear
    interpolation between the two neighbouring breakpoints of every axis; coordinates outside an
    axis are extrapolated from its first or last two breakpoints, not clamped.

    The grids borrow their axes and values (constant data that outlives them). Built once,
    read-only afterwards: any thread may look up concurrently, without allocating.
*/

/** The neighbouring breakpoints i and i + 1 of coordinate on axis[0 .. count), count >= 2. */
int findAxisSegment(const double* axis, int count, double coordinate) noexcept;

/** The straight line through (axis[i], low) and (axis[i + 1], high) at coordinate. */
double interpolateSegment(const double* axis, int i, double low, double high,
                          double coordinate) noexcept;

/** Rows of values over a shared column axis, each row a LinearRandomStepInterpolator. */
class CorrectionGrid2D
{
public:
    /** values holds numRows rows of numColumns values, row after row. */
    CorrectionGrid2D(const double* rowAxis, int numRows, const double* columnAxis, int numColumns,
                     const double* values);

    double lookup(double rowCoordinate, double columnCoordinate) const noexcept;

private:
    const double* rowAxis;
    std::vector<std::unique_ptr<LinearRandomStepInterpolator>> rows;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CorrectionGrid2D)
};

/** Planes of CorrectionGrid2D over a plane axis; values plane after plane. */
class CorrectionGrid3D
{
public:
    CorrectionGrid3D(const double* planeAxis, int numPlanes, const double* rowAxis, int numRows,
                     const double* columnAxis, int numColumns, const double* values);

    double lookup(double planeCoordinate, double rowCoordinate,
                  double columnCoordinate) const noexcept;

private:
    const double* planeAxis;
    std::vector<std::unique_ptr<CorrectionGrid2D>> planes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CorrectionGrid3D)
};

/** Blocks of CorrectionGrid3D over a first axis; values block after block. */
class CorrectionGrid4D
{
public:
    CorrectionGrid4D(const double* blockAxis, int numBlocks, const double* planeAxis, int numPlanes,
                     const double* rowAxis, int numRows, const double* columnAxis, int numColumns,
                     const double* values);

    double lookup(double blockCoordinate, double planeCoordinate, double rowCoordinate,
                  double columnCoordinate) const noexcept;

private:
    const double* blockAxis;
    std::vector<std::unique_ptr<CorrectionGrid3D>> blocks;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(CorrectionGrid4D)
};
