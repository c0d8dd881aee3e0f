#pragma once

#include "dsp/core/AlignedFloatArray.h"

/** The pass between the spectrum Z of a real signal of n samples read as n/2 complex values
    z[j] = x[2j] + i x[2j + 1] and its packed real spectrum (RealFft's layout), both ways.

    Z = E + i O, E and O the spectra of the even and odd samples: E = (Z[k] + conj Z[n/2 - k]) / 2,
    O = (Z[k] - conj Z[n/2 - k]) / 2i, and X[k] = E + w^k O (w = e^(-2 pi i / n)) for k < n/2.
    Every bin is computed on its own, two per SSE vector or four per AVX2 vector, with the same
    operations, so both give the same bits.

    Threading: init() allocates (message thread); split() and unsplit() are real-time safe.
*/
class SpectrumSplit
{
public:
    /** Sizes the tables for n real samples (a power of two, at least 4). Throws std::bad_alloc
        when memory runs out. */
    void init(int n);

    /** Z (n + 2 floats, n/2 complex bins; the last two floats are overwritten) to the packed
        spectrum in out (n floats). */
    void split(float* z, float* out) const noexcept;

    /** The packed spectrum in packed (n floats) to Z in z (n floats, 16-byte aligned), scaled
        by 2/n so that the unscaled complex inverse of Z gives the samples. */
    void unsplit(const float* packed, float* z) const noexcept;

private:
    int size = 0;
    bool avx2 = false;
    // Per bin k < n/2 two rows of n floats for vector multiplies: the forward pass's factor
    // -i w^k / 2 and the inverse's i conj(w^k) / n.
    AlignedFloatArray forwardFactors, inverseFactors;
};
