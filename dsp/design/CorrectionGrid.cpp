/*
 * Interpolates in tables of two to four dimensions by nesting: a 4D grid holds 3D grids, these
 * hold 2D grids, and these hold rows. Each lookup finds the segment of its own outermost axis,
 * asks the two neighbouring parts for their values at the remaining coordinates and draws a line
 * between the answers. A 4D lookup therefore ends in eight row lookups that read sixteen values.
 * Construction only computes where each part starts in the one flat value array, so every axis
 * needs at least two breakpoints and the array must have the matching order.
 */
#include "dsp/design/CorrectionGrid.h"

#include <cassert>

// Bisects while keeping lo < hi, so the result is at most count - 2 and i + 1 is a valid index. On
// the axis 0, 0.1 .. 1, the coordinate 0.25 tests indices 5, 2 and 3 and returns 2. A coordinate
// below the axis returns 0, one at or beyond the last breakpoint returns count - 2, and so does a
// NaN, because its comparison is false.
int findAxisSegment(const double* axis, int count, double coordinate) noexcept
{
    assert(count >= 2);
    int lo = 0, hi = count - 1;

    for (;;)
    {
        const auto mid = (lo + hi) / 2;

        if (coordinate < axis[mid])
        {
            if (mid - lo <= 1)
                return lo;

            hi = mid;
        }
        else
        {
            lo = mid;

            if (hi - mid < 2)
                return lo;
        }
    }
}

double interpolateSegment(const double* axis, int i, double low, double high,
                          double coordinate) noexcept
{
    // The fraction is not limited to 0..1, which is what extrapolates: from 1 at 0.2 and 2 at 0.3,
    // the coordinate 0.35 gives 2.5. Neighbouring breakpoints must differ, or this divides by
    // zero.
    return low + (high - low) * (coordinate - axis[i]) / (axis[i + 1] - axis[i]);
}

namespace
{
double lookupRow(const BaseInterpolator& row, double coordinate) noexcept
{
    const auto i = findAxisSegment(row.x, row.count, coordinate);
    return interpolateSegment(row.x, i, row.y[i], row.y[i + 1], coordinate);
}

// Builds count parts, part i over values + i x stride.
template <typename Part, typename Make>
std::vector<std::unique_ptr<Part>> makeParts(int count, Make make)
{
    // Held by pointer because the grid classes are not copyable and a vector could not relocate
    // them by value.
    std::vector<std::unique_ptr<Part>> parts;
    parts.reserve(static_cast<size_t>(count));

    for (int i = 0; i < count; ++i)
        parts.push_back(make(i));

    return parts;
}
} // namespace

CorrectionGrid2D::CorrectionGrid2D(const double* rows_, int numRows, const double* columnAxis,
                                   int numColumns, const double* values)
    : rowAxis(rows_),
      rows(makeParts<LinearRandomStepInterpolator>(
          numRows,
          [&](int i)
          {
              return std::make_unique<LinearRandomStepInterpolator>(
                  columnAxis, values + static_cast<size_t>(i) * numColumns, numColumns, true);
          }))
{
}

double CorrectionGrid2D::lookup(double rowCoordinate, double columnCoordinate) const noexcept
{
    const auto i = findAxisSegment(rowAxis, static_cast<int>(rows.size()), rowCoordinate);
    return interpolateSegment(
        rowAxis, i, lookupRow(*rows[static_cast<size_t>(i)], columnCoordinate),
        lookupRow(*rows[static_cast<size_t>(i) + 1], columnCoordinate), rowCoordinate);
}

CorrectionGrid3D::CorrectionGrid3D(const double* planes_, int numPlanes, const double* rowAxis,
                                   int numRows, const double* columnAxis, int numColumns,
                                   const double* values)
    : planeAxis(planes_),
      planes(makeParts<CorrectionGrid2D>(numPlanes,
                                         [&](int i)
                                         {
                                             // A plane spans numRows x numColumns values, so with
                                             // 25 rows of 11 columns plane 2 starts at value 550.
                                             // The cast comes first so that the whole product is
                                             // computed as size_t.
                                             return std::make_unique<CorrectionGrid2D>(
                                                 rowAxis, numRows, columnAxis, numColumns,
                                                 values +
                                                     static_cast<size_t>(i) * numRows * numColumns);
                                         }))
{
}

double CorrectionGrid3D::lookup(double planeCoordinate, double rowCoordinate,
                                double columnCoordinate) const noexcept
{
    const auto i = findAxisSegment(planeAxis, static_cast<int>(planes.size()), planeCoordinate);
    // index + 1 exists because findAxisSegment() stops at the last but one plane.
    const auto index = static_cast<size_t>(i);
    return interpolateSegment(planeAxis, i, planes[index]->lookup(rowCoordinate, columnCoordinate),
                              planes[index + 1]->lookup(rowCoordinate, columnCoordinate),
                              planeCoordinate);
}

CorrectionGrid4D::CorrectionGrid4D(const double* blocks_, int numBlocks, const double* planeAxis,
                                   int numPlanes, const double* rowAxis, int numRows,
                                   const double* columnAxis, int numColumns, const double* values)
    : blockAxis(blocks_),
      blocks(makeParts<CorrectionGrid3D>(
          numBlocks,
          [&](int i)
          {
              // A block spans numPlanes x numRows x numColumns values: 25 x 13 x 13 = 4225 in the
              // general set's shape.
              return std::make_unique<CorrectionGrid3D>(
                  planeAxis, numPlanes, rowAxis, numRows, columnAxis, numColumns,
                  values + static_cast<size_t>(i) * numPlanes * numRows * numColumns);
          }))
{
}

double CorrectionGrid4D::lookup(double blockCoordinate, double planeCoordinate,
                                double rowCoordinate, double columnCoordinate) const noexcept
{
    const auto i = findAxisSegment(blockAxis, static_cast<int>(blocks.size()), blockCoordinate);
    const auto index = static_cast<size_t>(i);
    return interpolateSegment(
        blockAxis, i, blocks[index]->lookup(planeCoordinate, rowCoordinate, columnCoordinate),
        blocks[index + 1]->lookup(planeCoordinate, rowCoordinate, columnCoordinate),
        blockCoordinate);
}
