// Filter designs that equalisers may run once per 32-sample block while a control glides:
// designs per second, against the plain bilinear design as the baseline.
#include "dsp/design/SectionSplit.h"
#include "dsp/filters/BiquadSection.h"

#include <benchmark/benchmark.h>

namespace
{
// The baseline: the correctedPeakDesign loop uses the same gain, width and frequency glide, so the
// difference in rate is the price of the correction.
void plainPeakDesign(benchmark::State& state)
{
    BiquadSection section;
    float f = 1000.0f;

    for (auto _ : state)
    {
        section.setPeak(6.0f, f, 1.0f);
        // Rises by 0.1 % a round and returns to 1000 after some 2,700 designs. The changing input
        // also keeps the compiler from computing the design once and reusing it.
        f = f < 15000.0f ? f * 1.001f : 1000.0f;
        benchmark::DoNotOptimize(section);
    }

    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(plainPeakDesign);

void correctedPeakDesign(benchmark::State& state)
{
    BiquadSection section;
    float f = 1000.0f;

    for (auto _ : state)
    {
        // The sample rate is an argument here, while setPeak takes none.
        section.setPeakCorrected(48000.0f, 6.0f, f, 1.0f);
        f = f < 15000.0f ? f * 1.001f : 1000.0f;
        benchmark::DoNotOptimize(section);
    }

    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(correctedPeakDesign);

void correctedThirdOrderSplit(benchmark::State& state)
{
    BiquadSection biquad;
    FirstOrderSection firstOrder;
    // Both sections need their rate before the first split, which is given no rate of its own.
    biquad.sampleRate = firstOrder.sampleRate = 48000.0f;
    Polynomial numerator, denominator;
    numerator.coefficient[0] = 6900.0f;
    // Four coefficients make a third-order denominator, enough for one biquad and one first-order
    // section.
    denominator.count = 4;
    float c = 3.3e-9f;

    for (auto _ : state)
    {
        // The denominator is rebuilt each round because three of its coefficients depend on c; the
        // numerator stays fixed.
        denominator.coefficient[0] = 6900.0f;
        denominator.coefficient[1] = 1.836e7f * c + 0.05f;
        denominator.coefficient[2] = 6900.0f * c * 0.05f;
        denominator.coefficient[3] = 9.18e6f * c * c * 0.05f;
        splitAnalogToSections(biquad, firstOrder, numerator, denominator, true);
        // Sweeps c from 3.3e-9 to 6.8e-9 in about 720 steps, then starts again, so each split gets
        // new coefficients.
        c = c < 6.8e-9f ? c * 1.001f : 3.3e-9f;
        benchmark::DoNotOptimize(biquad);
        benchmark::DoNotOptimize(firstOrder);
    }

    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(correctedThirdOrderSplit);
} // namespace
