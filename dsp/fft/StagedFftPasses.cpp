#include "dsp/fft/StagedFftPasses.h"

#include "dsp/fft/FftwPlanner.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>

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

/** One complex value; its mirror is the value at the mirrored index. */
struct Complex
{
    float re, im;

    static Complex load(const float* p) noexcept { return {p[0], p[1]}; }
    static Complex loadMirror(const float* p) noexcept { return load(p); }

    void store(float* p) const noexcept
    {
        p[0] = re;
        p[1] = im;
    }
    void storeMirror(float* p) const noexcept { store(p); }
};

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

/** Two complex values k, k + 1 in one vector (re0, im0, re1, im1); their mirrors are the
    values at m, m - 1, so a mirrored load or store reverses the pair. The operations round as
    Complex's do. */
struct ComplexPair
{
    __m128 v;

    static ComplexPair load(const float* p) noexcept { return {_mm_loadu_ps(p)}; }
    static ComplexPair loadMirror(const float* p) noexcept
    {
        return {reversed(_mm_loadu_ps(p - 2))};
    }

    void store(float* p) const noexcept { _mm_storeu_ps(p, v); }
    void storeMirror(float* p) const noexcept { _mm_storeu_ps(p - 2, reversed(v)); }

    static __m128 reversed(__m128 x) noexcept
    {
        return _mm_shuffle_ps(x, x, _MM_SHUFFLE(1, 0, 3, 2));
    }
};

inline ComplexPair operator+(ComplexPair a, ComplexPair b) noexcept
{
    return {_mm_add_ps(a.v, b.v)};
}

inline ComplexPair operator-(ComplexPair a, ComplexPair b) noexcept
{
    return {_mm_sub_ps(a.v, b.v)};
}

inline ComplexPair operator*(ComplexPair a, ComplexPair b) noexcept
{
    const auto bRe = _mm_shuffle_ps(b.v, b.v, _MM_SHUFFLE(2, 2, 0, 0));
    const auto bIm = _mm_shuffle_ps(b.v, b.v, _MM_SHUFFLE(3, 3, 1, 1));
    const auto aSwapped = _mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(2, 3, 0, 1));
    return {_mm_add_ps(_mm_mul_ps(a.v, bRe), _mm_mul_ps(_mm_mul_ps(aSwapped, bIm),
                                                        _mm_setr_ps(-1.0f, 1.0f, -1.0f, 1.0f)))};
}

inline ComplexPair times(ComplexPair a, float s) noexcept
{
    return {_mm_mul_ps(a.v, _mm_set1_ps(s))};
}

inline ComplexPair timesI(ComplexPair a) noexcept
{
    return {_mm_mul_ps(_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE(2, 3, 0, 1)),
                       _mm_setr_ps(-1.0f, 1.0f, -1.0f, 1.0f))};
}

inline ComplexPair conj(ComplexPair a) noexcept
{
    return {_mm_mul_ps(a.v, _mm_setr_ps(1.0f, -1.0f, 1.0f, -1.0f))};
}

/** Runs step (k) for k = 1 .. numComplex / 2 - 1: on pairs, then on the last one alone. */
template <typename Step> void forEachMirroredBin(int numComplex, Step&& step) noexcept
{
    int k = 1;
    for (; k + 1 < numComplex / 2; k += 2)
        step(ComplexPair{}, k);
    for (; k < numComplex / 2; ++k)
        step(Complex{}, k);
}

/** e^(2 pi i j / period) at table[0], table[1]. */
void setUnitCircle(float* table, long j, double period) noexcept
{
    const double angle = 2.0 * M_PI * (double)j / period;
    table[0] = (float)std::cos(angle);
    table[1] = (float)std::sin(angle);
}

/** data[i] x= factors[i] for count complex values (any alignment). */
void multiplyComplex(float* data, const float* factors, int count) noexcept
{
    int i = 0;
    for (; i + 2 <= count; i += 2)
        (ComplexPair::load(data + 2 * i) * ComplexPair::load(factors + 2 * i)).store(data + 2 * i);
    for (; i < count; ++i)
        (Complex::load(data + 2 * i) * Complex::load(factors + 2 * i)).store(data + 2 * i);
}

/** Where chunk index of count chunks of total items starts: on a multiple of four items when
    every chunk can have that many, so that the plans keep their vector alignment. */
int chunkStart(int index, int count, int total) noexcept
{
    if (index == count)
        return total;
    const int start = (int)((long)total * index / count);
    return total >= 4 * count ? start & ~3 : start;
}

fftwf_complex* asComplex(float* floats) noexcept
{
    return reinterpret_cast<fftwf_complex*>(floats);
}
} // namespace

// One stage up to 4 complex values, then one more per two bits.
int StagedFftPasses::numStagesForSize(int n) noexcept
{
    const int bits = log2OfPowerOfTwo(n / 2);
    return bits <= 2 ? 1 : 1 + (bits - 1) / 2;
}

StagedFftPasses::~StagedFftPasses()
{
    destroyPlans();
}

void StagedFftPasses::destroyPlans() noexcept
{
    const std::lock_guard<std::mutex> guard(fftwPlannerLock());
    for (auto& stage : stages)
        for (void* plan : {stage.columnPlan, stage.rowPlan})
            if (plan != nullptr)
                fftwf_destroy_plan(static_cast<fftwf_plan>(plan));
    stages.clear();
}

bool StagedFftPasses::init(int n)
{
    destroyPlans();

    numComplex = n / 2;
    numColumns = 1 << (log2OfPowerOfTwo(numComplex) / 2);
    numRows = numComplex / numColumns;
    rowStride = numColumns >= rowPadding ? numColumns + rowPadding : numColumns;

    columns.allocate(2 * (size_t)numRows * (size_t)rowStride);
    rows.allocate((size_t)n);

    twiddles.allocate((size_t)n);
    for (int r = 0; r < numRows; ++r)
        for (int c = 0; c < numColumns; ++c)
            setUnitCircle(twiddles.data() + 2 * (r * numColumns + c), (long)r * c,
                          (double)numComplex);

    splitFactors.allocate(2 * (size_t)(numComplex / 2 + 1));
    for (int k = 0; k <= numComplex / 2; ++k)
        setUnitCircle(splitFactors.data() + 2 * k, k, (double)n);

    const int numStages = numStagesForSize(n);
    const int columnStages = std::max(1, numStages / 2);
    const int rowStages = std::max(1, numStages - numStages / 2);
    stages.assign((size_t)numStages, Stage{});

    const std::lock_guard<std::mutex> guard(fftwPlannerLock());
    bool planned = true;
    for (int s = 0; s < columnStages; ++s)
    {
        const int first = chunkStart(s, columnStages, numColumns);
        const int count = chunkStart(s + 1, columnStages, numColumns) - first;
        auto* start = asComplex(columns.data() + 2 * first);
        stages[(size_t)s].columnPlan =
            fftwf_plan_many_dft(1, &numRows, count, start, nullptr, rowStride, 1, start, nullptr,
                                rowStride, 1, FFTW_BACKWARD, FFTW_ESTIMATE);
        planned = planned && stages[(size_t)s].columnPlan != nullptr;
    }
    for (int s = 0; s < rowStages; ++s)
    {
        auto& stage = stages[(size_t)(numStages - rowStages + s)];
        stage.firstRow = chunkStart(s, rowStages, numRows);
        stage.numRows = chunkStart(s + 1, rowStages, numRows) - stage.firstRow;
        stage.rowPlan =
            fftwf_plan_many_dft(1, &numColumns, stage.numRows,
                                asComplex(columns.data() + 2 * stage.firstRow * rowStride), nullptr,
                                1, rowStride, asComplex(rows.data() + 2 * stage.firstRow), nullptr,
                                numRows, 1, FFTW_BACKWARD, FFTW_ESTIMATE);
        planned = planned && stage.rowPlan != nullptr;
    }
    return planned;
}

int StagedFftPasses::forwardStage(float* data, int stage) noexcept
{
    if (stage == 0)
        fillColumns(data);

    runStage(stages[(size_t)stage]);

    if (stage < getNumStages() - 1)
        return 0;

    splitSpectrum(data);
    return 1;
}

int StagedFftPasses::inverseStage(float* data, int stage) noexcept
{
    if (stage == 0)
        unsplitConjugated(data);

    runStage(stages[(size_t)stage]);

    if (stage < getNumStages() - 1)
        return 0;

    for (int k = 0; k < numComplex; ++k)
        conj(Complex::load(rows.data() + 2 * k)).store(data + 2 * k);
    return 1;
}

void StagedFftPasses::runStage(const Stage& work) noexcept
{
    if (work.columnPlan != nullptr)
        fftwf_execute(static_cast<fftwf_plan>(work.columnPlan));

    if (work.rowPlan != nullptr)
    {
        for (int r = work.firstRow; r < work.firstRow + work.numRows; ++r)
            multiplyComplex(columns.data() + 2 * (size_t)r * (size_t)rowStride,
                            twiddles.data() + 2 * (size_t)r * (size_t)numColumns, numColumns);
        fftwf_execute(static_cast<fftwf_plan>(work.rowPlan));
    }
}

// With Z the transform of the n/2 complex values (in rows) and w = e^(2 pi i k / n):
// F[k] = E + w O and F[n/2 - k] = conj(E - w O), E = (Z[k] + conj Z[n/2 - k]) / 2,
// O = (Z[k] - conj Z[n/2 - k]) / 2i. Bin n/4 is its own mirror: F = Z.
void StagedFftPasses::splitSpectrum(float* data) const noexcept
{
    const float* z = rows.data();
    const float* w = splitFactors.data();
    data[0] = z[0] + z[1];
    data[1] = z[0] - z[1];

    forEachMirroredBin(numComplex,
                       [&](auto kind, int k)
                       {
                           using T = decltype(kind);
                           const int m = numComplex - k;
                           const T zk = T::load(z + 2 * k), zm = conj(T::loadMirror(z + 2 * m));
                           const T even = times(zk + zm, 0.5f);
                           const T odd = times(timesI(zm - zk), 0.5f);
                           const T rotated = T::load(w + 2 * k) * odd;
                           (even + rotated).store(data + 2 * k);
                           conj(even - rotated).storeMirror(data + 2 * m);
                       });

    if (numComplex > 1)
        Complex::load(z + numComplex).store(data + numComplex);
}

void StagedFftPasses::fillColumns(const float* values) noexcept
{
    for (int r = 0; r < numRows; ++r)
        std::copy(values + 2 * r * numColumns, values + 2 * (r + 1) * numColumns,
                  columns.data() + 2 * (size_t)r * (size_t)rowStride);
}

// The inverse of splitSpectrum() into the columns (through rows), stored conjugated so that the
// forward transform computes the inverse: Z[k] = E + i O with E = (F[k] + conj F[n/2 - k]) / 2 and
// O = (F[k] - conj F[n/2 - k]) conj(w) / 2; Z[n/2 - k] = conj E + i conj O.
void StagedFftPasses::unsplitConjugated(const float* data) noexcept
{
    float* z = rows.data();
    const float* w = splitFactors.data();
    z[0] = 0.5f * (data[0] + data[1]);
    z[1] = -0.5f * (data[0] - data[1]);

    forEachMirroredBin(numComplex,
                       [&](auto kind, int k)
                       {
                           using T = decltype(kind);
                           const int m = numComplex - k;
                           const T f = T::load(data + 2 * k),
                                   fm = conj(T::loadMirror(data + 2 * m));
                           const T even = times(f + fm, 0.5f);
                           const T odd = times(f - fm, 0.5f) * conj(T::load(w + 2 * k));
                           conj(even + timesI(odd)).store(z + 2 * k);
                           conj(conj(even) + timesI(conj(odd))).storeMirror(z + 2 * m);
                       });

    if (numComplex > 1)
        conj(Complex::load(data + numComplex)).store(z + numComplex);

    fillColumns(z);
}
