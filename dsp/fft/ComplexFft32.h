#pragma once

/** A 32-point complex DFT on interleaved values (re, im), in AVX2 (without FMA,
    whose unrounded products leave residues where terms should cancel): four-point
    transforms, twiddles, a transpose and eight-point transforms, all in registers. About four
    times faster than the plan FFTW estimates for this size.

    Threading: the constructor fills the twiddle tables; run() is real-time safe and const, so
    one object serves any number of threads.
*/
class ComplexFft32
{
public:
    static constexpr int numPoints = 32;

    ComplexFft32() noexcept;

    /** True when the processor has what run() needs. */
    static bool isAvailable() noexcept;

    /** out[k] = sum over j of in[j] e^(-+2 pi i jk / 32), unscaled: direction 1 forward (-),
        -1 inverse (+). 64 floats each, any alignment; out may be in. Only when isAvailable(). */
    void run(const float* in, float* out, int direction) const noexcept;

private:
    // Per direction, the factors w^(j1 k2) of the four-point results k2 = 1..3 of the lanes
    // j1 = 0..3 and 4..7: the real parts twice, then (-im, im) of each lane.
    alignas(32) float twiddles[2][3][2][2][8];
};
