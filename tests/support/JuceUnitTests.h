#pragma once

#include <juce_core/juce_core.h>

namespace zeltest
{
/** What running one registered juce::UnitTest gave. */
struct JuceUnitTestOutcome
{
    bool found = false;
    int passes = 0;
    int failures = 0;
    juce::StringArray messages;
};

/** Runs the registered juce::UnitTest of the given name, without asserting on failures. */
JuceUnitTestOutcome runJuceUnitTest(const juce::String& name);
} // namespace zeltest
