#pragma once

#include <algorithm>
#include <cmath>

/** A smooth function on [start, end) as equal pieces, each a polynomial of degree 5 in the
    position t (0 to 1) within the piece, interpolating the function at the piece's Chebyshev
    points. For recursions that run through the function each sample: one scaling, a table
    row and five multiply-adds in place of a chain of library calls.

    The function must be smooth on each piece: put the ends of the range and any kink of its
    derivatives on piece boundaries.
*/
template <typename T, int pieces> class PiecewiseCurve
{
public:
    static constexpr int order = 6;

    /** Interpolates f (taking and returning double) on [rangeStart, rangeEnd). */
    template <typename Function> void fit(double rangeStart, double rangeEnd, Function&& f) noexcept
    {
        start = static_cast<T>(rangeStart);
        end = static_cast<T>(rangeEnd);
        scale = static_cast<T>(pieces / (rangeEnd - rangeStart));
        const double width = (rangeEnd - rangeStart) / pieces;
        const double pi = 3.141592653589793;

        for (int piece = 0; piece < pieces; ++piece)
        {
            double rows[order][order + 1];
            for (int k = 0; k < order; ++k)
            {
                const double t = 0.5 - 0.5 * std::cos(pi * (k + 0.5) / order);
                double power = 1.0;
                for (int j = 0; j < order; ++j, power *= t)
                    rows[k][j] = power;
                rows[k][order] = f(rangeStart + (piece + t) * width);
            }
            solve(rows);
            for (int j = 0; j < order; ++j)
                coefficients[piece][j] = static_cast<T>(rows[j][order]);
        }
    }

    bool covers(T x) const noexcept { return x >= start && x < end; }

    /** The curve at x, which covers() must hold for. */
    T operator()(T x) const noexcept
    {
        const T s = (x - start) * scale;
        const int piece = std::min(static_cast<int>(s), pieces - 1);
        const T t = s - static_cast<T>(piece);
        const T* c = coefficients[piece];
        const T t2 = t * t;
        return (c[0] + c[1] * t) + t2 * ((c[2] + c[3] * t) + t2 * (c[4] + c[5] * t));
    }

private:
    /** Gaussian elimination with partial pivoting; leaves the solution in the last column. */
    static void solve(double (&rows)[order][order + 1]) noexcept
    {
        for (int column = 0; column < order; ++column)
        {
            int pivot = column;
            for (int row = column + 1; row < order; ++row)
                if (std::abs(rows[row][column]) > std::abs(rows[pivot][column]))
                    pivot = row;
            std::swap(rows[column], rows[pivot]);

            for (int row = 0; row < order; ++row)
            {
                if (row == column)
                    continue;
                const double factor = rows[row][column] / rows[column][column];
                for (int j = column; j <= order; ++j)
                    rows[row][j] -= factor * rows[column][j];
            }
        }
        for (int row = 0; row < order; ++row)
            rows[row][order] /= rows[row][row];
    }

    T start = 0, end = 0, scale = 1;
    T coefficients[pieces][order] = {};
};
