/*
 * Registers a JUCE unit test that builds one processor through a factory and inspects its
 * automatable parameters. A single pass checks each default and initial value and counts how often
 * it occurs. The two tallies are then held against a limit that grows with the number of
 * automatable parameters.
 */
#include "PluginProcessorBehaviourTest.h"

#include "framework/core/processor/PluginFactory.h"

namespace kp
{
namespace
{
// The fixed argument types matter because String::formatted is variadic: a float passed to these
// overloads becomes the double that %f reads, and an int stays the int that %d reads.
juce::String format(const char* pattern, int a, double b)
{
    return juce::String::formatted(pattern, a, b);
}

juce::String format(const char* pattern, int a, double b, double c)
{
    return juce::String::formatted(pattern, a, b, c);
}

juce::String format(const char* pattern, int a, int b, double c)
{
    return juce::String::formatted(pattern, a, b, c);
}

bool inUnitRange(float value)
{
    return value >= 0.0f && value <= 1.0f;
}
} // namespace

PluginProcessorBehaviourTest::PluginProcessorBehaviourTest()
    : PluginProcessorBehaviourTest([] { return createPluginFilter(); })
{
}

PluginProcessorBehaviourTest::PluginProcessorBehaviourTest(
    std::function<juce::AudioProcessor*()> factory)
    : juce::UnitTest("Plugin AudioProcessor behaviour"), createProcessor(std::move(factory))
{
}

int PluginProcessorBehaviourTest::getSharedValueLimit(int numAutomatable) noexcept
{
    // Integer division rounds down, and the count must stay strictly below the result: 10
    // parameters give 8, so at most 7 may share a value, while 11 give 77 / 10 = 7, so at most 6.
    return numAutomatable <= 10 ? 8 * numAutomatable / 10 : 7 * numAutomatable / 10;
}

void PluginProcessorBehaviourTest::runTest()
{
    beginTest("automated parameters initial and default values");
    std::unique_ptr<juce::AudioProcessor> processor(createProcessor());

    std::map<float, int> defaults, initials;
    int numAutomatable = 0;
    const auto& parameters = processor->getParameters();

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto* parameter = parameters[i];
        // Skipped parameters still use up an index, so the number in a failure message is the
        // position in the full parameter list.
        if (!parameter->isAutomatable())
            continue;

        const float d = parameter->getDefaultValue(), v = parameter->getValue();
        expect(inUnitRange(d), format("parameter %d, default value is: %f", i, d));
        expect(inUnitRange(v), format("parameter %d, initial value is: %f", i, v));
        expect(d == v, format("parameter %d, default (%f) and initial (%f) differ", i, d, v));
        ++defaults[d];
        ++initials[v];
        ++numAutomatable;
    }

    expectFewShareEachValue(defaults, numAutomatable,
                            "%d out of %d parameters have this default value: %f",
                            "%d out of %d parameters have the same default value: %f. "
                            "Aren't they too many?");
    expectFewShareEachValue(initials, numAutomatable,
                            "%d out of %d parameters have this initial value: %f",
                            "%d out of %d parameters have the same initial value: %f. "
                            "Aren't they too many?");
}

void PluginProcessorBehaviourTest::expectFewShareEachValue(const std::map<float, int>& counts,
                                                           int numAutomatable,
                                                           const char* logFormat,
                                                           const char* failureFormat)
{
    const int limit = getSharedValueLimit(numAutomatable);
    // With no automatable parameters the map is empty and nothing is checked.
    for (const auto& [value, count] : counts)
    {
        logMessage(format(logFormat, count, numAutomatable, value));
        expect(count < limit, format(failureFormat, count, numAutomatable, value));
    }
}

// Constructing this object adds it to JUCE's global list of unit tests, where a runner finds it.
static PluginProcessorBehaviourTest pluginProcessorBehaviourTest;
} // namespace kp
