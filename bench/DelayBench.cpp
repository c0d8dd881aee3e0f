#include "bench/ModelBench.h"
#include "dsp/models/delays/SixTapDelay.h"

// The six-tap delay with all twelve taps on, regeneration from the whole tap mix and the sweep
// and wander running: every tap read glides and every stage works.
namespace
{
void BM_SixTapDelay(benchmark::State& state)
{
    using P = SixTapDelay::Param;
    runModelThroughFacade(
        state, SixTapDelay::type,
        [](TPublicEffect& effect)
        {
            for (int c = 0; c < 2; ++c)
                for (int tap = 0; tap < 6; ++tap)
                    effect.setParameter(SixTapDelay::onOffRow(c, tap), false, 1.0f);
            for (const auto& [index, value] :
                 std::initializer_list<std::pair<int, float>>{{P::regenerationOn, 1.0f},
                                                              {P::regenLevel, 60.0f},
                                                              {P::stereoMode, 2.0f},
                                                              {P::age, 70.0f},
                                                              {P::delaySweep, 2.0f},
                                                              {P::delayMod, 40.0f}})
                effect.setParameter(index, false, value);
        });
}
} // namespace

BENCHMARK(BM_SixTapDelay)->Unit(benchmark::kMillisecond);
