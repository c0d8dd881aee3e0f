/*
 * Runs a table of floats through kp::formatNumber and kp::formatNumberShort with the same kilo and
 * milli switches and compares both texts exactly. The trace names the failing row, since one loop
 * covers the whole table.
 */
#include "framework/core/util/FormatNumber.h"

#include <gtest/gtest.h>

namespace
{
struct FormatCase
{
    float value;
    bool kilo;
    bool milli;
    const char* full;
    const char* shortForm;
};

// The full form shows three significant digits and the short form two, so 12600 with kilo gives
// 12.6 k and 13 k. Whole digits are kept when no prefix applies (1500 stays 1500), and negative
// zero loses its sign.
const FormatCase formatCases[] = {
    {0.0f, false, false, "0.0", "0.0"},           {-0.0f, true, true, "0.0", "0.0"},
    {-0.5f, false, false, "-0.500", "-0.50"},     {0.25f, false, false, "0.250", "0.25"},
    {5.0f, false, false, "5.00", "5.0"},          {-50.0f, false, false, "-50.0", "-50"},
    {440.0f, false, false, "440", "440"},         {999.7f, false, false, "1000", "1000"},
    {1500.0f, false, false, "1500", "1500"},      {1500.0f, true, false, "1.50 k", "1.5 k"},
    {-1500.0f, true, false, "-1.50 k", "-1.5 k"}, {12600.0f, true, false, "12.6 k", "13 k"},
    {999.0f, true, false, "999", "999"},          {0.25f, false, true, "250 m", "250 m"},
    {0.05f, false, true, "50.0 m", "50 m"},       {0.005f, false, true, "5.00 m", "5.0 m"},
    {-0.005f, false, true, "-5.00 m", "-5.0 m"},  {1.5f, false, true, "1.50", "1.5"},
    {2000.0f, false, true, "2000", "2000"},
};

TEST(FormatNumber, FormatsEachRangeWithItsDigitsAndPrefix)
{
    for (const auto& c : formatCases)
    {
        SCOPED_TRACE(testing::Message() << c.value << " kilo " << c.kilo << " milli " << c.milli);
        EXPECT_EQ(kp::formatNumber(c.value, c.kilo, c.milli), juce::String(c.full));
        EXPECT_EQ(kp::formatNumberShort(c.value, c.kilo, c.milli), juce::String(c.shortForm));
    }
}
} // namespace
