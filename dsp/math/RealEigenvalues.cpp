/*
 * Computes eigenvalues in place by three passes over one matrix, each a similarity transformation
 * that keeps the eigenvalues. balance isolates what it can and returns the range low..high that
 * still needs work, reduceToHessenberg clears that range below the sub-diagonal, and hessenbergQr
 * iterates on it, splitting off one or two eigenvalues at a time from the bottom. The order is
 * fixed: the QR pass reads only a Hessenberg matrix and takes the diagonal entries outside
 * low..high as finished eigenvalues.
 */
#include "dsp/math/RealEigenvalues.h"

#include <algorithm>
#include <cassert>
#include <cmath>

// Indices below are 1-based, as in the algorithms' usual statement, so that the loops read as
// their published form; Matrix maps them onto the column-major storage.
namespace
{
constexpr int maxOrder = 8;

class Matrix
{
public:
    Matrix(double* storage, int leadingDimension) noexcept : data(storage), ld(leadingDimension) {}

    double& operator()(int row, int column) const noexcept
    {
        return data[(column - 1) * ld + (row - 1)];
    }

private:
    double* data;
    int ld;
};

// Gives magnitude the sign of the second argument; a zero there counts as positive, so the result
// never collapses to 0 because of it.
double signOf(double magnitude, double sign) noexcept
{
    return sign >= 0.0 ? std::abs(magnitude) : -std::abs(magnitude);
}

// Permutes rows and columns that isolate eigenvalues to the edges, then scales the rest by powers
// of the radix until row and column norms are close. Returns the active range [low, high].
void balance(const Matrix& a, int n, int& low, int& high) noexcept
{
    constexpr double radix = 16.0;
    constexpr double radixSquared = radix * radix;
    int k = 1, l = n;

    // Swaps column j with m and row j with m, since only both together keep the eigenvalues. The
    // ranges leave out entries already known to be zero: rows below l in the active columns, and
    // columns left of k in the active rows.
    const auto exchange = [&](int j, int m)
    {
        if (j == m)
            return;

        for (int i = 1; i <= l; ++i)
            std::swap(a(i, j), a(i, m));

        for (int i = k; i <= n; ++i)
            std::swap(a(j, i), a(m, i));
    };

    // Rows isolating an eigenvalue go to the bottom.
    for (bool found = true; found && l > 0;)
    {
        found = false;

        for (int j = l; j >= 1; --j)
        {
            // A row whose other entries in columns 1..l are all zero makes its diagonal entry an
            // eigenvalue. Each find shrinks l and restarts the search, because dropping a column
            // can isolate further rows.
            bool isolated = true;

            for (int i = 1; i <= l && isolated; ++i)
                isolated = i == j || a(j, i) == 0.0;

            if (isolated)
            {
                exchange(j, l);

                if (l == 1)
                {
                    // Every row has been isolated in turn, so the eigenvalues already stand on the
                    // diagonal.
                    low = high = 1;
                    return;
                }

                --l;
                found = true;
                break;
            }
        }
    }

    // Columns isolating an eigenvalue go to the left.
    for (bool found = true; found;)
    {
        found = false;

        for (int j = k; j <= l; ++j)
        {
            bool isolated = true;

            // Only rows k..l count here, as the rows below l were settled by the first search.
            for (int i = k; i <= l && isolated; ++i)
                isolated = i == j || a(i, j) == 0.0;

            if (isolated)
            {
                exchange(j, k);
                ++k;
                found = true;
                break;
            }
        }
    }

    for (bool converged = false; !converged;)
    {
        converged = true;

        for (int i = k; i <= l; ++i)
        {
            double c = 0.0, r = 0.0;

            for (int j = k; j <= l; ++j)
            {
                if (j == i)
                    continue;

                c += std::abs(a(j, i));
                r += std::abs(a(i, j));
            }

            // With a zero norm the scaling loops below would have no ratio to balance and would
            // not end.
            if (c == 0.0 || r == 0.0)
                continue;

            auto g = r / radix;
            double f = 1.0;
            const auto s = c + r;

            // Scaling multiplies the column by f and divides the row by f, so c is tracked times f
            // squared. With c = 1 and r = 1000, g is 62.5 and one pass gives f = 16, c = 256.
            while (c < g)
            {
                f *= radix;
                c *= radixSquared;
            }

            g = r * radix;

            while (c >= g)
            {
                f /= radix;
                c /= radixSquared;
            }

            // Rescales only when the sum of the norms falls by more than 5 percent. In the example
            // above, 1256 / 16 = 78.5 is far below 0.95 x 1001, so the scaling is applied.
            if ((c + r) / f >= 0.95 * s)
                continue;

            g = 1.0 / f;
            converged = false;

            // The row takes 1 / f and the column f, which keeps the eigenvalues; powers of 16
            // change only the exponent, so this adds no rounding within the normal range.
            for (int j = k; j <= n; ++j)
                a(i, j) *= g;

            for (int j = 1; j <= l; ++j)
                a(j, i) *= f;
        }
    }

    low = k;
    high = l;
}

// Reduces rows and columns low..high to upper Hessenberg form with partial pivoting.
void reduceToHessenberg(const Matrix& a, int n, int low, int high) noexcept
{
    for (int m = low + 1; m <= high - 1; ++m)
    {
        double x = 0.0;
        int pivot = m;

        // Taking the largest entry of column m - 1 as pivot keeps every multiplier y at 1 or less
        // in magnitude.
        for (int j = m; j <= high; ++j)
        {
            if (std::abs(a(j, m - 1)) > std::abs(x))
            {
                x = a(j, m - 1);
                pivot = j;
            }
        }

        if (pivot != m)
        {
            for (int j = m - 1; j <= n; ++j)
                std::swap(a(pivot, j), a(m, j));

            for (int j = 1; j <= high; ++j)
                std::swap(a(j, pivot), a(j, m));
        }

        // The column is already zero from row m down, so there is nothing to eliminate.
        if (x == 0.0)
            continue;

        for (int i = m + 1; i <= high; ++i)
        {
            auto y = a(i, m - 1);

            if (y == 0.0)
                continue;

            y /= x;
            // The multiplier stays in the place that is now mathematically zero; hessenbergQr
            // starts its norm at the sub-diagonal and clears the places its step passes through.
            a(i, m - 1) = y;

            for (int j = m; j <= n; ++j)
                a(i, j) -= y * a(m, j);

            // The matching column operation completes the similarity transformation begun by the
            // row operation above.
            for (int j = 1; j <= high; ++j)
                a(j, m) += y * a(j, i);
        }
    }
}

// Shifted double-step QR on the upper Hessenberg matrix h. The eigenvalue of row i goes to
// wr[i - 1], wi[i - 1]; returns false when 30 n iterations did not suffice.
bool hessenbergQr(const Matrix& h, int n, int low, int high, double* wr, double* wi) noexcept
{
    double norm = 0.0;

    for (int i = 1, k = 1; i <= n; ++i)
    {
        for (int j = k; j <= n; ++j)
            norm += std::abs(h(i, j));

        k = i;

        if (i < low || i > high)
        {
            wr[i - 1] = h(i, i);
            wi[i - 1] = 0.0;
        }
    }

    int en = high;
    // Sum of the exceptional shifts taken off the diagonal; each eigenvalue found in the loop gets
    // it back.
    double t = 0.0;
    int iterationsLeft = 30 * n;

    while (en >= low)
    {
        int its = 0;
        const int na = en - 1;
        const int enm2 = na - 1;

        for (;;)
        {
            // Look for a single small sub-diagonal element.
            int l = en;

            for (; l > low; --l)
            {
                auto s = std::abs(h(l - 1, l - 1)) + std::abs(h(l, l));

                if (s == 0.0)
                    s = norm;

                // An entry counts as zero when adding it to its diagonal neighbours does not
                // change their sum in double. If none does, l ends at low.
                if (s + std::abs(h(l, l - 1)) == s)
                    break;
            }

            auto x = h(en, en);

            if (l == en)
            {
                wr[en - 1] = x + t;
                wi[en - 1] = 0.0;
                en = na;
                break;
            }

            auto y = h(na, na);
            auto w = h(en, na) * h(na, en);

            if (l == na)
            {
                // Solves the trailing 2 x 2 block. With diagonal y = 2, x = 1 and off-diagonal
                // product w = 2, p = 0.5 and q = 2.25 give zz = 2, so the roots are 3 and 0.
                const auto p = (y - x) / 2.0;
                const auto q = p * p + w;
                auto zz = std::sqrt(std::abs(q));
                x += t;

                if (q >= 0.0)
                {
                    // Adding the root with the sign of p avoids cancellation; the second
                    // eigenvalue then comes from the quotient w / zz.
                    zz = p + signOf(zz, p);
                    wr[na - 1] = x + zz;
                    wr[en - 1] = zz != 0.0 ? x - w / zz : wr[na - 1];
                    wi[na - 1] = 0.0;
                    wi[en - 1] = 0.0;
                }
                else
                {
                    wr[na - 1] = wr[en - 1] = x + p;
                    wi[na - 1] = zz;
                    wi[en - 1] = -zz;
                }

                en = enm2;
                break;
            }

            // The budget is shared by the whole matrix. On failure the eigenvalues of rows low..en
            // are not written, while those already split off stay valid.
            if (iterationsLeft == 0)
                return false;

            // its counts the steps spent at the current en. After 10 and again after 20 without a
            // split, the usual shifts from the trailing block are replaced by ones built from its
            // sub-diagonal entries.
            if (its == 10 || its == 20)
            {
                // Exceptional shift.
                t += x;

                for (int i = low; i <= en; ++i)
                    h(i, i) -= x;

                const auto s = std::abs(h(en, na)) + std::abs(h(na, enm2));
                x = 0.75 * s;
                y = x;
                w = -0.4375 * s * s;
            }

            ++its;
            --iterationsLeft;

            // Look for two consecutive small sub-diagonal elements.
            int m = enm2;
            double p = 0.0, q = 0.0, r = 0.0;

            // Moves up from the bottom for the lowest row where the double step can start, forming
            // the scaled start vector p, q, r for each candidate. Row l, where the block begins,
            // ends the search at the latest.
            for (;; --m)
            {
                const auto zz = h(m, m);
                r = x - zz;
                auto s = y - zz;
                p = (r * s - w) / h(m + 1, m) + h(m, m + 1);
                q = h(m + 1, m + 1) - zz - r - s;
                r = h(m + 2, m + 1);
                s = std::abs(p) + std::abs(q) + std::abs(r);
                p /= s;
                q /= s;
                r /= s;

                if (m == l)
                    break;

                const auto tst1 = std::abs(p) * (std::abs(h(m - 1, m - 1)) + std::abs(zz) +
                                                 std::abs(h(m + 1, m + 1)));

                if (tst1 + std::abs(h(m, m - 1)) * (std::abs(q) + std::abs(r)) == tst1)
                    break;
            }

            for (int i = m + 2; i <= en; ++i)
            {
                h(i, i - 2) = 0.0;

                if (i != m + 2)
                    h(i, i - 3) = 0.0;
            }

            // Double QR step on rows l..en and columns m..en.
            for (int k = m; k <= na; ++k)
            {
                // The last reflection acts on two rows and columns only, as row k + 2 would lie
                // below en.
                const bool notLast = k != na;

                if (k != m)
                {
                    // Later reflections remove the entries that the previous one pushed below the
                    // sub-diagonal in column k - 1.
                    p = h(k, k - 1);
                    q = h(k + 1, k - 1);
                    r = notLast ? h(k + 2, k - 1) : 0.0;
                    x = std::abs(p) + std::abs(q) + std::abs(r);

                    if (x == 0.0)
                        continue;

                    p /= x;
                    q /= x;
                    r /= x;
                }

                // With the sign of p, the addition p += s below cannot cancel.
                const auto s = signOf(std::sqrt(p * p + q * q + r * r), p);

                if (k != m)
                    h(k, k - 1) = -s * x;
                else if (l != m)
                    h(k, k - 1) = -h(k, k - 1);

                p += s;
                x = p / s;
                y = q / s;
                const auto zz = r / s;
                q /= p;
                r /= p;
                // Columns k to k + 2 hold nothing below row k + 3, so the column update can stop
                // there.
                const int lastRow = std::min(en, k + 3);

                for (int j = k; j <= en; ++j)
                {
                    auto sum = h(k, j) + q * h(k + 1, j);

                    if (notLast)
                    {
                        sum += r * h(k + 2, j);
                        h(k + 2, j) -= sum * zz;
                    }

                    h(k, j) -= sum * x;
                    h(k + 1, j) -= sum * y;
                }

                for (int i = l; i <= lastRow; ++i)
                {
                    auto sum = x * h(i, k) + y * h(i, k + 1);

                    if (notLast)
                    {
                        sum += zz * h(i, k + 2);
                        h(i, k + 2) -= sum * r;
                    }

                    h(i, k) -= sum;
                    h(i, k + 1) -= sum * q;
                }
            }
        }
    }

    return true;
}
} // namespace

bool findRealEigenvalues(double* matrix, int leadingDimension, int n, double* real,
                         double* imaginary) noexcept
{
    assert(n >= 1 && n <= maxOrder && n <= leadingDimension);
    // Where assert is compiled out, an n out of range is still limited to what the storage and
    // maxOrder allow, and only that leading block is solved.
    n = std::clamp(n, 1, std::min(maxOrder, leadingDimension));

    const Matrix a(matrix, leadingDimension);
    int low = 1, high = n;
    balance(a, n, low, high);
    reduceToHessenberg(a, n, low, high);

    return hessenbergQr(a, n, low, high, real, imaginary);
}
