/*
 * Feeds a newly created effect a fixed pseudo-random burst followed by silence and returns what
 * comes out. A setting's index selects both its text label and the parameter writes that put the
 * effect into that state. A render builds its input, prepares and resets the effect, applies the
 * setting and then runs block after block; generator and effect are local, so no render depends on
 * an earlier one.
 */
#pragma once

#include "dsp/core/EffectRegistry.h"
#include "dsp/core/TPublicEffect.h"
#include "dsp/models/echo/HeadSection.h"
#include "dsp/models/echo/MultiHeadDelay.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

/** Reference renders of the echo: four settings, each fed the same stereo noise burst and
    rendered for three seconds in 512-sample blocks. The renderer tool writes them from a fixed
    build of the echo and the tests compare the code under test with that file. */
namespace echogolden
{
constexpr int echoType = 412;
constexpr float sampleRateHz = 44100.0f;
constexpr int hostBlockSize = 512;
constexpr int numChannels = 2;
// Evaluated left to right in integers: 132300 / 512 gives 258 whole blocks, hence 132096 samples,
// slightly under three seconds.
constexpr int numSamples = 3 * 44100 / hostBlockSize * hostBlockSize;
constexpr int burstSamples = 4410;

enum Setting
{
    defaultState,
    allHeadsWithFeedback,
    swell,
    stereoCrossWithWowAndHum,
    numSettings
};

inline const char* nameOf(int setting)
{
    // Indexed by Setting, so the order must follow the enum; a setting added without a string
    // would leave a null pointer here.
    static constexpr std::array<const char*, numSettings> names = {
        "default_state", "all_heads_with_feedback", "swell", "stereo_cross_with_wow_and_hum"};
    return names[static_cast<size_t>(setting)];
}

inline void apply(int setting, TPublicEffect& effect)
{
    using Param = MultiHeadDelay::Param;
    const auto set = [&](int index, float value) { effect.setParameter(index, false, value); };
    const auto setRouting = [&](float play, int selector, float feedback)
    {
        for (int k = 0; k < 4; ++k)
            for (int first : {Param::rec1Top, Param::rec1Bot, Param::play1Top, Param::play1Bot})
                set(first + k, first == Param::play1Top || first == Param::play1Bot ? play : 1.0f);

        set(Param::selectorTop, static_cast<float>(selector));
        set(Param::selectorBot, static_cast<float>(selector));
        set(Param::feedbackTop, feedback);
        set(Param::feedbackBot, feedback);
    };

    switch (setting)
    {
        case allHeadsWithFeedback:
            setRouting(1.0f, HeadSection::repeat, 8.0f);
            break;
        case swell:
            setRouting(0.0f, HeadSection::swell, 6.0f);
            break;
        case stereoCrossWithWowAndHum:
            setRouting(1.0f, HeadSection::repeat, 6.0f);
            set(Param::stereoHideShow, 1.0f);
            set(Param::stereoMode, static_cast<float>(MultiHeadDelay::cross));
            set(Param::wow, 10.0f);
            set(Param::noise, 10.0f);
            break;
        // defaultState lands here and writes no parameter.
        default:
            break;
    }
}

/** The setting's render, channel after channel (numChannels x numSamples values). */
inline std::vector<float> render(int setting)
{
    std::vector<float> input(static_cast<size_t>(numChannels * numSamples));
    std::minstd_rand random(21);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    // One generator runs through both channels in turn, so left and right get different noise.
    // Samples after the first 4410 of each channel stay zero, leaving the echoes to sound alone.
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < burstSamples; ++i)
            input[static_cast<size_t>(c * numSamples + i)] = uniform(random);

    TPublicEffect effect(EffectRegistry::create(echoType));
    effect.prepare(numChannels, numChannels, sampleRateHz);
    effect.setBpm(120.0f);
    effect.reset();
    // Comes after the reset, so the parameter writes act on an effect already prepared and
    // cleared.
    apply(setting, effect);

    std::vector<float> output(input.size());
    // numSamples is a multiple of the block size, so the last block is full and needs no special
    // case.
    for (int offset = 0; offset < numSamples; offset += hostBlockSize)
    {
        const float* in[numChannels] = {input.data() + offset, input.data() + numSamples + offset};
        float* out[numChannels] = {output.data() + offset, output.data() + numSamples + offset};
        effect.process(out, in, hostBlockSize);
    }
    return output;
}
} // namespace echogolden
