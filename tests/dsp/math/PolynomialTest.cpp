/*
 * Checks polynomial root finding and subtraction. Polynomials are written out as coefficients or
 * multiplied up from known roots, and the roots found are compared either position by position or
 * as an unordered set. The ordered form covers cases with a fixed root order, the unordered one
 * higher degrees and repeated roots. The rest covers zero leading coefficients, constants and NaN.
 */
#include "dsp/math/Polynomial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <initializer_list>
#include <vector>

namespace
{
using Complex = std::complex<double>;

// The position in the list is the power of s: {6, 2} means 2s + 6. The list must fit into
// p.coefficient.
Polynomial makePolynomial(std::initializer_list<float> ascending)
{
    Polynomial p;
    p.count = static_cast<int>(ascending.size());
    std::copy(ascending.begin(), ascending.end(), p.coefficient);
    return p;
}

// lead x the product of (s - root), in ascending powers.
Polynomial fromRoots(const std::vector<Complex>& roots, double lead = 1.0)
{
    std::vector<Complex> c{lead};

    for (const auto& root : roots)
    {
        // Multiplies by (s - root): the s part moves each coefficient up one power, the root part
        // stays in place. Roots -1 and -2 take {1} to {1, 1} and then to {2, 3, 1}, which is s^2 +
        // 3s + 2.
        std::vector<Complex> next(c.size() + 1);

        for (size_t i = 0; i < c.size(); ++i)
        {
            next[i + 1] += c[i];
            next[i] -= root * c[i];
        }

        c = next;
    }

    Polynomial p;
    p.count = static_cast<int>(c.size());

    // Only the real part is kept, so complex roots must be given with their conjugates for the
    // imaginary parts to cancel.
    for (size_t i = 0; i < c.size(); ++i)
        p.coefficient[i] = static_cast<float>(c[i].real());

    return p;
}

// Returns count - 1 roots even when leading coefficients are zero. The buffers take up to eight,
// so count may be at most 9.
std::vector<Complex> rootsOf(const Polynomial& p)
{
    double re[8] = {}, im[8] = {};
    p.findRoots(re, im);
    std::vector<Complex> roots;

    for (int i = 0; i < p.count - 1; ++i)
        roots.emplace_back(re[i], im[i]);

    return roots;
}

// Every expected root matched by a distinct found root within the tolerance.
void expectSameRoots(std::vector<Complex> found, const std::vector<Complex>& expected,
                     double tolerance)
{
    // Stops here on a mismatch, since the loop below removes one found root per expected one and
    // would run out.
    ASSERT_EQ(found.size(), expected.size());

    for (const auto& root : expected)
    {
        const auto nearest = std::min_element(found.begin(), found.end(),
                                              [&](const Complex& a, const Complex& b)
                                              { return std::abs(a - root) < std::abs(b - root); });
        EXPECT_NEAR(std::abs(*nearest - root), 0.0, tolerance) << "root " << root;
        // A found root can serve only once: with -1 expected twice, finding -1 and -3 fails on the
        // second.
        found.erase(nearest);
    }
}

// Compares position by position, so a correct set of roots in another order fails.
void expectRootsInOrder(const Polynomial& p, const std::vector<Complex>& expected, double tolerance)
{
    const auto found = rootsOf(p);
    ASSERT_EQ(found.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(found[i].real(), expected[i].real(), tolerance) << "root " << i;
        EXPECT_NEAR(found[i].imag(), expected[i].imag(), tolerance) << "root " << i;
    }
}
} // namespace

TEST(Polynomial, ClosedFormsAndNewtonGiveTheirRootsInTheDocumentedOrder)
{
    expectRootsInOrder(makePolynomial({6.0f, 2.0f}), {{-3.0, 0.0}}, 1e-12);
    // s^2 + 2s + 5 has the discriminant 4 - 20 = -16, giving -1 + 2i and -1 - 2i with the positive
    // imaginary part first.
    expectRootsInOrder(makePolynomial({5.0f, 2.0f, 1.0f}), {{-1.0, 2.0}, {-1.0, -2.0}}, 1e-12);
    // The discriminant is 1 + 24 = 25, so the roots are (-1 + 5) / 2 = 2 and (-1 - 5) / 2 = -3,
    // the larger first.
    expectRootsInOrder(makePolynomial({-6.0f, 1.0f, 1.0f}), {{2.0, 0.0}, {-3.0, 0.0}}, 1e-12);

    // f(-30) = 0: Newton stops at once and deflates to s^2 + 1.
    expectRootsInOrder(makePolynomial({30.0f, 1.0f, 30.0f, 1.0f}),
                       {{-30.0, 0.0}, {0.0, 1.0}, {0.0, -1.0}}, 1e-9);

    // Newton from -30 is still far off after ten steps, so the trigonometric form answers.
    expectRootsInOrder(makePolynomial({6.0f, 11.0f, 6.0f, 1.0f}),
                       {{-3.0, 0.0}, {-1.0, 0.0}, {-2.0, 0.0}}, 1e-7);
}

TEST(Polynomial, CardanoGivesTheRealRootFirstThenAConjugatePair)
{
    // The cubic's leading 1 is implied and the arguments go down in power: the product is s^3 +
    // 4s^2 + 9s + 10.
    double re[3], im[3];
    // (s + 2)(s^2 + 2s + 5)
    solveCubic(re, im, 4.0, 9.0, 10.0);
    EXPECT_NEAR(re[0], -2.0, 1e-9);
    EXPECT_EQ(im[0], 0.0);
    EXPECT_NEAR(re[1], -1.0, 1e-9);
    // Which half of the pair comes first is left open, but the two must be exact conjugates.
    EXPECT_NEAR(std::abs(im[1]), 2.0, 1e-6);
    EXPECT_EQ(re[2], re[1]);
    EXPECT_EQ(im[2], -im[1]);
}

TEST(Polynomial, RootsOfPolynomialsBuiltFromKnownRoots)
{
    // Degrees 3 to 7. They are built with a leading coefficient of 2.5, so a solver that takes it
    // to be 1 would fail.
    const std::vector<std::vector<Complex>> cases = {
        {{-0.5, 0.0}, {-4.0, 0.0}, {-7.0, 0.0}},
        {{-1.0, 3.0}, {-1.0, -3.0}, {-0.25, 0.0}},
        {{-1.0, 0.0}, {-2.0, 0.0}, {-3.0, 0.0}, {-4.0, 0.0}},
        {{-1.0, 1.0}, {-1.0, -1.0}, {-0.5, 2.0}, {-0.5, -2.0}},
        {{-1.0, 0.0}, {-2.0, 0.5}, {-2.0, -0.5}, {1.5, 0.0}, {-3.0, 0.0}},
        {{-0.3, 0.0}, {-0.7, 1.1}, {-0.7, -1.1}, {0.4, 0.9}, {0.4, -0.9}, {-1.6, 0.0}},
        {{-1.0, 0.0},
         {-1.5, 0.0},
         {-2.0, 0.0},
         {-0.2, 1.0},
         {-0.2, -1.0},
         {-0.9, 0.3},
         {-0.9, -0.3}},
    };

    for (const auto& roots : cases)
    {
        SCOPED_TRACE(testing::Message() << "degree " << roots.size());
        // Float coefficients limit what any solver can recover.
        expectSameRoots(rootsOf(fromRoots(roots, 2.5)), roots, 2e-3);
    }
}

TEST(Polynomial, RepeatedRootsComeOutFinite)
{
    const std::vector<std::vector<Complex>> cases = {
        {{-1.0, 0.0}, {-1.0, 0.0}},
        {{-2.0, 0.0}, {-2.0, 0.0}, {-2.0, 0.0}},
        {{-0.5, 0.0}, {-0.5, 0.0}, {-3.0, 0.0}},
        {{-1.0, 0.0}, {-1.0, 0.0}, {-1.0, 0.0}, {-1.0, 0.0}},
        {{-1.0, 1.0}, {-1.0, -1.0}, {-1.0, 1.0}, {-1.0, -1.0}},
    };

    for (const auto& roots : cases)
    {
        SCOPED_TRACE(testing::Message() << "degree " << roots.size());
        const auto found = rootsOf(fromRoots(roots));

        // Checked before the matching, because comparisons with NaN are false and would make the
        // choice of the nearest root meaningless.
        for (const auto& root : found)
            EXPECT_TRUE(std::isfinite(root.real()) && std::isfinite(root.imag()));

        // A root of multiplicity m moves by about eps^(1/m) under rounding.
        expectSameRoots(found, roots, 2e-2);
    }

    // Rounding makes the trigonometric form's cosine land just outside [-1, 1] here.
    double re[3], im[3];
    // Close to (s - 1)^3 = s^3 - 3s^2 + 3s - 1, a triple root at 1. Only finiteness is asked for,
    // not accuracy.
    solveCubic(re, im, -3.0000001, 3.0000002, -1.0000001);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::isfinite(re[i]) && std::isfinite(im[i]));
}

TEST(Polynomial, ZeroLeadingCoefficientsAreIgnoredAndTheZeroPolynomialHasRootsAtZero)
{
    // 2 s + 6 stored with two zero terms above it: one real root, the others reported as 0.
    expectRootsInOrder(makePolynomial({6.0f, 2.0f, 0.0f, 0.0f}),
                       {{-3.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}}, 1e-12);
    expectRootsInOrder(makePolynomial({0.0f, 0.0f, 0.0f, 0.0f}),
                       {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}}, 0.0);
    // The constant 1 stored with five zero terms above it still reports five roots, each exactly
    // 0.
    expectRootsInOrder(makePolynomial({1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}),
                       std::vector<Complex>(5), 0.0);

    // The 42s are markers that would show a write; a count of 1 means no roots.
    double re[1] = {42.0}, im[1] = {42.0};
    makePolynomial({3.0f}).findRoots(re, im);
    EXPECT_EQ(re[0], 42.0) << "a constant writes nothing";
}

TEST(Polynomial, SubtractExtendsTheShorterAndTrimsExactZerosAtTheTop)
{
    // Everything cancels, yet the trimming stops at the constant term, so count never drops to 0
    // here.
    auto p = makePolynomial({1.0f, 2.0f, 3.0f});
    p.subtract(makePolynomial({1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(p.count, 1);
    EXPECT_EQ(p.coefficient[0], 0.0f);

    // The missing powers of the shorter polynomial count as 0, so the top becomes 0 - 4 = -4. The
    // zeros below it stay, as only those at the top are trimmed.
    auto q = makePolynomial({1.0f, 2.0f});
    q.subtract(makePolynomial({0.5f, 2.0f, 0.0f, 4.0f}));
    ASSERT_EQ(q.count, 4);
    EXPECT_EQ(q.coefficient[0], 0.5f);
    EXPECT_EQ(q.coefficient[1], 0.0f);
    EXPECT_EQ(q.coefficient[2], 0.0f);
    EXPECT_EQ(q.coefficient[3], -4.0f);

    auto r = makePolynomial({1.0f, 2.0f, 5.0f});
    r.subtract(makePolynomial({0.0f, 0.0f, 5.0f}));
    EXPECT_EQ(r.count, 2);

    // NaN is not equal to 0, so the trimming leaves it in place and the error stays visible to the
    // caller.
    auto withNan = makePolynomial({1.0f, NAN});
    withNan.subtract(makePolynomial({1.0f}));
    EXPECT_EQ(withNan.count, 2) << "a NaN at the top is kept";
}
