#include "dsp/fft/StagedFftPasses.h"

#include <cmath>
#include <utility>

#include <xmmintrin.h>

namespace
{
int log2OfPowerOfTwo(int n) noexcept
{
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    return bits;
}

/** The radixes of the passes over 2^bits complex values, in order: a first radix-4 pass,
    radix-4 passes while more than two bits remain, then a last radix-4 or radix-2 pass. */
std::vector<int> passRadixes(int bits)
{
    if (bits <= 1)
        return {2};

    std::vector<int> radixes{4};
    int remaining = bits - 2;
    while (remaining > 2)
    {
        radixes.push_back(4);
        remaining -= 2;
    }
    if (remaining > 0)
        radixes.push_back(remaining == 2 ? 4 : 2);
    return radixes;
}

struct Complex
{
    float re, im;
};

inline Complex load(const float* p) noexcept
{
    return {p[0], p[1]};
}

inline void store(float* p, Complex c) noexcept
{
    p[0] = c.re;
    p[1] = c.im;
}

inline Complex operator+(Complex a, Complex b) noexcept
{
    return {a.re + b.re, a.im + b.im};
}

inline Complex operator-(Complex a, Complex b) noexcept
{
    return {a.re - b.re, a.im - b.im};
}

inline Complex operator*(Complex a, Complex b) noexcept
{
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

inline Complex times(Complex a, float s) noexcept
{
    return {a.re * s, a.im * s};
}

inline Complex timesI(Complex a) noexcept
{
    return {-a.im, a.re};
}

inline Complex conj(Complex a) noexcept
{
    return {a.re, -a.im};
}

/** e^(2 pi i j / period) at table[2 j], table[2 j + 1]. */
void setUnitCircle(float* table, int j, double period) noexcept
{
    const double angle = 2.0 * M_PI * (double)j / period;
    table[0] = (float)std::cos(angle);
    table[1] = (float)std::sin(angle);
}

// Two complex values per vector: (re0, im0, re1, im1).
inline __m128 multiplyComplex(__m128 a, __m128 b) noexcept
{
    const auto bRe = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 2, 0, 0));
    const auto bIm = _mm_shuffle_ps(b, b, _MM_SHUFFLE(3, 3, 1, 1));
    const auto aSwapped = _mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_add_ps(_mm_mul_ps(a, bRe),
                      _mm_mul_ps(_mm_mul_ps(aSwapped, bIm), _mm_setr_ps(-1.0f, 1.0f, -1.0f, 1.0f)));
}

inline __m128 timesI(__m128 a) noexcept
{
    return _mm_mul_ps(_mm_shuffle_ps(a, a, _MM_SHUFFLE(2, 3, 0, 1)),
                      _mm_setr_ps(-1.0f, 1.0f, -1.0f, 1.0f));
}
} // namespace

int StagedFftPasses::numStagesForSize(int n) noexcept
{
    return (int)passRadixes(log2OfPowerOfTwo(n / 2)).size();
}

void StagedFftPasses::init(int n)
{
    size = n;
    numComplex = n / 2;
    const int bits = log2OfPowerOfTwo(numComplex);

    // Each pass's twiddles W^(p k), W = e^(2 pi i / (radix x span)), p = 1 .. radix - 1,
    // k < span, in runs of span values per p.
    passes.clear();
    int span = 1, twiddleCount = 0;
    for (const int radix : passRadixes(bits))
    {
        passes.push_back({radix, span, twiddleCount});
        twiddleCount += (radix - 1) * span;
        span *= radix;
    }

    twiddles.allocate(2 * (size_t)twiddleCount);
    for (const auto& pass : passes)
        for (int p = 1; p < pass.radix; ++p)
            for (int k = 0; k < pass.span; ++k)
                setUnitCircle(twiddles.data() + 2 * (pass.twiddleOffset + (p - 1) * pass.span + k),
                              p * k, (double)(pass.radix * pass.span));

    swapPairs.clear();
    for (int i = 0; i < numComplex; ++i)
    {
        int reversed = 0;
        for (int b = 0; b < bits; ++b)
            reversed |= ((i >> b) & 1) << (bits - 1 - b);
        if (i < reversed)
        {
            swapPairs.push_back(i);
            swapPairs.push_back(reversed);
        }
    }

    splitFactors.allocate(2 * (size_t)(numComplex / 2 + 1));
    for (int k = 0; k <= numComplex / 2; ++k)
        setUnitCircle(splitFactors.data() + 2 * k, k, (double)n);
}

int StagedFftPasses::forwardStage(float* data, int stage) const noexcept
{
    if (stage == 0)
        bitReverse(data);

    runPass(data, passes[(size_t)stage]);

    if (stage < getNumStages() - 1)
        return 0;

    splitSpectrum(data);
    return 1;
}

int StagedFftPasses::inverseStage(float* data, int stage) const noexcept
{
    if (stage == 0)
    {
        unsplitConjugated(data);
        bitReverse(data);
    }

    runPass(data, passes[(size_t)stage]);

    if (stage < getNumStages() - 1)
        return 0;

    conjugate(data, numComplex);
    return 1;
}

void StagedFftPasses::bitReverse(float* data) const noexcept
{
    for (size_t p = 0; p < swapPairs.size(); p += 2)
    {
        float* a = data + 2 * swapPairs[p];
        float* b = data + 2 * swapPairs[p + 1];
        std::swap(a[0], b[0]);
        std::swap(a[1], b[1]);
    }
}

// Decimation in time over bit-reversed input with a positive exponent. In a group of a radix-4
// pass the four sub-transforms hold the values of residue 0, 2, 1 and 3 (mod 4), in that
// order. Spans from 2 on run two butterflies per vector; the first pass has no twiddles.
void StagedFftPasses::runPass(float* data, const Pass& pass) const noexcept
{
    const int q = pass.span;
    const float* w1 = twiddles.data() + 2 * pass.twiddleOffset;
    const float* w2 = w1 + 2 * q;
    const float* w3 = w2 + 2 * q;

    if (q == 1)
    {
        for (int g = 0; g < numComplex; g += pass.radix)
        {
            float* p0 = data + 2 * g;
            if (pass.radix == 2)
            {
                const Complex t0 = load(p0), t1 = load(p0 + 2);
                store(p0, t0 + t1);
                store(p0 + 2, t0 - t1);
                continue;
            }
            const Complex t0 = load(p0), t1 = load(p0 + 4), t2 = load(p0 + 2), t3 = load(p0 + 6);
            const Complex sum02 = t0 + t2, diff02 = t0 - t2;
            const Complex sum13 = t1 + t3, diff13 = timesI(t1 - t3);
            store(p0, sum02 + sum13);
            store(p0 + 2, diff02 + diff13);
            store(p0 + 4, sum02 - sum13);
            store(p0 + 6, diff02 - diff13);
        }
        return;
    }

    if (pass.radix == 2)
    {
        for (int g = 0; g < numComplex; g += 2 * q)
            for (int k = 0; k < q; k += 2)
            {
                float* p0 = data + 2 * (g + k);
                float* p1 = p0 + 2 * q;
                const auto t0 = _mm_loadu_ps(p0);
                const auto t1 = multiplyComplex(_mm_loadu_ps(p1), _mm_loadu_ps(w1 + 2 * k));
                _mm_storeu_ps(p0, _mm_add_ps(t0, t1));
                _mm_storeu_ps(p1, _mm_sub_ps(t0, t1));
            }
        return;
    }

    for (int g = 0; g < numComplex; g += 4 * q)
        for (int k = 0; k < q; k += 2)
        {
            float* p0 = data + 2 * (g + k);
            float* p1 = p0 + 2 * q;
            float* p2 = p1 + 2 * q;
            float* p3 = p2 + 2 * q;
            const auto t0 = _mm_loadu_ps(p0);
            const auto t1 = multiplyComplex(_mm_loadu_ps(p2), _mm_loadu_ps(w1 + 2 * k));
            const auto t2 = multiplyComplex(_mm_loadu_ps(p1), _mm_loadu_ps(w2 + 2 * k));
            const auto t3 = multiplyComplex(_mm_loadu_ps(p3), _mm_loadu_ps(w3 + 2 * k));
            const auto sum02 = _mm_add_ps(t0, t2), diff02 = _mm_sub_ps(t0, t2);
            const auto sum13 = _mm_add_ps(t1, t3), diff13 = timesI(_mm_sub_ps(t1, t3));
            _mm_storeu_ps(p0, _mm_add_ps(sum02, sum13));
            _mm_storeu_ps(p1, _mm_add_ps(diff02, diff13));
            _mm_storeu_ps(p2, _mm_sub_ps(sum02, sum13));
            _mm_storeu_ps(p3, _mm_sub_ps(diff02, diff13));
        }
}

// With Z the transform of the n/2 complex values and w = e^(2 pi i k / n):
// F[k] = E + w O and F[n/2 - k] = conj(E - w O), E = (Z[k] + conj Z[n/2 - k]) / 2,
// O = (Z[k] - conj Z[n/2 - k]) / 2i.
void StagedFftPasses::splitSpectrum(float* data) const noexcept
{
    const float dc = data[0] + data[1];
    const float nyquist = data[0] - data[1];
    data[0] = dc;
    data[1] = nyquist;

    for (int k = 1; k < numComplex / 2; ++k)
    {
        float* pk = data + 2 * k;
        float* pm = data + 2 * (numComplex - k);
        const Complex z = load(pk), zm = conj(load(pm));
        const Complex even = times(z + zm, 0.5f);
        const Complex odd = times(timesI(zm - z), 0.5f);
        const Complex rotated = load(splitFactors.data() + 2 * k) * odd;
        store(pk, even + rotated);
        store(pm, conj(even - rotated));
    }
}

// The inverse of splitSpectrum(), stored conjugated so that the forward passes compute the
// inverse transform: Z[k] = E + i O with E = (F[k] + conj F[n/2 - k]) / 2 and
// O = (F[k] - conj F[n/2 - k]) conj(w) / 2; Z[n/2 - k] = conj E + i conj O.
void StagedFftPasses::unsplitConjugated(float* data) const noexcept
{
    const float even0 = 0.5f * (data[0] + data[1]);
    const float odd0 = 0.5f * (data[0] - data[1]);
    data[0] = even0;
    data[1] = -odd0;

    for (int k = 1; k < numComplex / 2; ++k)
    {
        float* pk = data + 2 * k;
        float* pm = data + 2 * (numComplex - k);
        const Complex f = load(pk), fm = conj(load(pm));
        const Complex even = times(f + fm, 0.5f);
        const Complex odd = times(f - fm, 0.5f) * conj(load(splitFactors.data() + 2 * k));
        store(pk, conj(even + timesI(odd)));
        store(pm, conj(conj(even) + timesI(conj(odd))));
    }

    data[numComplex + 1] = -data[numComplex + 1]; // bin n/4, its own mirror
}

void StagedFftPasses::conjugate(float* data, int count) noexcept
{
    for (int k = 0; k < count; ++k)
        data[2 * k + 1] = -data[2 * k + 1];
}
