/*
 * Compares version strings from a table in both directions, then runs the JUCE unit test
 * registered for the same function. Parts are compared as numbers from left to right, and a
 * missing part counts as 0.
 */
#include "framework/core/util/CompareVersionStrings.h"

#include "support/JuceUnitTests.h"

#include <gtest/gtest.h>

#include <ostream>

namespace
{
struct VersionCase
{
    const char* a;
    const char* b;
    // The exact result, not just its sign: -1, 0 or 1.
    int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// VersionCase.
void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << '"' << c.a << "\" vs \"" << c.b << '"';
}

class CompareVersionStringsTable : public ::testing::TestWithParam<VersionCase>
{
};

// In "2-1.5" the cut at "-" leaves "2", which equals "2.0".
const VersionCase versionCases[] = {
    {"1.0.8", "1.0.8", 0},
    {"1.0.8", "1.0.10", -1}, // numeric, not textual
    {"1.0.10", "1.0.9", 1},
    {"1.0", "1.0.0", 0}, // missing parts count as 0
    {"1.0.0.1", "1.0", 1},
    {"1.0.8-beta", "1.0.8", 0}, // everything from "-" is dropped
    {"1.0.9-rc1", "1.0.10", -1},
    {"2-1.5", "2.0", 0},
    {"1.a", "1.0", 0},  // no leading digits gives 0
    {"1.2b", "1.2", 0}, // leading digits only
    {"2.0", "1.15.1", 1},
    {"1.15", "2.0.11", -1},
    {"3.2.5.1", "3.2.5", 1},
    {"", "0.0.0", 0},
    {"", "", 0},
    {"", "0.0.1", -1},
    {"10", "9.99.99", 1},
};

// Test names may hold only letters, digits and underscores, which rules out the version text. The
// index shifts when a case is inserted before others.
std::string describe(const ::testing::TestParamInfo<VersionCase>& info)
{
    return "case" + std::to_string(info.index);
}
} // namespace

TEST_P(CompareVersionStringsTable, GivesTheOrderAndItsMirror)
{
    const auto& c = GetParam();
    EXPECT_EQ(kp::compareVersionStrings(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(kp::compareVersionStrings(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
}

INSTANTIATE_TEST_SUITE_P(Versions, CompareVersionStringsTable, ::testing::ValuesIn(versionCases),
                         describe);

TEST(CompareVersionStrings, BuiltInSelfTestPasses)
{
    const auto outcome = zeltest::runJuceUnitTest("Compare version strings");

    // Checked first, because a name that matches no test could look like a run without failures.
    ASSERT_TRUE(outcome.found);
    EXPECT_EQ(outcome.failures, 0) << outcome.messages.joinIntoString("\n");
    // Must change along with the number of checks in that unit test.
    EXPECT_EQ(outcome.passes, 10);
}
