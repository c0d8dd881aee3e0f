#pragma once

#include <juce_core/juce_core.h>

namespace zeltest
{
/** Inputs that once crashed, hung or misled a parser of outside bytes, kept in
    tests/regressions/ so the tests and the fuzz targets' corpora can replay them. */
juce::File getRegressionInput(const char* name);

/** The bytes of an input; fails the calling test when the file is missing. */
juce::MemoryBlock loadRegressionInput(const char* name);
} // namespace zeltest
