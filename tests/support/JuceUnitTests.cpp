/*
 * Runs one JUCE unit test by its exact name and adds up the passes, failures and messages of its
 * results.
 */
#include "JuceUnitTests.h"

namespace zeltest
{
JuceUnitTestOutcome runJuceUnitTest(const juce::String& name)
{
    juce::Array<juce::UnitTest*> selected;

    for (auto* test : juce::UnitTest::getAllTests())
        if (test->getName() == name)
            selected.add(test);

    JuceUnitTestOutcome outcome;

    // No match, or several tests sharing the name, leaves found false and the counts at zero.
    if (selected.size() != 1)
        return outcome;

    juce::UnitTestRunner runner;
    runner.setAssertOnFailure(false);
    runner.runTests(selected);
    outcome.found = true;

    for (int i = 0; i < runner.getNumResults(); ++i)
    {
        const auto* result = runner.getResult(i);
        outcome.passes += result->passes;
        outcome.failures += result->failures;
        outcome.messages.addArray(result->messages);
    }

    return outcome;
}
} // namespace zeltest
