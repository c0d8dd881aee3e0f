/*
 * Feeds tap times into kp::TapDetector and checks the completion flag, the rate and the interval
 * derived from the newest three taps. A table drives tapAt with fixed milliseconds for exact
 * results; two further tests run on the real clock and therefore use wide limits or repeats.
 */
#include "framework/core/util/TapDetector.h"

#include "support/JuceUnitTests.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace
{
struct TapCase
{
    const char* name;
    std::vector<juce::int64> tapsMs;
    bool complete;
    float tapsPerSecond;
    float intervalSeconds;
};

// Three taps span two intervals, and the result is their mean: 0, 100, 400 gives 400 / 2 = 200 ms,
// so 0.2 s and 5 taps per second. With 0, 1000, 4001, 4101 the gap of 3001 ms drops the first two
// taps, leaving two and no result. A repeated time adds no tap: 1000, 1000, 1000, 1500 counts as
// two.
const TapCase tapCases[] = {
    {"none", {}, false, 0.0f, 0.0f},
    {"two", {1000, 2000}, false, 0.0f, 0.0f},
    {"three a second apart", {1000, 2000, 3000}, true, 1.0f, 1.0f},
    {"four keep the newest three", {0, 500, 1000, 1500}, true, 2.0f, 0.5f},
    {"uneven", {0, 100, 400}, true, 5.0f, 0.2f},
    {"a gap of exactly 3000 ms keeps the list", {0, 3000, 6000}, true, 1.0f / 3.0f, 3.0f},
    {"a gap over 3000 ms starts over", {0, 1000, 4001, 4101}, false, 0.0f, 0.0f},
    {"restart then complete", {0, 1000, 2000, 6000, 6100, 6200}, true, 10.0f, 0.1f},
    {"a zero interval is ignored", {1000, 1000, 1000, 1500}, false, 0.0f, 0.0f},
    {"a zero interval keeps the rate finite", {1000, 1500, 2000, 2000}, true, 2.0f, 0.5f},
    {"a clock going back starts over", {5000, 5500, 6000, 100, 600}, false, 0.0f, 0.0f},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of TapCase.
void PrintTo(const TapCase& c, std::ostream* os)
{
    *os << c.name;
}

class TapDetectorTable : public ::testing::TestWithParam<TapCase>
{
};
} // namespace

TEST_P(TapDetectorTable, GivesRateAndIntervalOfTheLastThreeTaps)
{
    const auto& c = GetParam();
    kp::TapDetector detector;

    for (const auto t : c.tapsMs)
        detector.tapAt(t);

    EXPECT_EQ(detector.isComplete(), c.complete);
    EXPECT_NEAR(detector.getTapsPerSecond(), c.tapsPerSecond, 1.0e-5f);
    EXPECT_NEAR(detector.getIntervalSeconds(), c.intervalSeconds, 1.0e-6f);
}

INSTANTIATE_TEST_SUITE_P(Taps, TapDetectorTable, ::testing::ValuesIn(tapCases),
                         [](const auto& info)
                         {
                             // Spaces are not allowed in test names, and the row names must still
                             // differ after the replacement.
                             std::string name = info.param.name;
                             for (auto& ch : name)
                                 if (!std::isalnum((unsigned char)ch))
                                     ch = '_';
                             return name;
                         });

TEST(TapDetector, TapUsesTheCurrentTime)
{
    kp::TapDetector detector;
    detector.tap();
    juce::Thread::sleep(20);
    detector.tap();
    juce::Thread::sleep(20);
    detector.tap();

    ASSERT_TRUE(detector.isComplete());
    // A sleep lasts about 20 ms or longer, so the lower limit is close and the upper one leaves
    // room for a busy machine.
    EXPECT_GT(detector.getIntervalSeconds(), 0.015f);
    EXPECT_LT(detector.getIntervalSeconds(), 1.0f);
}

// The built-in self-test waits in real time, about five seconds.
TEST(TapDetector, BuiltInSelfTestPasses)
{
    // The self-test taps in real time with sleeps of 100 ms; on a loaded machine (sanitizer
    // builds, parallel tests) a sleep can overrun enough to shift the rate, so a run that
    // fails is repeated before the result counts. The table tests above are exact.
    constexpr int maxRuns = 8;
    zeltest::JuceUnitTestOutcome outcome;

    for (int run = 0; run < maxRuns; ++run)
    {
        outcome = zeltest::runJuceUnitTest("TapDetector");
        if (!outcome.found || outcome.failures == 0)
            break;
    }

    ASSERT_TRUE(outcome.found);
    EXPECT_EQ(outcome.failures, 0) << outcome.messages.joinIntoString("\n");
    EXPECT_GT(outcome.passes, 0);
}
