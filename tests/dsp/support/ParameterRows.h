#pragma once

#include "dsp/core/EffectInfo.h"
#include "dsp/core/EffectRegistry.h"
#include "dsp/core/ParameterDescriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace dsptest
{
/** One row of a model's parameter table as a test expects it; a null unit means none. */
struct ExpectedRow
{
    const char* name;
    const char* unit;
    float minimum;
    float maximum;
    uint32_t curve;
};

inline std::string unitText(const char* unit)
{
    return unit != nullptr ? std::string(unit) : std::string("(none)");
}

/** Checks table row by row against expected. */
inline void expectParameterRows(const ParameterDescriptor* table,
                                const std::vector<ExpectedRow>& expected)
{
    ASSERT_NE(table, nullptr);

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE("row " + std::to_string(i));
        const auto& row = table[i];
        EXPECT_STREQ(row.name, expected[i].name);
        EXPECT_EQ(unitText(row.unit), unitText(expected[i].unit));
        EXPECT_FLOAT_EQ(row.minimum, expected[i].minimum);
        EXPECT_FLOAT_EQ(row.maximum, expected[i].maximum);
        EXPECT_EQ(row.curve, expected[i].curve);
        EXPECT_EQ(row.reserved, 0u);
    }
}

/** Checks the registry's table for type row by row against expected. */
inline void expectParameterRows(int type, const std::vector<ExpectedRow>& expected)
{
    expectParameterRows(EffectRegistry::parameterTable(type), expected);
}

/** What a model's getInfo is expected to report about itself. */
struct ExpectedInfo
{
    int numParameters;
    int kind;
    bool usesTempo;
    int latencySamples;
};

inline void expectInfo(const EffectInfo& info, const ExpectedInfo& expected)
{
    EXPECT_EQ(info.numParameters, expected.numParameters);
    EXPECT_EQ(info.kind, expected.kind);
    EXPECT_EQ(info.usesTempo, expected.usesTempo);
    EXPECT_EQ(info.latencySamples, expected.latencySamples);
}
} // namespace dsptest
