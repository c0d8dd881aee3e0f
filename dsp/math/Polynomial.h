#pragma once

/** A polynomial in s of degree 0 to 7 with float coefficients in ascending powers
    (coefficient[0] is the constant term). A plain record: count, at least 1, is the number of
    coefficients in use. Allocation-free; any thread.
*/
struct Polynomial
{
    static constexpr int maxCount = 8;

    float coefficient[maxCount] = {};
    int count = 1;

    /** this -= other; coefficients missing on either side count as 0. Exact zeros at the top are
        dropped afterwards (a NaN counts as non-zero) while count > 1. */
    void subtract(const Polynomial& other) noexcept;

    /** Writes the count - 1 roots into real[] and imaginary[], in double.

        Degree 1 and 2 in closed form (a complex pair with its +j root first); degree 3 by Newton
        iteration from -30 with deflation, or solveCubic when that does not settle in 10 steps;
        degree 4 to 7 as the eigenvalues of the companion matrix. The order of the roots is
        deterministic, and callers may rely on it.

        Degenerate input gives finite roots: exact zeros at the top are ignored (the roots that
        would lie at infinity are written as 0), and an all-zero polynomial has every root at 0.
        A constant writes nothing. */
    void findRoots(double* real, double* imaginary) const noexcept;
};

/** The three roots of s^3 + a s^2 + b s + c, by the trigonometric form when all three are real,
    else by Cardano's formula (the real root first, then the conjugate pair). */
void solveCubic(double* real, double* imaginary, double a, double b, double c) noexcept;
