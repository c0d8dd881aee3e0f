/*
 * Finds polynomial roots by picking a solver from the degree that remains once exact zeros at the
 * top are ignored. findRoots divides by the leading coefficient, so the helpers take monic
 * polynomials with the leading 1 left out. Cubics fall back from Newton iteration to solveCubic,
 * and degrees from 4 up go through findRealEigenvalues. The coefficients are float, but the
 * solving runs in double.
 */
#include "dsp/math/Polynomial.h"

#include "dsp/math/RealEigenvalues.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double newtonStart = -30.0;
constexpr int maxNewtonSteps = 10;
constexpr double newtonTolerance = 0.01;
constexpr double twoPiRounded = 6.2831853;
constexpr double halfSqrt3 = 0.8660254;
constexpr double cardanoFloor = 1.0e-9;

// Roots of s^2 + g s + c, the +j root first.
void solveMonicQuadratic(double* real, double* imaginary, double g, double c) noexcept
{
    const auto h = g * g - 4.0 * c;

    if (h < 0.0)
    {
        real[0] = real[1] = -g / 2.0;
        imaginary[0] = std::sqrt(-h) / 2.0;
        imaginary[1] = -imaginary[0];
    }
    else
    {
        real[0] = (std::sqrt(h) - g) / 2.0;
        real[1] = (-g - std::sqrt(h)) / 2.0;
        imaginary[0] = imaginary[1] = 0.0;
    }
}

void solveMonicCubic(double* real, double* imaginary, double a, double b, double c) noexcept
{
    auto x = newtonStart;
    bool converged = false;

    for (int step = 0; step < maxNewtonSteps && !converged; ++step)
    {
        const auto f = ((x + a) * x + b) * x + c;
        const auto slope = (3.0 * x + 2.0 * a) * x + b;
        // Tested before the update, so an accepted x still gets one more Newton step, unless the
        // slope is 0, when x is kept as it stands.
        converged = std::abs(f) <= newtonTolerance;

        if (slope == 0.0)
            break; // a flat point: leave it to the closed form

        x -= f / slope;
    }

    if (!converged || !std::isfinite(x))
    {
        solveCubic(real, imaginary, a, b, c);
        return;
    }

    real[0] = x;
    imaginary[0] = 0.0;
    // Dividing out (s - x) leaves s^2 + (a + x) s + x (a + x) + b. For a = -6, b = 11 and x = 1
    // that is s^2 - 5 s + 6, with roots 3 and 2.
    const auto quadraticB = a + x;
    solveMonicQuadratic(real + 1, imaginary + 1, quadraticB, x * quadraticB + b);
}

// Eigenvalues of the companion matrix of the monic polynomial with the given lower coefficients.
void solveByCompanionMatrix(double* real, double* imaginary, const double* monic,
                            int degree) noexcept
{
    constexpr int ld = Polynomial::maxCount;
    double matrix[ld * ld] = {};

    // Storage is column after column, so this puts the ones just below the diagonal; the negated
    // coefficients then fill the last column.
    for (int i = 1; i < degree; ++i)
        matrix[(i - 1) * ld + i] = 1.0;

    for (int i = 0; i < degree; ++i)
        matrix[(degree - 1) * ld + i] = -monic[i];

    // Entries a non-converged iteration does not reach stay 0 rather than stale.
    std::fill(real, real + degree, 0.0);
    std::fill(imaginary, imaginary + degree, 0.0);
    findRealEigenvalues(matrix, ld, degree, real, imaginary);
}
} // namespace

void Polynomial::subtract(const Polynomial& other) noexcept
{
    const auto common = std::min(count, other.count);

    for (int i = 0; i < common; ++i)
        coefficient[i] -= other.coefficient[i];

    // Slots past this polynomial's count are not in use, so they are overwritten rather than
    // subtracted from.
    for (int i = common; i < other.count; ++i)
        coefficient[i] = -other.coefficient[i];

    count = std::max(count, other.count);

    while (count > 1 && coefficient[count - 1] == 0.0f)
        --count;
}

void Polynomial::findRoots(double* real, double* imaginary) const noexcept
{
    const auto degree = count - 1;
    auto usedDegree = degree;

    while (usedDegree > 0 && coefficient[usedDegree] == 0.0f)
        --usedDegree;

    // Roots at infinity (exact zeros at the top), or every root of the zero polynomial.
    std::fill(real + std::max(usedDegree, 0), real + std::max(degree, 0), 0.0);
    // With coefficients 6, 5, 1, 0 the used degree is 2: index 2 is set to 0 here, and the
    // quadratic writes -2 and -3 in front of it.
    std::fill(imaginary + std::max(usedDegree, 0), imaginary + std::max(degree, 0), 0.0);

    if (usedDegree < 1)
        return;

    const double lead = coefficient[usedDegree];
    double monic[maxCount];

    for (int i = 0; i < usedDegree; ++i)
        monic[i] = coefficient[i] / lead;

    switch (usedDegree)
    {
        case 1:
            real[0] = -monic[0];
            imaginary[0] = 0.0;
            break;
        case 2:
            solveMonicQuadratic(real, imaginary, monic[1], monic[0]);
            break;
        case 3:
            solveMonicCubic(real, imaginary, monic[2], monic[1], monic[0]);
            break;
        default:
            solveByCompanionMatrix(real, imaginary, monic, usedDegree);
            break;
    }
}

void solveCubic(double* real, double* imaginary, double a, double b, double c) noexcept
{
    const auto q = (a * a - 3.0 * b) / 9.0;
    const auto r = (2.0 * a * a * a - 9.0 * a * b + 27.0 * c) / 54.0;
    const auto d = r * r - q * q * q;

    // A negative d means q^3 > r^2, so q is positive and its square root is real and non-zero.
    if (d < 0.0)
    {
        // Three real roots; rounding can push the cosine just outside [-1, 1] near a repeated
        // root, where acos would give NaN.
        const auto sqrtQ = std::sqrt(q);
        const auto theta = std::acos(std::clamp(r / (sqrtQ * sqrtQ * sqrtQ), -1.0, 1.0));
        real[0] = -2.0 * sqrtQ * std::cos(theta / 3.0) - a / 3.0;
        real[1] = -2.0 * sqrtQ * std::cos((theta + twoPiRounded) / 3.0) - a / 3.0;
        real[2] = -2.0 * sqrtQ * std::cos((theta - twoPiRounded) / 3.0) - a / 3.0;
        imaginary[0] = imaginary[1] = imaginary[2] = 0.0;
        return;
    }

    // Both terms are non-negative, so nothing cancels; bigA then takes the sign opposite to r. For
    // s^3 - 1, r = -0.5 and d = 0.25 give s = 1 and the real root 1.
    const auto s = std::cbrt(std::sqrt(d) + std::abs(r));
    const auto bigA = r > 0.0 ? -s : s;
    // Near a triple root bigA is almost 0, and the floor avoids dividing by it.
    const auto bigB = std::abs(s) > cardanoFloor ? q / bigA : 0.0;
    real[0] = bigA + bigB - a / 3.0;
    imaginary[0] = 0.0;
    real[1] = real[2] = -(bigA + bigB) / 2.0 - a / 3.0;
    // The sign follows bigA, so when r > 0 the root with the negative imaginary part comes first.
    imaginary[1] = (bigA - bigB) * halfSqrt3;
    imaginary[2] = -imaginary[1];
}
