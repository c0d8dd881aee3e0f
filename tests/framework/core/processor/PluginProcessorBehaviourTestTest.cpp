/*
 * Runs the behaviour test on processors built to pass or fail it. A list of defaults becomes a
 * processor, a JUCE runner of its own runs the test on that processor, and the failures are
 * counted. The limit for equal values is also checked directly against a table.
 */
#include "framework/core/processor/PluginProcessorBehaviourTest.h"

#include "support/PlainAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using kp::PluginProcessorBehaviourTest;

/** A processor whose automatable parameters have the given defaults (and start at them). */
struct ParametersOnly : zeltest::PlainAudioProcessor
{
    explicit ParametersOnly(const std::vector<float>& defaults)
    {
        for (size_t i = 0; i < defaults.size(); ++i)
            addParameter(new juce::AudioParameterFloat(juce::ParameterID("p" + juce::String(i), 1),
                                                       "P" + juce::String(i), 0.0f, 1.0f,
                                                       defaults[i]));
    }
};

/** 40 defaults of which numShared are 0.5 and the others all different. */
std::vector<float> fortyWithShared(int numShared)
{
    std::vector<float> defaults(40, 0.5f);
    for (int i = numShared; i < 40; ++i)
        defaults[(size_t)i] = (float)i / 100.0f;
    return defaults;
}

int failuresOf(const std::vector<float>& defaults)
{
    PluginProcessorBehaviourTest test([defaults] { return new ParametersOnly(defaults); });
    juce::UnitTestRunner runner;
    runner.setAssertOnFailure(false);
    runner.runTests({&test});
    // A run that does not leave exactly one result gives -1, which no expected count can equal.
    return runner.getNumResults() == 1 ? runner.getResult(0)->failures : -1;
}

TEST(PluginProcessorBehaviourTest, SharedValueLimitsFollowTheParameterCount)
{
    // The pairs fit 80% up to 10 parameters and 70% from 11, rounded down: 11 * 0.7 = 7.7 gives 7.
    const std::pair<int, int> limits[] = {{0, 0}, {5, 4}, {10, 8}, {11, 7}, {40, 28}, {42, 29}};

    for (const auto& [numAutomatable, limit] : limits)
        EXPECT_EQ(PluginProcessorBehaviourTest::getSharedValueLimit(numAutomatable), limit)
            << numAutomatable << " parameters";
}

TEST(PluginProcessorBehaviourTest, TooManySharedDefaultsOrValuesOutsideTheRangeFail)
{
    // The limit for 40 parameters is 28 and reaching it already fails, so 27 equal values still
    // pass.
    EXPECT_EQ(failuresOf(fortyWithShared(27)), 0);
    EXPECT_EQ(failuresOf(fortyWithShared(28)), 2) << "the defaults and the initial values";
    EXPECT_EQ(failuresOf({}), 0) << "no parameter, nothing to check";
}
} // namespace
