/*
 * Multiplies input spectra by partition spectra and sums the products per bin, with an SSE and an
 * AVX2 version of the same loop. configure() picks one version as a function pointer, and
 * setPartition() fills the partition lines. Each period, advance() moves the ring position shared
 * by all blocks, and multiplyBlocks() then writes the new input into that position and sums over
 * the whole ring. Both versions use the same bin order inside a line, so partitions stored by the
 * SSE code suit either.
 */
#include "dsp/convolution/FrequencyDelayLine.h"

#include "dsp/core/CpuFeatures.h"

#include <immintrin.h>

namespace
{
constexpr int lineFloats = 2 * FrequencyDelayLine::binsPerBlock;

// The target attribute allows AVX2 and FMA intrinsics here without enabling them for the whole
// file, whose other code must run on processors lacking them.
#define AVX2_INLINE inline __attribute__((always_inline, target("avx2,fma")))

/** One packed block (16 floats) split into a line: real parts, then imaginary parts. */
void storeLine(float* line, const float* packed) noexcept
{
    // The packed floats are r0 i0 r1 i1 and so on. Taking the even elements of a0 and a2 gives r0
    // r1 r4 r5, and of a1 and a3 gives r2 r3 r6 r7; the odd elements give the imaginary parts in
    // the same order. The line must be 16-byte aligned, the packed input need not be.
    const auto a0 = _mm_loadu_ps(packed), a1 = _mm_loadu_ps(packed + 4);
    const auto a2 = _mm_loadu_ps(packed + 8), a3 = _mm_loadu_ps(packed + 12);
    _mm_store_ps(line, _mm_shuffle_ps(a0, a2, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_store_ps(line + 4, _mm_shuffle_ps(a1, a3, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_store_ps(line + 8, _mm_shuffle_ps(a0, a2, _MM_SHUFFLE(3, 1, 3, 1)));
    _mm_store_ps(line + 12, _mm_shuffle_ps(a1, a3, _MM_SHUFFLE(3, 1, 3, 1)));
}

/** Floats from a line of block to the same line of the block prefetchBlocks further on, or 0
    (the line itself) when that block lies beyond the end. */
inline size_t prefetchOffset(const FrequencyDelayLine::Lines& v, int block) noexcept
{
    // With 16 blocks, 3 partitions and prefetchBlocks 4, block 11 gives 4 * 3 * 16 = 192 floats,
    // while block 12 gives 0 because block 16 does not exist.
    return block + v.prefetchBlocks < v.numBlocks
               ? (size_t)v.prefetchBlocks * (size_t)v.numPartitions * lineFloats
               : 0;
}

/** Starts loading the line at p, as non-temporal when streamed. */
template <bool streamed> inline void prefetchLine(const float* p) noexcept
{
    if constexpr (streamed)
        _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_NTA);
    else
        _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
}

/** Starts loading the lines ahead floats after an input line and its partition's line. */
template <bool streamed>
inline void prefetchPair(const float* x, const float* h, size_t ahead) noexcept
{
    prefetchLine<streamed>(x + ahead);
    prefetchLine<streamed>(h + ahead);
}

/** The lines of the inputs from the newest to the oldest, each with its partition: two runs,
    as the newest input sits anywhere in its block's ring. */
template <typename Visit>
inline void forEachPair(const FrequencyDelayLine::Lines& v, Visit&& visit) noexcept
{
    int j = 0;
    for (int line = v.newest; line < v.numPartitions; ++line, ++j)
        visit(line, j);
    for (int line = 0; line < v.newest; ++line, ++j)
        visit(line, j);
}

// Four bins per vector, each block as two halves: bins 0, 1, 4, 5 and bins 2, 3, 6, 7.
template <bool streamed>
void multiplyBlocksSse(const FrequencyDelayLine::Lines& v, float* out, const float* in,
                       int firstBlock, int numBlocks) noexcept
{
    const size_t blockFloats = (size_t)v.numPartitions * lineFloats;
    for (int b = firstBlock; b < firstBlock + numBlocks; ++b)
    {
        const float* h = v.partitions + (size_t)b * blockFloats;
        float* x = v.inputs + (size_t)b * blockFloats;
        const size_t ahead = prefetchOffset(v, b);
        // The input must be stored before the loop, which reads this line for partition 0, and
        // before the output is written, since out may be in.
        storeLine(x + v.newest * lineFloats, in + b * lineFloats);

        // The four partial products are summed separately, as bin 0 needs the real and imaginary
        // products uncombined.
        __m128 rr[2], ii[2], ri[2], ir[2];
        for (int half = 0; half < 2; ++half)
            rr[half] = ii[half] = ri[half] = ir[half] = _mm_setzero_ps();

        forEachPair(v,
                    [&](int line, int j)
                    {
                        prefetchPair<streamed>(x + line * lineFloats, h + j * lineFloats, ahead);
                        for (int half = 0; half < 2; ++half)
                        {
                            const float* xs = x + line * lineFloats + 4 * half;
                            const float* hs = h + j * lineFloats + 4 * half;
                            const auto xr = _mm_load_ps(xs), xi = _mm_load_ps(xs + 8);
                            const auto hr = _mm_load_ps(hs), hi = _mm_load_ps(hs + 8);
                            rr[half] = _mm_add_ps(rr[half], _mm_mul_ps(xr, hr));
                            ii[half] = _mm_add_ps(ii[half], _mm_mul_ps(xi, hi));
                            ri[half] = _mm_add_ps(ri[half], _mm_mul_ps(xr, hi));
                            ir[half] = _mm_add_ps(ir[half], _mm_mul_ps(xi, hr));
                        }
                    });

        __m128 re[2], im[2];
        for (int half = 0; half < 2; ++half)
        {
            re[half] = _mm_sub_ps(rr[half], ii[half]);
            im[half] = _mm_add_ps(ri[half], ir[half]);
        }
        if (b == 0)
        {
            // Bin 0 holds two independent real values, so its products must not mix. An input of
            // (2, 3) and a partition of (5, 7) give (10, 21), where a complex product would give
            // (-11, 29).
            re[0] = _mm_move_ss(re[0], rr[0]); // DC
            im[0] = _mm_move_ss(im[0], ii[0]); // Nyquist
        }

        float* o = out + b * lineFloats;
        // Interleaving undoes the line order: the low halves give bins 0, 1 and 2, 3, the high
        // halves bins 4, 5 and 6, 7.
        _mm_storeu_ps(o, _mm_unpacklo_ps(re[0], im[0]));
        _mm_storeu_ps(o + 4, _mm_unpacklo_ps(re[1], im[1]));
        _mm_storeu_ps(o + 8, _mm_unpackhi_ps(re[0], im[0]));
        _mm_storeu_ps(o + 12, _mm_unpackhi_ps(re[1], im[1]));
    }
}

struct Sums
{
    __m256 rr, ii, ri, ir;
};

AVX2_INLINE void accumulate(Sums& s, const float* x, const float* h) noexcept
{
    // These are aligned loads, so both lines must start on a 32-byte boundary.
    const auto xr = _mm256_load_ps(x), xi = _mm256_load_ps(x + 8);
    const auto hr = _mm256_load_ps(h), hi = _mm256_load_ps(h + 8);
    s.rr = _mm256_fmadd_ps(xr, hr, s.rr);
    s.ii = _mm256_fmadd_ps(xi, hi, s.ii);
    s.ri = _mm256_fmadd_ps(xr, hi, s.ri);
    s.ir = _mm256_fmadd_ps(xi, hr, s.ir);
}

template <int count, bool streamed>
AVX2_INLINE void accumulateRun(Sums* sums, const float* x, const float* h, size_t blockFloats,
                               const size_t* ahead, int firstLine, int endLine,
                               int firstPartition) noexcept
{
    for (int line = firstLine, j = firstPartition; line < endLine; ++line, ++j)
        for (int c = 0; c < count; ++c)
        {
            const float* xLine = x + c * blockFloats + line * lineFloats;
            const float* hLine = h + c * blockFloats + j * lineFloats;
            prefetchPair<streamed>(xLine, hLine, ahead[c]);
            accumulate(sums[c], xLine, hLine);
        }
}

// Count blocks at a time, so that enough independent sums are in flight.
template <int count, bool streamed>
AVX2_INLINE void multiplyGroupAvx2(const FrequencyDelayLine::Lines& v, float* out, const float* in,
                                   int firstBlock) noexcept
{
    const size_t blockFloats = (size_t)v.numPartitions * lineFloats;
    const float* h = v.partitions + (size_t)firstBlock * blockFloats;
    float* x = v.inputs + (size_t)firstBlock * blockFloats;

    Sums sums[count];
    size_t ahead[count];
    for (int c = 0; c < count; ++c)
    {
        // Every block of the group has its newest line stored here, before any output is written,
        // which keeps in-place calls correct.
        ahead[c] = prefetchOffset(v, firstBlock + c);
        const float* packed = in + (firstBlock + c) * lineFloats;
        const auto a = _mm256_loadu_ps(packed), b = _mm256_loadu_ps(packed + 8);
        float* newest = x + c * blockFloats + v.newest * lineFloats;
        // The shuffle works within each 128-bit lane, giving r0 r1 r4 r5 and r2 r3 r6 r7, the same
        // order as storeLine().
        _mm256_store_ps(newest, _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0)));
        _mm256_store_ps(newest + 8, _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)));
        sums[c] = {_mm256_setzero_ps(), _mm256_setzero_ps(), _mm256_setzero_ps(),
                   _mm256_setzero_ps()};
    }

    // From the newest input to the oldest, in two runs as in forEachPair().
    accumulateRun<count, streamed>(sums, x, h, blockFloats, ahead, v.newest, v.numPartitions, 0);
    // The partition index continues where the first run stopped. When newest is 0 the first run
    // has covered the whole ring and this one is empty.
    accumulateRun<count, streamed>(sums, x, h, blockFloats, ahead, 0, v.newest,
                                   v.numPartitions - v.newest);

    for (int c = 0; c < count; ++c)
    {
        auto re = _mm256_sub_ps(sums[c].rr, sums[c].ii);
        auto im = _mm256_add_ps(sums[c].ri, sums[c].ir);
        if (firstBlock + c == 0)
        {
            re = _mm256_blend_ps(re, sums[c].rr, 1); // DC
            im = _mm256_blend_ps(im, sums[c].ii, 1); // Nyquist
        }
        float* o = out + (firstBlock + c) * lineFloats;
        // Unpacking also stays within lanes, so the low half yields bins 0 to 3 and the high half
        // bins 4 to 7, already in packed order.
        _mm256_storeu_ps(o, _mm256_unpacklo_ps(re, im));
        _mm256_storeu_ps(o + 8, _mm256_unpackhi_ps(re, im));
    }
}

// The upper halves are cleared before any SSE code runs again, which would otherwise slow down.
template <bool streamed>
__attribute__((target("avx2,fma"))) void multiplyBlocksAvx2(const FrequencyDelayLine::Lines& v,
                                                            float* out, const float* in,
                                                            int firstBlock, int numBlocks) noexcept
{
    const int end = firstBlock + numBlocks;
    int b = firstBlock;
    // Five blocks from block 3 on run as the pairs 3, 4 and 5, 6, then block 7 alone.
    for (; b + 2 <= end; b += 2)
        multiplyGroupAvx2<2, streamed>(v, out, in, b);
    if (b < end)
        multiplyGroupAvx2<1, streamed>(v, out, in, b);
    _mm256_zeroupper();
}

template <bool streamed> FrequencyDelayLine::BlocksFunction multiplyFor(bool avx2) noexcept
{
    return avx2 ? multiplyBlocksAvx2<streamed> : multiplyBlocksSse<streamed>;
}
} // namespace

bool FrequencyDelayLine::configure(int numBins, int newNumPartitions, Instructions instructions)
{
    // Zeroed first, so that a refused size or a throwing allocation leaves a line that reports no
    // blocks.
    numBlocks = numPartitions = 0;
    if (numBins <= 0 || numBins % binsPerBlock != 0 || newNumPartitions <= 0)
        return false;

    const size_t floats = (size_t)numBins * 2 * (size_t)newNumPartitions;
    partitions.allocate(floats);
    inputs.allocate(floats);

    numBlocks = numBins / binsPerBlock;
    numPartitions = newNumPartitions;
    newest = 0;
    const bool avx2 = instructions == Instructions::fastest && cpufeatures::hasAvx2AndFma();
    // The size counts both arrays. 2048 bins with 128 partitions take 2 MiB each, 4 MiB together,
    // which just reaches streamedBytes; 64 partitions stay below it.
    multiply = 2 * floats * sizeof(float) >= streamedBytes ? multiplyFor<true>(avx2)
                                                           : multiplyFor<false>(avx2);
    return true;
}

void FrequencyDelayLine::setPartition(int partition, const float* packedSpectrum) noexcept
{
    for (int b = 0; b < numBlocks; ++b)
        storeLine(partitions.data() +
                      ((size_t)b * (size_t)numPartitions + (size_t)partition) * lineFloats,
                  packedSpectrum + b * lineFloats);
}

void FrequencyDelayLine::advance() noexcept
{
    // Stepping backwards makes the following lines progressively older, and the line stepped onto
    // held the oldest input. With 4 partitions, newest goes 0, 3, 2, 1. A block's line keeps that
    // old data until multiplyBlocks() runs for it, so each block has to run once per period.
    newest = newest == 0 ? numPartitions - 1 : newest - 1;
}

// Needs a successful configure(), which sets the function pointer. The block range must lie within
// the configured blocks, as it is not checked here.
void FrequencyDelayLine::multiplyBlocks(float* out, const float* in, int firstBlock,
                                        int numBlocksToRun) noexcept
{
    // The next call's blocks follow: the loop starts loading them line by line as it goes, so
    // that they are near when that call comes after the rest of the block's work.
    multiply({partitions.data(), inputs.data(), numPartitions, newest, numBlocks, numBlocksToRun},
             out, in, firstBlock, numBlocksToRun);
}

void FrequencyDelayLine::clearHistory() noexcept
{
    // The partitions stay loaded. With all inputs zero, any ring position would serve equally.
    inputs.clear();
    newest = 0;
}
