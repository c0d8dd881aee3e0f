/*
 * Tests the whole echo, mostly through EchoRig: parameters are set, a signal is rendered in host
 * blocks and the output is measured. Impulses show when and on which side echoes arrive, noise and
 * silence show dry level, power switching and stability, and sines show the filters. Further tests
 * cover the meters, the registry entry and allocation during processing. Because gains and filters
 * glide, level tests skip the start of a render before they measure.
 */
#include "EchoRig.h"

#include "support/AllocationCounter.h"
#include "tests/dsp/support/ToneAmplitude.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <string>

using namespace echotest;

namespace
{
// Head times as fractions of the section time. At 0.5 s the four heads play after 130.5, 251.5,
// 372.5 and 500 ms.
constexpr float headFractions[4] = {0.261f, 0.503f, 0.745f, 1.0f};
// Added to each expected arrival in samples, so it stays 3 at 8 kHz as well as at 768 kHz.
constexpr int cubicReaderDelaySamples = 3;

// Echo arrivals may move by the smallest wow (0.12 % of the time) and the filters' delay.
constexpr double arrivalToleranceSeconds = 0.002;
// Reaches to both sides of an expected arrival: 882 samples at 44.1 kHz, against a tolerance of
// 88. A late echo is thus still found and reported with its real position.
constexpr double searchWindowSeconds = 0.02;

struct Echo
{
    int channel;
    double seconds; // after the impulse
};

/** Checks that each expected echo arrives on time, well above everything outside the echo
    windows of the channel. */
void expectEchoes(const Channels& output, size_t impulseAt, double sampleRate,
                  const std::vector<Echo>& echoes, const std::vector<Echo>& absent = {})
{
    // The search starts one window before the expected arrival and the indices are unsigned, so
    // impulse position plus echo time must be at least 20 ms. The callers put the impulse at 0.1
    // s. Silence is checked just in the windows listed in absent.
    const auto window = static_cast<size_t>(samplesFor(searchWindowSeconds, sampleRate));
    const auto tolerance = samplesFor(arrivalToleranceSeconds, sampleRate);
    const auto at = [&](const Echo& e)
    {
        return impulseAt + static_cast<size_t>(samplesFor(e.seconds, sampleRate)) +
               cubicReaderDelaySamples;
    };

    // Collects the quietest echo found, which then serves as the yardstick for the absent ones. A
    // call therefore needs at least one expected echo.
    float weakestEcho = std::numeric_limits<float>::max();

    for (const auto& e : echoes)
    {
        const auto& y = output[static_cast<size_t>(e.channel)];
        const auto expected = at(e);
        const auto found = peakIndex(y, expected - window, expected + window);
        EXPECT_NEAR(static_cast<double>(found), static_cast<double>(expected), tolerance)
            << "channel " << e.channel << " echo at " << e.seconds << " s";
        weakestEcho = std::min(weakestEcho, std::abs(y[found]));
    }

    // The callers' impulses have an amplitude of 0.1, so an echo must keep at least 2 % of it.
    // Stopping here avoids comparing absent echoes with a yardstick that is itself close to
    // silence.
    ASSERT_GT(weakestEcho, 0.002f);

    for (const auto& e : absent)
    {
        const auto expected = at(e);
        EXPECT_LT(
            peak(output[static_cast<size_t>(e.channel)], expected - window, expected + window),
            0.1f * weakestEcho)
            << "channel " << e.channel << " has an echo at " << e.seconds << " s";
    }
}

std::vector<Echo> allHeads(int channel, double seconds)
{
    std::vector<Echo> result;
    for (float fraction : headFractions)
        result.push_back({channel, fraction * seconds});
    return result;
}

//==============================================================================
struct TimingCase
{
    std::string name;
    // With sync on, the expected times follow from syncSpeed and bpm, and timeSeconds is set to a
    // different value on purpose so that using it would fail the case.
    bool sync;
    float timeSeconds;
    int syncSpeed;
    float bpm;
    float secondTimeMult;
    double topSeconds, bottomSeconds; // the formulas' section times
};

class EchoTiming : public ::testing::TestWithParam<TimingCase>
{
};

TEST_P(EchoTiming, ImpulseGivesEveryHeadAtItsTime)
{
    const auto& c = GetParam();
    EchoRig rig(2, 2, 44100.0f, c.bpm);
    rig.setForTiming();
    // Showing the bottom section gives the right channel its own time, so the left output is
    // checked against the top time and the right one against the bottom time.
    rig.set(Param::stereoHideShow, 1.0f);
    rig.set(Param::syncOnOff, c.sync ? 1.0f : 0.0f);
    rig.set(Param::time, c.timeSeconds);
    rig.set(Param::syncSpeed, static_cast<float>(c.syncSpeed));
    rig.set(Param::secondTimeMult, c.secondTimeMult);

    const int impulseAt = samplesFor(0.1, rig.sampleRate);
    // 1.6 s leaves room for the latest echo: 0.1 s to the impulse, 1.35 s of delay and 20 ms of
    // window.
    const auto out = rig.render(impulse(2, samplesFor(1.6, rig.sampleRate), impulseAt, 0.1f));

    auto echoes = allHeads(0, c.topSeconds);
    const auto bottom = allHeads(1, c.bottomSeconds);
    echoes.insert(echoes.end(), bottom.begin(), bottom.end());
    expectEchoes(out, static_cast<size_t>(impulseAt), rig.sampleRate, echoes);
}

// A dotted eighth at 100 bpm is 0.75 * 60 / 100 = 0.45 s, and times 1.5 gives 0.675 s for the
// bottom. A half at 90 bpm is 2 * 60 / 90 = 1.333 s, halved to 0.667 s. In the last case 1.3 * 2 =
// 2.6 s is cut to 1.35 s.
INSTANTIATE_TEST_SUITE_P(
    FreeAndSynced, EchoTiming,
    ::testing::Values(TimingCase{"free_0_5s", false, 0.5f, 0, 120.0f, 1.0f, 0.5, 0.5},
                      TimingCase{"quarter_at_120", true, 0.9f, 6, 120.0f, 1.0f, 0.5, 0.5},
                      TimingCase{"dotted_eighth_at_100", true, 0.9f, 4, 100.0f, 1.5f, 0.45, 0.675},
                      TimingCase{"half_at_90", true, 0.2f, 9, 90.0f, 0.5f, 4.0 / 3.0, 2.0 / 3.0},
                      TimingCase{"free_1_3s_bottom_clamped", false, 1.3f, 0, 120.0f, 2.0f, 1.3,
                                 1.35}),
    [](const auto& info) { return info.param.name; });

//==============================================================================
struct RoutingCase
{
    std::string name;
    float selector;
    bool playOn;
    float feedback;
    float stereoMode;
    bool leftInputOnly;
    // Multiples let one case describe heads and repeats alike: 0.261 is the first head, 1 the
    // whole time and 2 the second pass through the feedback.
    std::vector<Echo> present; // in multiples of the time
    std::vector<Echo> absent;
};

class EchoRouting : public ::testing::TestWithParam<RoutingCase>
{
};

TEST_P(EchoRouting, HeadsReachOutputAndFeedbackBySelector)
{
    constexpr double t = 0.3;
    const auto& c = GetParam();
    EchoRig rig(2, 2, 44100.0f);
    rig.setForTiming();
    rig.set(Param::time, static_cast<float>(t));
    // Undoes the play switches that setForTiming turned on. Just the last head, whose fraction is
    // 1, is then used, so echoes fall on whole multiples of the time.
    rig.setHeads(false, false);
    rig.set(Param::play1Top + 3, c.playOn ? 1.0f : 0.0f);
    rig.set(Param::rec1Top + 3, 1.0f);
    rig.set(Param::selectorTop, c.selector);
    rig.set(Param::feedbackTop, c.feedback);
    rig.set(Param::stereoMode, c.stereoMode);

    const int impulseAt = samplesFor(0.1, rig.sampleRate);
    auto input = impulse(2, samplesFor(1.2, rig.sampleRate), impulseAt, 0.1f);
    if (c.leftInputOnly)
        input[1].assign(input[1].size(), 0.0f);

    // Turns multiples into seconds: with t = 0.3 the second repeat is expected 0.6 s after the
    // impulse.
    const auto scaled = [&](std::vector<Echo> echoes)
    {
        for (auto& e : echoes)
            e.seconds *= t;
        return echoes;
    };

    expectEchoes(rig.render(input), static_cast<size_t>(impulseAt), rig.sampleRate,
                 scaled(c.present), scaled(c.absent));
}

// In the first case full feedback must still give a single echo. The swell case must sound all
// four heads though no play switch is on. In the cross case a left impulse comes back left after
// one time and right after two, and the opposite sides must stay quiet.
INSTANTIATE_TEST_SUITE_P(
    Selectors, EchoRouting,
    ::testing::Values(
        RoutingCase{"echo_single_at_full_feedback",
                    0,
                    true,
                    10,
                    0,
                    false,
                    {{0, 1}, {1, 1}},
                    {{0, 2}, {1, 2}}},
        RoutingCase{"rep_repeats", 1, true, 5, 0, false, {{0, 1}, {0, 2}, {1, 1}, {1, 2}}, {}},
        RoutingCase{"swell_all_heads_with_play_off",
                    2,
                    false,
                    0,
                    0,
                    false,
                    {{0, 0.261}, {0, 0.503}, {0, 0.745}, {0, 1}},
                    {}},
        RoutingCase{
            "cross_alternates_sides", 1, true, 5, 1, true, {{0, 1}, {1, 2}}, {{1, 1}, {0, 2}}}),
    [](const auto& info) { return info.param.name; });

//==============================================================================
struct Layout
{
    int numInputs, numOutputs;
};

class EchoMix : public ::testing::TestWithParam<Layout>
{
};

// Feedback and the repeating selector keep the echo busy, so this also shows that none of it leaks
// into the output at mix 0.
TEST_P(EchoMix, DryEndPassesTheInputUnchanged)
{
    EchoRig rig(GetParam().numInputs, GetParam().numOutputs, 44100.0f);
    rig.set(Param::mix, 0.0f);
    rig.set(Param::feedbackTop, 6.0f);
    rig.set(Param::selectorTop, 1.0f);

    const auto input = noise(rig.numInputs, samplesFor(1.0, rig.sampleRate), 0.5f);
    const auto out = rig.render(input);
    const auto settled = static_cast<size_t>(samplesFor(0.3, rig.sampleRate)); // mix glide

    for (int c = 0; c < rig.numOutputs; ++c)
    {
        // With one input and two outputs, both outputs are compared with input 0: for c = 1,
        // min(1, 0) is 0.
        const auto& x = input[static_cast<size_t>(std::min(c, rig.numInputs - 1))];
        float largestDifference = 0.0f;
        for (size_t i = settled; i < x.size(); ++i)
            largestDifference =
                std::max(largestDifference, std::abs(out[static_cast<size_t>(c)][i] - x[i]));
        EXPECT_LT(largestDifference, 1.0e-9f) << "output " << c;
    }
}

TEST_P(EchoMix, WetEndLeavesNoDrySignal)
{
    EchoRig rig(GetParam().numInputs, GetParam().numOutputs, 44100.0f);
    rig.set(Param::mix, 10.0f);
    rig.setHeads(false, false); // no echo either: all that could remain is dry signal

    const auto input = noise(rig.numInputs, samplesFor(1.0, rig.sampleRate), 0.5f);
    const auto out = rig.render(input);
    const auto settled = static_cast<size_t>(samplesFor(0.3, rig.sampleRate));

    // The limit is relative to the noise amplitude of 0.5, a factor of 1e-6 or 120 dB down. The
    // first 0.3 s are left out because the mix is still gliding.
    for (const auto& y : out)
        EXPECT_LT(peak(y, settled), 1.0e-6f * 0.5f);
}

INSTANTIATE_TEST_SUITE_P(ChannelLayouts, EchoMix,
                         ::testing::Values(Layout{1, 1}, Layout{1, 2}, Layout{2, 2}),
                         [](const auto& info)
                         {
                             return std::to_string(info.param.numInputs) + "_in_" +
                                    std::to_string(info.param.numOutputs) + "_out";
                         });

//==============================================================================
TEST(EchoPower, OffKeepsHeadsAndDryPlayingAndOnStartsClean)
{
    EchoRig rig(2, 2, 44100.0f);
    rig.set(Param::mix, 5.0f);
    rig.set(Param::selectorTop, 1.0f);
    rig.set(Param::feedbackTop, 7.0f);
    // Fills the delay line with half a second of noise, so there is something left to play when
    // the power goes off.
    rig.render(noise(2, samplesFor(0.5, rig.sampleRate), 0.5f));

    rig.effect->setActive(0);
    const auto tail = rig.render(silence(2, samplesFor(0.6, rig.sampleRate)));
    EXPECT_GT(peak(tail[0]), 0.01f) << "the heads keep playing what the line holds";

    const auto input = noise(2, samplesFor(0.2, rig.sampleRate), 0.5f, 7);
    const auto whileOff = rig.render(input);
    const float dry = 0.5f; // mix 5
    float largestDryError = 0.0f;
    std::vector<float> withoutDry(input[0].size());
    // Subtracting the expected dry part leaves what the heads add. If the dry signal were muted or
    // had another gain, the remainder would hold noise and outgrow the earlier tail.
    for (size_t i = 0; i < withoutDry.size(); ++i)
        withoutDry[i] = whileOff[0][i] - dry * input[0][i];
    largestDryError = peak(withoutDry);
    EXPECT_LT(largestDryError, peak(tail[0])) << "the dry input passes while off";
    EXPECT_GT(peak(whileOff[0]), 0.9f * dry * peak(input[0]));

    rig.effect->setActive(1);
    // 1.5 s is longer than the longest section time of 1.35 s, so leftover material on the line
    // would have come past a head by the end.
    const auto afterOn = rig.render(silence(2, samplesFor(1.5, rig.sampleRate)));
    for (const auto& y : afterOn)
        EXPECT_LT(peak(y), 1.0e-6f) << "no echo of earlier material after power on";
}

// With silent input and mix 10 the hum is the one thing that can be heard. The same rig is
// measured off and then on, which also shows that power on brings the hum back.
TEST(EchoPower, HumOnlyWhileOn)
{
    EchoRig rig(2, 2, 44100.0f);
    rig.set(Param::mix, 10.0f);
    rig.set(Param::noise, 10.0f);

    rig.effect->setActive(0);
    EXPECT_LT(peak(rig.render(silence(2, samplesFor(1.0, rig.sampleRate)))[0]), 1.0e-6f);

    rig.effect->setActive(1);
    EXPECT_GT(peak(rig.render(silence(2, samplesFor(1.0, rig.sampleRate)))[0]), 1.0e-3f);
}

//==============================================================================
struct FeedbackCase
{
    std::string name;
    float selector;
    float stereoMode;
};

class EchoFullFeedback : public ::testing::TestWithParam<FeedbackCase>
{
};

// Puts the loop under its hardest conditions: all heads recording, full feedback, raised input
// level, wow and hum. The output has to settle at a bounded level instead of growing, hence the
// fixed limit of 4.
TEST_P(EchoFullFeedback, StaysBoundedAndFinite)
{
    EchoRig rig(2, 2, 44100.0f);
    rig.setHeads(true, true);
    rig.set(Param::mix, 10.0f);
    rig.set(Param::inLevel, 15.0f);
    rig.set(Param::selectorTop, GetParam().selector);
    rig.set(Param::selectorBot, GetParam().selector);
    rig.set(Param::feedbackTop, 10.0f);
    rig.set(Param::feedbackBot, 10.0f);
    rig.set(Param::stereoMode, GetParam().stereoMode);
    rig.set(Param::stereoHideShow, 1.0f);
    rig.set(Param::wow, 10.0f);
    rig.set(Param::noise, 10.0f);
    rig.set(Param::time, 0.07f);

    auto input = noise(2, samplesFor(20.0, rig.sampleRate), 1.0f);
    // Noise for 10 s, then 10 s of silence. At a time of 0.07 s that is about 140 trips round the
    // loop without input, enough for slow growth to show.
    for (size_t i = input[0].size() / 2; i < input[0].size(); ++i)
        input[0][i] = input[1][i] = 0.0f; // then let it ring on its own

    const auto out = rig.render(input);
    for (const auto& y : out)
    {
        EXPECT_TRUE(isFiniteAndNormal(y));
        EXPECT_LT(peak(y), 4.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(SelectorsAndStereoModes, EchoFullFeedback,
                         ::testing::Values(FeedbackCase{"rep_mono", 1, 0},
                                           FeedbackCase{"rep_cross", 1, 1},
                                           FeedbackCase{"rep_verb", 1, 2},
                                           FeedbackCase{"swell_verb", 2, 2}),
                         [](const auto& info) { return info.param.name; });

//==============================================================================
TEST(EchoMeters, ReportSectionRecordLevels)
{
    EchoRig rig(2, 2, 44100.0f);
    rig.render(silence(2, 4096));
    // -10000 is the reading at rest, while an index that is no meter gives -1000, so a caller can
    // tell the two apart.
    EXPECT_EQ(rig.effect->getMeter(MultiHeadDelay::topMeter), -10000.0f);
    EXPECT_EQ(rig.effect->getMeter(MultiHeadDelay::bottomMeter), -10000.0f);
    EXPECT_EQ(rig.effect->getMeter(2), -1000.0f);
    EXPECT_EQ(rig.effect->getMeter(-1), -1000.0f);

    // A loud right channel only: with the bottom hidden the twin records it and the top meter
    // shows the larger of top and twin; with it shown, the bottom meter shows it.
    rig.set(Param::inLevel, 15.0f);
    auto loudRight = silence(2, samplesFor(0.5, rig.sampleRate));
    for (size_t i = 0; i < loudRight[1].size(); ++i)
        loudRight[1][i] = 0.5f * std::sin(0.1425f * static_cast<float>(i)); // about 1 kHz

    rig.render(loudRight);
    // The sine is loud enough to drive the record level to its ceiling, which reads as 0.
    EXPECT_NEAR(rig.effect->getMeter(MultiHeadDelay::topMeter), 0.0f, 0.01f);

    rig.set(Param::stereoHideShow, 1.0f);
    rig.render(loudRight);
    EXPECT_NEAR(rig.effect->getMeter(MultiHeadDelay::bottomMeter), 0.0f, 0.01f);
    // Once the bottom section has the right channel, the top one gets just the silent left input
    // and its meter has to fall away.
    EXPECT_LT(rig.effect->getMeter(MultiHeadDelay::topMeter), -60.0f);
}

// Runs two bare models side by side on the same blocks, without the facade, and compares them
// sample for sample. The feedback is on so that even a tiny influence of the metering on the sound
// would be carried on and add up.
TEST(EchoMeters, SwitchedOffTheyLeaveTheSoundAsItWasAndTheReadingsAtRest)
{
    MultiHeadDelay metered, unmetered;
    unmetered.setMetering(false);
    std::minstd_rand random(5);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);

    for (auto* echo : {&metered, &unmetered})
    {
        echo->setParameter(Param::inLevel, false, 15.0f);
        echo->setParameter(Param::feedbackTop, false, 6.0f);
        echo->setParameter(Param::selectorTop, false, 1.0f);
    }

    SampleBlock in[2], out[2], unmeteredOut[2];
    for (int block = 0; block < 2000; ++block)
    {
        for (auto& channel : in)
            for (auto& x : channel.data)
                x = uniform(random);

        metered.process(out, in);
        unmetered.process(unmeteredOut, in);
        for (int c = 0; c < 2; ++c)
            ASSERT_TRUE(std::equal(std::begin(out[c].data), std::end(out[c].data),
                                   std::begin(unmeteredOut[c].data)))
                << "block " << block;
    }

    EXPECT_GT(metered.getMeter(MultiHeadDelay::topMeter), -20.0f);
    // Exact equality with the resting value shows that the switched-off meters were not touched,
    // while the metered twin has clearly moved.
    EXPECT_EQ(unmetered.getMeter(MultiHeadDelay::topMeter), -10000.0f);
    EXPECT_EQ(unmetered.getMeter(MultiHeadDelay::bottomMeter), -10000.0f);
}

//==============================================================================
class EchoAfterLoudInput : public ::testing::TestWithParam<bool>
{
};

// Decaying filters and feedback loops pass through ever smaller numbers and can end in denormals,
// which are slow on many processors. High feedback and a high equaliser Q make the decay long, and
// 60 s of silence give it time to reach that range.
TEST_P(EchoAfterLoudInput, SilenceLeavesNoNanOrDenormal)
{
    const bool powerOn = GetParam();
    EchoRig rig(2, 2, 44100.0f);
    rig.setHeads(true, true);
    rig.set(Param::selectorTop, 1.0f);
    rig.set(Param::feedbackTop, 9.0f);
    rig.set(Param::eqOn, 1.0f);
    rig.set(Param::eq1Gain, 15.0f);
    rig.set(Param::eq1Q, 20.0f);
    rig.render(noise(2, samplesFor(1.0, rig.sampleRate), 1.0f));

    rig.effect->setActive(powerOn ? 1 : 0);
    const auto out = rig.render(silence(2, samplesFor(60.0, rig.sampleRate)));
    for (const auto& y : out)
        EXPECT_TRUE(isFiniteAndNormal(y));
}

INSTANTIATE_TEST_SUITE_P(PowerOnAndOff, EchoAfterLoudInput, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "on" : "off"; });

// A valid time is set first and must survive: after NaN has been offered to each parameter, the
// echoes still have to arrive at the fractions of 0.5 s.
TEST(EchoParameters, NonFiniteValuesNeverReachTheModel)
{
    EchoRig rig(2, 2, 44100.0f);
    rig.setForTiming();
    rig.set(Param::time, 0.5f);

    for (int index = 0; index < MultiHeadDelay::numParameters; ++index)
        rig.set(index, std::numeric_limits<float>::quiet_NaN());
    rig.effect->setBpm(std::numeric_limits<float>::quiet_NaN());
    rig.effect->setBpm(0.0f);
    // Switching sync on and off again gives a bad tempo the chance to enter the section time, and
    // returns to free time for the measurement.
    rig.set(Param::syncOnOff, 1.0f);
    rig.set(Param::syncOnOff, 0.0f);

    const int impulseAt = samplesFor(0.1, rig.sampleRate);
    const auto out = rig.render(impulse(2, samplesFor(0.8, rig.sampleRate), impulseAt, 0.1f));
    for (const auto& y : out)
        EXPECT_TRUE(isFiniteAndNormal(y));
    expectEchoes(out, static_cast<size_t>(impulseAt), rig.sampleRate, allHeads(0, 0.5));

    // An infinite time is clamped to the row's range like any other value.
    EchoRig clamped(2, 2, 44100.0f);
    clamped.setForTiming();
    // Unlike NaN, infinity has an order, so it can be clamped. The echoes are then expected at the
    // fractions of 1.3 s.
    clamped.set(Param::time, std::numeric_limits<float>::infinity());
    const auto longest =
        clamped.render(impulse(2, samplesFor(1.5, rig.sampleRate), impulseAt, 0.1f));
    expectEchoes(longest, static_cast<size_t>(impulseAt), rig.sampleRate, allHeads(0, 1.3));
}

// Exact equality of the two outputs needs the twin to share the top's time, feedback and wow
// movement. A wow of its own would already separate the channels.
TEST(EchoStereo, HiddenBottomTwinFollowsTheTop)
{
    EchoRig rig(2, 2, 44100.0f);
    rig.set(Param::mix, 8.0f);
    rig.set(Param::wow, 10.0f);
    rig.set(Param::selectorTop, 1.0f);
    rig.set(Param::feedbackTop, 6.0f);
    rig.set(Param::secondTimeMult, 2.0f); // would differ if the bottom section played

    auto input = noise(1, samplesFor(2.0, rig.sampleRate), 0.5f);
    input.push_back(input[0]);
    const auto out = rig.render(input);
    EXPECT_EQ(out[0], out[1]);
}

//==============================================================================
class EchoSampleRates : public ::testing::TestWithParam<float>
{
};

// The delay line has to be long enough for 1.35 s at each rate, which is 1,036,800 samples at 768
// kHz. The bottom time of 1.3 * 2 = 2.6 s is clamped to that value. Only the whole-time heads are
// checked, as they reach furthest back.
TEST_P(EchoSampleRates, LongestTimesPlayRight)
{
    EchoRig rig(2, 2, GetParam());
    rig.setForTiming();
    rig.set(Param::time, 1.3f);
    rig.set(Param::secondTimeMult, 2.0f);
    rig.set(Param::stereoHideShow, 1.0f);

    const int impulseAt = samplesFor(0.1, rig.sampleRate);
    const auto out = rig.render(impulse(2, samplesFor(1.55, rig.sampleRate), impulseAt, 0.1f));
    expectEchoes(out, static_cast<size_t>(impulseAt), rig.sampleRate, {{0, 1.3}, {1, 1.35}});
}

// Combines the longest times with full feedback, wow and hum, so the heads read near the far end
// of the line while their position moves.
TEST_P(EchoSampleRates, HeaviestSettingStaysFiniteAndBounded)
{
    EchoRig rig(2, 2, GetParam());
    rig.setHeads(true, true);
    rig.set(Param::selectorTop, 1.0f);
    rig.set(Param::selectorBot, 2.0f);
    rig.set(Param::feedbackTop, 10.0f);
    rig.set(Param::feedbackBot, 10.0f);
    rig.set(Param::stereoHideShow, 1.0f);
    rig.set(Param::wow, 10.0f);
    rig.set(Param::noise, 10.0f);
    rig.set(Param::time, 1.3f);
    rig.set(Param::secondTimeMult, 2.0f);

    const auto out = rig.render(noise(2, samplesFor(2.0, rig.sampleRate), 0.5f));
    for (const auto& y : out)
    {
        EXPECT_TRUE(isFiniteAndNormal(y));
        EXPECT_LT(peak(y), 4.0f);
    }
}

// The rate is converted to int first because GoogleTest allows only letters, digits and
// underscores in these names; the point in 44100.000000 would be refused.
INSTANTIATE_TEST_SUITE_P(From8kTo768k, EchoSampleRates,
                         ::testing::Values(8000.0f, 11025.0f, 44100.0f, 96000.0f, 192000.0f,
                                           384000.0f, 768000.0f),
                         [](const auto& info)
                         { return std::to_string(static_cast<int>(info.param)) + "Hz"; });

//==============================================================================
TEST(EchoRegistry, Type412IsTheEcho)
{
    EXPECT_EQ(EffectRegistry::valueToNormalised(echoType, Param::inLevel, 40.0f), 1.0f);
    EXPECT_EQ(EffectRegistry::valueToNormalised(echoType, Param::inLevel, -20.0f), 0.0f);
    // The middle of the travel is the geometric mean of the ends, sqrt(0.07 * 1.3) = 0.30166, so
    // the time row is logarithmic.
    EXPECT_NEAR(EffectRegistry::normalisedToValue(echoType, Param::time, 0.5f), 0.30166f, 1.0e-4f);
    EXPECT_EQ(EffectRegistry::normalisedToValue(echoType, Param::eq1Q, 1.0f), 1000.0f);
    EXPECT_EQ(EffectRegistry::parameterTable(echoType), MultiHeadDelay::parameterTable);

    // The caller owns the created model, so it goes straight into a unique_ptr.
    std::unique_ptr<TEffect> model(EffectRegistry::create(echoType));
    ASSERT_NE(model, nullptr);
    EffectInfo info;
    model->getInfo(info);
    EXPECT_EQ(info.numParameters, 39);
    EXPECT_TRUE(info.usesTempo);
    EXPECT_EQ(info.latencySamples, 0);
    EXPECT_STREQ(info.parameters[Param::stereoHideShow].name, "Stereo hide/show");
    EXPECT_STREQ(info.parameters[Param::noise].name, "Noise");
}

// Memory allocation can block the audio thread for an unknown time, so neither processing nor the
// setters called between blocks may allocate.
TEST(EchoRealtime, ProcessAllocatesNothingAfterPrepare)
{
    EchoRig rig(2, 2, 44100.0f);
    constexpr int blockSize = 512;
    std::vector<float> left(blockSize, 0.25f), right(blockSize, -0.25f);
    std::vector<float> outLeft(blockSize), outRight(blockSize);
    const float* in[2] = {left.data(), right.data()};
    float* out[2] = {outLeft.data(), outRight.data()};

    // Created after the rig and the buffers, so their allocations are not counted. Anything added
    // below this line that allocates, even in the test itself, breaks the zero.
    zeltest::ScopedAllocationCounter counter;

    for (int block = 0; block < 400; ++block)
    {
        // Parameter changes, power and stereo switches between blocks, as the message thread
        // makes them.
        rig.set(block % MultiHeadDelay::numParameters, static_cast<float>(block % 3));
        // Power goes off at blocks 0, 100, 200 and 300 and on at 50, 150, 250 and 350, so both
        // switching directions are covered several times.
        if (block % 50 == 0)
            rig.effect->setActive(block % 100 == 0 ? 0 : 1);
        rig.effect->setBpm(60.0f + static_cast<float>(block));
        rig.effect->process(out, in, blockSize);
    }

    EXPECT_EQ(counter.getCount(), 0);
}
} // namespace

//==============================================================================
namespace
{
TEST(EchoLevels, OutLevelScalesTheDryInputExactly)
{
    for (const float outLevelDb : {-15.0f, -6.0f, 0.0f, 15.0f})
    {
        SCOPED_TRACE(outLevelDb);
        EchoRig rig(2, 2, 44100.0f);
        rig.set(Param::mix, 0.0f);
        rig.set(Param::outLevel, outLevelDb);

        const auto input = noise(2, samplesFor(1.0, rig.sampleRate), 0.5f);
        const auto out = rig.render(input);
        const auto settled = static_cast<size_t>(samplesFor(0.5, rig.sampleRate)); // the glides
        const auto gain = std::pow(10.0f, outLevelDb / 20.0f);

        for (size_t c = 0; c < 2; ++c)
        {
            float largestError = 0.0f;
            for (size_t i = settled; i < input[c].size(); ++i)
                largestError = std::max(largestError, std::abs(out[c][i] - gain * input[c][i]));
            // The limit scales with the gain, 0.178 at -15 dB and 5.62 at 15 dB, which keeps the
            // demanded relative precision the same for each level.
            EXPECT_LT(largestError, 1.0e-5f * gain) << "output " << c;
        }
    }
}

/** Left and right peaks around each of the first two repeats of a left impulse, with the top
    selector on "REP" and the bottom section hidden. */
std::array<float, 4> firstTwoRepeats(int stereoMode)
{
    // No time is set here, so the windows below rely on the default time being close to 0.301 s.
    EchoRig rig(2, 2, 44100.0f);
    rig.setForTiming();
    rig.setHeads(false, false);
    rig.set(Param::play1Top + 3, 1.0f); // the whole time only
    rig.set(Param::rec1Top + 3, 1.0f);
    rig.set(Param::selectorTop, 1.0f);
    rig.set(Param::feedbackTop, 5.0f);
    rig.set(Param::stereoMode, (float)stereoMode);
    const int impulseAt = samplesFor(0.1, rig.sampleRate);
    auto input = impulse(2, samplesFor(1.0, rig.sampleRate), impulseAt, 0.05f);
    std::fill(input[1].begin(), input[1].end(), 0.0f);
    const auto out = rig.render(input);

    std::array<float, 4> peaks{};
    const auto window = static_cast<size_t>(samplesFor(searchWindowSeconds, rig.sampleRate));
    for (int repeat = 1; repeat <= 2; ++repeat)
    {
        // The windows are centred 0.301 and 0.602 s after the impulse. At 20 ms to each side they
        // are far too narrow to mix the two repeats.
        const auto at = static_cast<size_t>(impulseAt + samplesFor(repeat * 0.301, rig.sampleRate));
        for (size_t c = 0; c < 2; ++c)
            peaks[(size_t)(repeat - 1) * 2 + c] = peak(out[c], at - window, at + window);
    }
    return peaks; // left 1, right 1, left 2, right 2
}

TEST(EchoStereo, VerbFeedsBothSectionsWithPointFiftyFiveOfTheSum)
{
    // The mono run has the same gains and feedback, so dividing by it cancels the losses of the
    // loop and leaves the mixing factor alone.
    const auto mono = firstTwoRepeats(MultiHeadDelay::mono);
    const auto verb = firstTwoRepeats(MultiHeadDelay::verb);

    // The first repeat plays what the left input recorded; the right section recorded nothing.
    EXPECT_NEAR(verb[0], mono[0], 1.0e-6f);
    // A thousandth is 60 dB down, which counts as silence next to the other channel's repeat.
    EXPECT_LT(verb[1], 1.0e-3f * verb[0]);
    EXPECT_LT(mono[3], 1.0e-3f * mono[2]);

    // Both sections then record 0.55 x (left + right) of the feedback, the right side being
    // silent: the same second repeat on both sides, at 0.55 of the one "MONO" gives.
    EXPECT_NEAR(verb[2] / mono[2], 0.55f, 0.03f);
    EXPECT_NEAR(verb[3] / verb[2], 1.0f, 0.02f);
}

TEST(EchoStereo, TheSectionTakingOverTheRightChannelStartsClean)
{
    for (const bool shownFirst : {true, false})
    {
        SCOPED_TRACE(shownFirst ? "shown, hidden and shown again" : "hidden, shown, hidden");
        // Both variants first record an impulse that still has echoes to come. With toggle set,
        // the right channel passes to the other section and back before the rest is rendered.
        const auto render = [shownFirst](bool toggle)
        {
            EchoRig rig(2, 2, 44100.0f);
            rig.setForTiming();
            rig.set(Param::stereoHideShow, shownFirst ? 1.0f : 0.0f);
            rig.render(impulse(2, samplesFor(0.1, rig.sampleRate), 1000, 0.1f));
            if (toggle)
            {
                rig.set(Param::stereoHideShow, shownFirst ? 0.0f : 1.0f);
                // One host block between the two changes lets the model process the switched
                // state. Without it the second change could cancel the first before any audio ran.
                rig.render(silence(2, hostBlockSize));
                rig.set(Param::stereoHideShow, shownFirst ? 1.0f : 0.0f);
            }
            return rig.render(silence(2, samplesFor(1.5, rig.sampleRate)));
        };

        EXPECT_GT(peak(render(false)[1]), 0.01f) << "the right section's echo without a change";
        EXPECT_LT(peak(render(true)[1]), 1.0e-6f) << "the section that took over was reset";
    }
}

/** The amplitude at frequency of the wet output (mix 10, no hum) for a sine input, after the
    settings. Tone and equaliser work on the sections' output, which the same input makes the
    same whatever they are set to, so two such amplitudes compare the filters alone. */
double wetAmplitude(double frequency, const std::vector<std::pair<int, float>>& settings)
{
    // One channel in and out keeps the stereo routing out of the measurement.
    EchoRig rig(1, 1, 44100.0f);
    rig.setForTiming();
    for (const auto& [index, value] : settings)
        rig.set(index, value);

    auto input = silence(1, samplesFor(1.0, rig.sampleRate));
    const auto sine = dsptest::sineWave(frequency, rig.sampleRate, input[0].size());
    for (size_t i = 0; i < sine.size(); ++i)
        input[0][i] = 0.1f * sine[i];

    const auto out = rig.render(input);
    // Measuring starts after 0.5 s, when the heads have begun to play and the filters have
    // settled.
    return dsptest::toneAmplitude(out[0], frequency, rig.sampleRate,
                                  static_cast<size_t>(samplesFor(0.5, rig.sampleRate)));
}

TEST(EchoFilters, ToneEndsCutTheWetHighsBy15And3Decibels)
{
    const auto ratio = [](double frequency)
    {
        // The common echo level cancels in the quotient. Cuts of 3 and 15 dB differ by 12 dB, a
        // ratio of 3.98 at 15 kHz, while 20 Hz must stay at 1 because tone acts on the highs.
        return wetAmplitude(frequency, {{Param::tone, 10.0f}}) /
               wetAmplitude(frequency, {{Param::tone, -10.0f}});
    };

    EXPECT_NEAR(ratio(15000.0), std::pow(10.0, 12.0 / 20.0), 0.3);
    EXPECT_NEAR(ratio(20.0), 1.0, 0.03);
}

TEST(EchoFilters, EqualiserQEndsTurnThePeaksIntoShelvesAndCuts)
{
    const std::vector<std::pair<int, float>> eqOff{{Param::eqOn, 0.0f}};
    const struct
    {
        const char* name;
        std::vector<std::pair<int, float>> settings;
        // The bounds apply to the amplitude relative to the equaliser switched off. A boost of 15
        // dB is a factor of 5.62, inside 4.5 to 6.0, and 0.1 at most means a cut of at least 20
        // dB. At Q 20 the cut is expected although the gain is set to 15.
        double frequency, minimumRatio, maximumRatio;
    } cases[] = {
        {"EQ1 low shelf below", {{Param::eqOn, 1}, {Param::eq1Gain, 15}, {Param::eq1Q, 0.2f}}, 40.0, 4.5, 6.0},
        {"EQ1 low shelf above", {{Param::eqOn, 1}, {Param::eq1Gain, 15}, {Param::eq1Q, 0.2f}}, 8000.0, 0.95, 1.1},
        {"EQ1 high-pass below", {{Param::eqOn, 1}, {Param::eq1Gain, 15}, {Param::eq1Q, 20}}, 40.0, 0.0, 0.1},
        {"EQ1 high-pass above", {{Param::eqOn, 1}, {Param::eq1Gain, 15}, {Param::eq1Q, 20}}, 8000.0, 0.95, 1.1},
        {"EQ2 high shelf above", {{Param::eqOn, 1}, {Param::eq2Gain, 15}, {Param::eq2Q, 0.2f}}, 15000.0, 4.5, 6.0},
        {"EQ2 high shelf below", {{Param::eqOn, 1}, {Param::eq2Gain, 15}, {Param::eq2Q, 0.2f}}, 100.0, 0.95, 1.1},
        {"EQ2 low-pass above", {{Param::eqOn, 1}, {Param::eq2Gain, 15}, {Param::eq2Q, 20}}, 15000.0, 0.0, 0.1},
        {"EQ2 low-pass below", {{Param::eqOn, 1}, {Param::eq2Gain, 15}, {Param::eq2Q, 20}}, 100.0, 0.95, 1.1},
    };

    for (const auto& c : cases)
    {
        // Both renders use the same frequency, so what the heads do to the sine cancels and the
        // equaliser's response remains.
        const auto ratio = wetAmplitude(c.frequency, c.settings) / wetAmplitude(c.frequency, eqOff);
        EXPECT_GE(ratio, c.minimumRatio) << c.name;
        EXPECT_LE(ratio, c.maximumRatio) << c.name;
    }
}

TEST(EchoPower, NoiseRaisesTheHum36DecibelsAcrossItsTravel)
{
    const auto humRms = [](float noise)
    {
        EchoRig rig(1, 1, 44100.0f);
        rig.set(Param::mix, 10.0f);
        rig.set(Param::noise, noise);
        // auto copies the channel out of the temporary that render returns. A reference here would
        // outlive the vector it points into.
        const auto out = rig.render(silence(1, samplesFor(2.0, rig.sampleRate)))[0];
        double sum = 0.0;
        // The first second is skipped so that the start and the glides do not lower the average.
        // The length is taken from out because silence rounds up to whole host blocks: 88200
        // samples become 88576.
        const auto start = static_cast<size_t>(samplesFor(1.0, rig.sampleRate));
        for (size_t i = start; i < out.size(); ++i)
            sum += (double)out[i] * out[i];
        return std::sqrt(sum / (double)(out.size() - start));
    };

    // 10^((36 n - 64) / 20): 18 dB from "Noise" 5 to 10, 9 dB from 2.5 to 5.
    EXPECT_NEAR(20.0 * std::log10(humRms(10.0f) / humRms(5.0f)), 18.0, 1.0);
    // By the formula the levels are -28 dB at 10, -46 dB at 5 and -55 dB at 2.5. Ratios are
    // compared, so the absolute level of the hum loop does not matter.
    EXPECT_NEAR(20.0 * std::log10(humRms(5.0f) / humRms(2.5f)), 9.0, 1.0);
}
} // namespace
