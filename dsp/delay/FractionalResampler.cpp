/*
 * Produces output samples by walking a fractional position through an input buffer, where g is the
 * fraction and j the index of the first of four neighbouring input points. The public calls choose
 * a kernel from the step and pass it to the dispatching run(), which enters the loop instantiated
 * for that kernel. The phase, and the history where it is used, carry the stream from one block to
 * the next, so blocks have to be processed in order.
 */
#include "dsp/delay/FractionalResampler.h"

#include "dsp/interpolators/CatmullRom.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace
{
constexpr int historySize = 4;

/** Moves whole samples from g to j: the same as subtracting 1 while g >= 1, in bounded time. */
inline void carryWhole(float& g, int& j) noexcept
{
    if (g >= 1.0f)
    {
        // A g of 3.25 leaves 0.25 and moves j on by 3.
        const float whole = std::floor(g);
        g -= whole;
        j += (int)whole;
    }
}
} // namespace

template <FractionalResampler::Kernel kernel, bool silent>
void FractionalResampler::run(float* out, const float* in, int count) noexcept
{
    float g = phase;
    int j = 0;

    if constexpr (kernel == Kernel::linear)
    {
        // At a step of exactly 1 the phase stays as it is and each output moves on by one
        // input: plain interpolation at a fixed fraction, without the per-sample carry.
        if (step == 1.0f && !std::signbit(g) && g < 1.0f)
        {
            if constexpr (!silent)
                for (int i = 0; i < count; ++i)
                    out[i] = in[i + 1] + (in[i + 2] - in[i + 1]) * g;
            // The phase needs no write-back, since adding step - 1 = 0 would leave g as it is.
            return;
        }
    }

    for (int i = 0; i < count; ++i)
    {
        if constexpr (kernel == Kernel::cubic)
        {
            if constexpr (!silent)
                out[i] = catmullRom(in[j], in[j + 1], in[j + 2], in[j + 3], g);
            g += step;
            carryWhole(g, j);
        }
        else if constexpr (kernel == Kernel::smoothWide)
        {
            if constexpr (!silent)
                out[i] = (0.24649934f - 0.24649934f * g) * in[j] +
                         (0.507f - 0.26050067f * g) * in[j + 1] +
                         (0.24649934f + 0.26050067f * g) * in[j + 2] + 0.24649934f * g * in[j + 3];
            j += 2;
            g += step - 2.0f;
            carryWhole(g, j);
        }
        else
        {
            if constexpr (silent)
            {
            }
            else if constexpr (kernel == Kernel::linear)
            {
                out[i] = in[j + 1] + (in[j + 2] - in[j + 1]) * g;
            }
            else
            {
                // The weights fade between two three-point smoothers (0.2037347, 0.5926,
                // 0.2037347), centred on in[j + 1] at g = 0 and on in[j + 2] at g = 1.
                out[i] = (0.2037347f - 0.2037347f * g) * in[j] +
                         (0.5926f - 0.3888653f * g) * in[j + 1] +
                         (0.2037347f + 0.3888653f * g) * in[j + 2] + 0.2037347f * g * in[j + 3];
            }

            // One subtraction is enough because the step is at least 1 and below 2 here, so g
            // stays below 2. With g = 0.75 and step 1.5, g reaches 1.25, then j moves by 2 and g
            // ends at 0.25.
            g += step - 1.0f;
            if (g >= 1.0f)
            {
                g -= 1.0f;
                j += 2;
            }
            else
            {
                j += 1;
            }
        }
    }

    phase = g;
}

template <bool silent>
void FractionalResampler::run(Kernel kernel, float* out, const float* in, int count) noexcept
{
    switch (kernel)
    {
        case Kernel::cubic:
            return run<Kernel::cubic, silent>(out, in, count);
        case Kernel::linear:
            return run<Kernel::linear, silent>(out, in, count);
        case Kernel::smooth:
            return run<Kernel::smooth, silent>(out, in, count);
        case Kernel::smoothWide:
            return run<Kernel::smoothWide, silent>(out, in, count);
    }
}

FractionalResampler::Kernel FractionalResampler::kernelWithHistory(float step) noexcept
{
    return step < 1.0f     ? Kernel::cubic
           : step <= 1.25f ? Kernel::linear
           : step < 2.0f   ? Kernel::smooth
                           : Kernel::smoothWide;
}

bool FractionalResampler::isHistorySilent() const noexcept
{
    return std::all_of(std::begin(history), std::end(history), [](float x) { return x == 0.0f; });
}

float FractionalResampler::skipSilenceWithHistory(int count) noexcept
{
    // Repeats the additions of the audible loop instead of multiplying, so that rounding yields
    // the same phase. The null pointers are not dereferenced, as the silent loops neither read nor
    // write samples.
    run<true>(kernelWithHistory(step), nullptr, nullptr, count);
    return phase;
}

float FractionalResampler::processWithHistory(float* out, float* in, int count) noexcept
{
    std::copy(std::begin(history), std::end(history), in);

    run(kernelWithHistory(step), out, in, count);

    // Relies on advance being set before the call and on in holding advance + 4 samples. With
    // advance 64 the new input is in[4..67], and in[64..67] is kept.
    std::copy(in + advance, in + advance + historySize, history);
    return phase;
}

void FractionalResampler::process(float* out, const float* in, int count) noexcept
{
    // Computed before run() overwrites phase. Four outputs at step 1.5 from phase 0.25 give
    // trunc(6.25) = 6, which is also where j ends.
    advance = (int)((float)count * step + phase);

    const Kernel kernel = step <= 1.25f  ? Kernel::cubic
                          : step <= 1.5f ? Kernel::linear
                          : step < 2.0f  ? Kernel::smooth
                                         : Kernel::smoothWide;
    run(kernel, out, in, count);
}
