// The real FFT against FFTW called directly with the same plans: transforms (a forward and an
// inverse) per second for sizes 64 to 8192. The difference is the packing into the library's
// spectrum layout and the inverse's scaling.
#include "dsp/core/AlignedFloatArray.h"
#include "dsp/fft/RealFft.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <random>

namespace
{
// The fixed seed gives the same values on each call for a given size, so runs can be repeated and
// two arrays compared from an equal start.
AlignedFloatArray noise(int n)
{
    AlignedFloatArray x((size_t)n);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = uniform(random);
    return x;
}

// Both transforms work in place on one array, and the inverse scales its result, so each round
// starts from nearly the same signal.
void realFftRoundTrip(benchmark::State& state)
{
    const auto n = (int)state.range(0);
    RealFft fft;
    // The setup for the size is done before the loop and is not timed.
    fft.init(n);
    auto data = noise(n);

    for (auto _ : state)
    {
        fft.forward(data.data());
        fft.inverse(data.data());
        benchmark::ClobberMemory();
    }
    // Counts two items per round, the forward and the inverse.
    state.SetItemsProcessed(state.iterations() * 2);
}

void fftwDirectRoundTrip(benchmark::State& state)
{
    const auto n = (int)state.range(0);
    auto data = noise(n);
    // A real transform of n values gives n / 2 + 1 complex bins, two floats each: 33 bins or 66
    // floats for n = 64.
    AlignedFloatArray bins((size_t)n + 2);
    auto* complexBins = reinterpret_cast<fftwf_complex*>(bins.data());
    // FFTW_ESTIMATE plans without running trial transforms, so the noise already in the array
    // survives; a measuring plan would overwrite it.
    auto forward = fftwf_plan_dft_r2c_1d(n, data.data(), complexBins, FFTW_ESTIMATE);
    // FFTW's complex-to-real transform may destroy its input. That does no harm here, as the
    // forward transform refills the bins each round.
    auto inverse = fftwf_plan_dft_c2r_1d(n, complexBins, data.data(), FFTW_ESTIMATE);

    for (auto _ : state)
    {
        fftwf_execute(forward);
        fftwf_execute(inverse);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 2);

    // Plans are plain handles that nothing else frees, and they must outlive the last execute.
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
}

/** Both round trips in alternation, so that a loaded machine slows them alike: "ratio" is the
    library's time over FFTW's. */
void realFftOverFftw(benchmark::State& state)
{
    const auto n = (int)state.range(0);
    RealFft fft;
    fft.init(n);
    auto ours = noise(n);
    auto theirs = noise(n);
    AlignedFloatArray bins((size_t)n + 2);
    auto* complexBins = reinterpret_cast<fftwf_complex*>(bins.data());
    auto forward = fftwf_plan_dft_r2c_1d(n, theirs.data(), complexBins, FFTW_ESTIMATE);
    auto inverse = fftwf_plan_dft_c2r_1d(n, complexBins, theirs.data(), FFTW_ESTIMATE);

    using Clock = std::chrono::steady_clock;
    // Each side runs 32 round trips between clock readings, so that reading the clock weighs
    // little even at size 64.
    constexpr int repeats = 32;
    Clock::duration oursTotal{}, theirsTotal{};
    for (auto _ : state)
    {
        const auto start = Clock::now();
        for (int i = 0; i < repeats; ++i)
        {
            fft.forward(ours.data());
            fft.inverse(ours.data());
        }
        // One reading ends the library's share and starts FFTW's, so no time falls between them.
        const auto middle = Clock::now();
        for (int i = 0; i < repeats; ++i)
        {
            fftwf_execute(forward);
            fftwf_execute(inverse);
        }
        theirsTotal += Clock::now() - middle;
        oursTotal += middle - start;
        benchmark::ClobberMemory();
    }
    // A ratio of sums over all rounds: 1.2 means the library took 20 % longer. Both sides did
    // equally many transforms, so the counts cancel. The benchmark's own time column covers both
    // sides together.
    state.counters["ratio"] = (double)oursTotal.count() / (double)theirsTotal.count();

    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
}

void stagedForward(benchmark::State& state)
{
    const auto n = (int)state.range(0);
    RealFft fft;
    fft.init(n);
    auto data = noise(n);

    for (auto _ : state)
    {
        // Running the stages from 0 up to the last makes one whole forward transform, which is why
        // a round counts as one item.
        for (int stage = 0; stage < fft.getNumStages(); ++stage)
            fft.stagedTransform(1, data.data(), stage);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

// Doubles from 64 to 8192, eight sizes; the three round-trip benchmarks use the same ones so that
// their rows match.
BENCHMARK(realFftRoundTrip)->RangeMultiplier(2)->Range(64, 8192);
BENCHMARK(fftwDirectRoundTrip)->RangeMultiplier(2)->Range(64, 8192);
BENCHMARK(realFftOverFftw)->RangeMultiplier(2)->Range(64, 8192);
// Steps by four: 4096, 16384 and 65536.
BENCHMARK(stagedForward)->RangeMultiplier(4)->Range(4096, 65536);
} // namespace
