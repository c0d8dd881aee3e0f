/*
 * Checks a parameter that picks one entry from a list of texts, holding its state as an index that
 * can also be read as a plain value or a normalised value. Each test runs twice, once for the
 * plain class and once for the engine class, with the boolean test parameter choosing which one is
 * built. The tests go in through one form, such as a normalised value, a plain value, an index or
 * XML, and read the result back through the others. Inputs outside the list are limited to its
 * ends, and NaN selects the default index.
 */
#include "framework/core/parameters/DiscreteParameter.h"
#include "framework/core/parameters/EngineDiscreteParameter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();

const juce::StringArray fourChoices{"1/4", "1/8", "1/16", "1/32"};

// Builds both classes with the same host index, id and name, so one set of expectations fits both.
// The engine class also takes an engine index, 12 here, where the plain one reports -1. Its
// create() returns a raw pointer, which is wrapped at once so that the caller owns the result
// either way.
std::unique_ptr<kp::DiscreteParameter> makeDiscrete(bool engine, int defaultIndex,
                                                    const juce::StringArray& choices)
{
    if (engine)
        return std::unique_ptr<kp::DiscreteParameter>(kp::EngineDiscreteParameter::create(
            5, "time_sync", "Time Sync", 12, defaultIndex, choices, {}));

    return std::make_unique<kp::DiscreteParameter>(5, "time_sync", "Time Sync", defaultIndex,
                                                   choices, juce::String());
}

class DiscreteParameterTest : public testing::TestWithParam<bool>
{
protected:
    std::unique_ptr<kp::DiscreteParameter> make(int defaultIndex = 1,
                                                const juce::StringArray& choices = fourChoices)
    {
        return makeDiscrete(GetParam(), defaultIndex, choices);
    }
};

TEST_P(DiscreteParameterTest, TypeAndDefaults)
{
    auto parameter = make(1);
    EXPECT_EQ(parameter->getType(), GetParam() ? 7 : 6);
    EXPECT_TRUE(parameter->isNormalisable());
    EXPECT_TRUE(parameter->isDiscrete());
    EXPECT_EQ(parameter->getNumSteps(), 4);
    EXPECT_EQ(parameter->getDefaultIndex(), 1);
    EXPECT_EQ(parameter->getDefaultValue(), 1.0f);
    // With four choices there are three intervals, so index 1 lies at 1 / (4 - 1).
    EXPECT_FLOAT_EQ(parameter->getDefaultNormalisedValue(), 1.0f / 3.0f);
    EXPECT_EQ(parameter->getIndex(), 1);
    EXPECT_EQ(parameter->getEngineIndex(), GetParam() ? 12 : -1);
}

TEST_P(DiscreteParameterTest, NormalisedValuesRoundToTheNearestStepWithinTheChoices)
{
    struct Case
    {
        float normalised;
        int index;
    };

    // The normalised value is scaled by 3 and rounded: 0.1666 gives 0.4998 and index 0, 0.1667
    // gives 0.5001 and index 1, and 0.5 gives 1.5, which rounds up to 2. NaN has no nearest step
    // and falls back to the default index 1.
    const Case cases[] = {
        {0.0f, 0},  {0.1666f, 0}, {0.1667f, 1},   {1.0f / 3.0f, 1}, {0.5f, 2},    {1.0f, 3},
        {-0.2f, 0}, {7.0f, 3},    {-infinity, 0}, {infinity, 3},    {1.0e30f, 3}, {nan, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.normalised);
        auto parameter = make(1);
        // Starts from an index other than the expected one, because the setter returns true only
        // when the index moves. The cases that expect 1 start from 0, the others from 1.
        parameter->setIndex(c.index == 1 ? 0 : 1);
        EXPECT_TRUE(parameter->setNormalisedValue(c.normalised));
        EXPECT_EQ(parameter->getIndex(), c.index);
        EXPECT_EQ(parameter->getValue(), (float)c.index);
        EXPECT_FLOAT_EQ(parameter->getNormalisedValue(), (float)c.index / 3.0f);
        EXPECT_EQ(parameter->getValueText(true), fourChoices[c.index]);
    }
}

TEST_P(DiscreteParameterTest, PlainValuesAndIndexesAreLimitedToTheChoices)
{
    struct Case
    {
        float value;
        int index;
    };

    // Halves round up, so 0.5 gives index 1. A value such as 1.0e30 does not fit in an int, so it
    // has to be limited before it is converted to an index.
    const Case cases[] = {
        {0.0f, 0},  {0.49f, 0},    {0.5f, 1},    {2.4f, 2},     {2.6f, 3},      {3.0f, 3},
        {-0.7f, 0}, {-1.0e30f, 0}, {1.0e30f, 3}, {infinity, 3}, {-infinity, 0}, {nan, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        auto parameter = make(1);
        parameter->setValue(c.value);
        EXPECT_EQ(parameter->getIndex(), c.index);
    }

    auto parameter = make(1);
    EXPECT_TRUE(parameter->setIndex(99));
    EXPECT_EQ(parameter->getIndex(), 3);
    // The index was limited from 99 to 3 above, so asking for 3 again is no change.
    EXPECT_FALSE(parameter->setIndex(3));
    EXPECT_TRUE(parameter->setIndex(-5));
    EXPECT_EQ(parameter->getIndex(), 0);
}

TEST_P(DiscreteParameterTest, OneChoiceSitsInTheMiddle)
{
    // With a single choice there are no intervals to divide by, so the normalised value is fixed
    // at 0.5 instead of being 0 / 0.
    auto parameter = make(0, {"only"});
    EXPECT_EQ(parameter->getNormalisedValue(), 0.5f);
    EXPECT_EQ(parameter->getDefaultNormalisedValue(), 0.5f);

    for (const auto x : {0.0f, 0.3f, 1.0f, nan})
    {
        // Index 0 is the only one possible, so no input, NaN included, can count as a change.
        EXPECT_FALSE(parameter->setNormalisedValue(x));
        EXPECT_EQ(parameter->getIndex(), 0);
    }
}

TEST_P(DiscreteParameterTest, TextForIndexIsEmptyOutsideTheChoices)
{
    auto parameter = make();
    EXPECT_EQ(parameter->getTextForIndex(2), "1/16");
    EXPECT_EQ(parameter->getTextForIndex(4), "");
    EXPECT_EQ(parameter->getTextForIndex(-1), "");
}

TEST_P(DiscreteParameterTest, XmlStoresTheIndexAndLoadsItBack)
{
    auto parameter = make(1);
    parameter->setIndex(3);
    std::unique_ptr<juce::XmlElement> xml(parameter->createXml());
    // The attribute holds the index itself, not the normalised value, which would be 1.0 here.
    EXPECT_EQ(xml->getDoubleAttribute("user_value"), 3.0);

    auto loaded = make(1);
    ASSERT_TRUE(loaded->loadFromXml(*xml).wasOk());
    EXPECT_EQ(loaded->getIndex(), 3);

    // Too large for a float, yet still accepted and limited to the last index rather than reported
    // as an error.
    xml->setAttribute("user_value", "1e300");
    ASSERT_TRUE(loaded->loadFromXml(*xml).wasOk());
    EXPECT_EQ(loaded->getIndex(), 3);

    xml->setAttribute("user_value", "-inf");
    ASSERT_TRUE(loaded->loadFromXml(*xml).wasOk());
    EXPECT_EQ(loaded->getIndex(), 0);

    // The step before left index 0, so reading 1 here shows that NaN selected the default and did
    // not merely keep the old index.
    xml->setAttribute("user_value", "NaN");
    ASSERT_TRUE(loaded->loadFromXml(*xml).wasOk());
    EXPECT_EQ(loaded->getIndex(), 1);
}

TEST_P(DiscreteParameterTest, CloneIsIndependent)
{
    auto parameter = make(1);
    parameter->setIndex(2);
    std::unique_ptr<kp::Parameter> copy(parameter->clone());
    EXPECT_EQ(copy->getType(), parameter->getType());
    EXPECT_EQ(copy->getIndex(), 2);
    EXPECT_EQ(copy->getDefaultIndex(), 1);
    EXPECT_EQ(copy->getTextForIndex(3), "1/32");

    // The copy moves to 0 while the original must stay at 2, so the two may not share their index.
    copy->setIndex(0);
    EXPECT_EQ(parameter->getIndex(), 2);
}

// Bool() supplies false and true, and the generator turns them into class names, so a failing test
// shows which class it ran with. The names must be unique and free of spaces to be valid test
// names.
INSTANTIATE_TEST_SUITE_P(Classes, DiscreteParameterTest, testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "EngineDiscreteParameter"
                                                           : "DiscreteParameter");
                         });
} // namespace
