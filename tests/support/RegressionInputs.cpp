/*
 * Locates regression inputs under the test source folder and loads their bytes; a failed load is a
 * non-fatal failure, so the caller continues.
 */
#include "RegressionInputs.h"

#include <gtest/gtest.h>

namespace zeltest
{
juce::File getRegressionInput(const char* name)
{
    return juce::File(ZEL_TESTS_SOURCE_DIR).getChildFile("regressions").getChildFile(name);
}

juce::MemoryBlock loadRegressionInput(const char* name)
{
    juce::MemoryBlock bytes;
    EXPECT_TRUE(getRegressionInput(name).loadFileAsData(bytes)) << name;
    return bytes;
}
} // namespace zeltest
