/*
 * Checks a parameter whose choices each carry a label and a float, so that the plain value is the
 * float of the chosen entry and not its index. Each test runs for the plain class and for the
 * engine class, selected by the boolean test parameter. Setting a plain value searches for the
 * nearest entry, and much of the file pins down how ties are settled. XML stores the entry's
 * value, so loading goes through the same search.
 */
#include "framework/core/parameters/EngineListParameter.h"
#include "framework/core/parameters/ListParameter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
constexpr auto infinity = std::numeric_limits<float>::infinity();

// Each value here equals its index, so these choices cannot show whether a test got the value or
// the index. Tests that need the difference build a list of their own.
kp::ListParameter::Choices selectorChoices()
{
    kp::ListParameter::Choices choices;
    choices.add("ECHO", 0.0f);
    choices.add("REP", 1.0f);
    choices.add("SWELL", 2.0f);
    return choices;
}

std::unique_ptr<kp::ListParameter> makeList(bool engine, int defaultIndex,
                                            const kp::ListParameter::Choices& choices)
{
    if (engine)
        return std::unique_ptr<kp::ListParameter>(kp::EngineListParameter::create(
            9, "selector_top", "Selector Top", 7, defaultIndex, choices, {}));

    juce::StringArray labels;
    juce::Array<float> values;

    // The plain class takes labels and values as two parallel arrays. Filling both in one pass
    // keeps entry i of one paired with entry i of the other, so both classes see the same choices.
    for (const auto& choice : choices)
    {
        labels.add(choice.label);
        values.add(choice.value);
    }

    return std::make_unique<kp::ListParameter>(9, "selector_top", "Selector Top", defaultIndex,
                                               labels, values, juce::String());
}

class ListParameterTest : public testing::TestWithParam<bool>
{
protected:
    std::unique_ptr<kp::ListParameter>
    make(int defaultIndex = 1, const kp::ListParameter::Choices& choices = selectorChoices())
    {
        return makeList(GetParam(), defaultIndex, choices);
    }
};

TEST_P(ListParameterTest, PlainValueIsTheChosenValue)
{
    // The values differ from their indexes on purpose: index 2 must read as 12, and index 1 as 0.
    kp::ListParameter::Choices choices;
    choices.add("low", -6.0f);
    choices.add("mid", 0.0f);
    choices.add("high", 12.0f);
    auto parameter = make(2, choices);

    EXPECT_EQ(parameter->getType(), GetParam() ? 9 : 8);
    EXPECT_EQ(parameter->getEngineIndex(), GetParam() ? 7 : -1);
    EXPECT_EQ(parameter->getValue(), 12.0f);
    EXPECT_EQ(parameter->getDefaultValue(), 12.0f);
    EXPECT_EQ(parameter->getNormalisedValue(), 1.0f);
    EXPECT_EQ(parameter->getValueText(true), "high");

    // Three choices have two intervals, so 0.5 * 2 gives index 1, "mid".
    parameter->setNormalisedValue(0.5f);
    EXPECT_EQ(parameter->getIndex(), 1);
    EXPECT_EQ(parameter->getValue(), 0.0f);
}

TEST_P(ListParameterTest, SetValuePicksTheNearestValueWithItsTieOrder)
{
    struct Case
    {
        float value;
        int index;
    };

    // Ties: index 0 wins; otherwise the highest of the tied indexes.
    const Case cases[] = {
        {0.0f, 0}, {0.5f, 0},  {0.51f, 1},   {1.0f, 1},     {1.5f, 2},      {1.49f, 1},
        {2.0f, 2}, {-5.0f, 0}, {1.0e30f, 2}, {infinity, 2}, {-infinity, 0}, {nan, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        auto parameter = make(1);
        parameter->setValue(c.value);
        EXPECT_EQ(parameter->getIndex(), c.index);
    }
}

TEST_P(ListParameterTest, EqualValuesPreferTheHighestIndexButNeverBeatTheFirst)
{
    kp::ListParameter::Choices choices;
    choices.add("a", 0.0f);
    choices.add("b", 5.0f);
    choices.add("c", 5.0f);
    choices.add("d", 10.0f);
    auto parameter = make(0, choices);

    // "b" and "c" both match exactly, and the higher index, 2, wins.
    parameter->setValue(5.0f);
    EXPECT_EQ(parameter->getIndex(), 2);
    // 7.5 is 2.5 away from the entries at 5 and from the one at 10, a tie between indexes 1, 2 and
    // 3 that goes to 3.
    parameter->setValue(7.5f);
    EXPECT_EQ(parameter->getIndex(), 3);
}

TEST_P(ListParameterTest, ShortListsAlwaysChooseTheFirst)
{
    kp::ListParameter::Choices one;
    one.add("only", 4.0f);
    auto parameter = make(0, one);

    // However far away the value is, the only entry is the nearest one, so the stored value stays
    // 4 and not 100.
    parameter->setValue(100.0f);
    EXPECT_EQ(parameter->getIndex(), 0);
    EXPECT_EQ(parameter->getValue(), 4.0f);
    EXPECT_EQ(parameter->getNormalisedValue(), 0.5f);
}

TEST_P(ListParameterTest, IndexesOutsideTheListNeverReadBeyondItsValues)
{
    auto parameter = make(1);
    // The index is limited to the last entry, 2, before it is used to look up a value.
    parameter->setIndex(10);
    EXPECT_EQ(parameter->getIndex(), 2);
    EXPECT_EQ(parameter->getValue(), 2.0f);
    parameter->setNormalisedValue(-3.0f);
    EXPECT_EQ(parameter->getValue(), 0.0f);
}

TEST_P(ListParameterTest, XmlStoresTheValue)
{
    kp::ListParameter::Choices choices;
    choices.add("mono", 0.0f);
    choices.add("wide", 0.75f);
    auto parameter = make(0, choices);
    parameter->setIndex(1);

    std::unique_ptr<juce::XmlElement> xml(parameter->createXml());
    EXPECT_EQ(xml->getTagName(), "parameter");
    EXPECT_EQ(xml->getStringAttribute("name"), "selector_top");
    // The file holds 0.75, the value of the entry, and not its index 1. 0.75 is exact in binary,
    // so the comparison needs no tolerance.
    EXPECT_EQ(xml->getDoubleAttribute("user_value"), 0.75);

    auto loaded = make(0, choices);
    ASSERT_TRUE(loaded->loadFromXml(*xml).wasOk());
    // Loading looks for the entry nearest to 0.75 and so arrives at index 1 again, starting from
    // index 0.
    EXPECT_EQ(loaded->getIndex(), 1);
}

TEST_P(ListParameterTest, ThreeValueListAtIndexTwoWritesTwo)
{
    auto parameter = make(1);
    parameter->setIndex(2);
    std::unique_ptr<juce::XmlElement> xml(parameter->createXml());
    EXPECT_EQ(xml->getDoubleAttribute("user_value"), 2.0);
}

TEST_P(ListParameterTest, CloneKeepsTheValues)
{
    auto parameter = make(1);
    std::unique_ptr<kp::Parameter> copy(parameter->clone());
    // Index 2 is found by searching the copy's own values, which shows that they were cloned along
    // with the labels. The original stays at 1.
    copy->setValue(2.0f);
    EXPECT_EQ(copy->getType(), parameter->getType());
    EXPECT_EQ(copy->getValue(), 2.0f);
    EXPECT_EQ(copy->getTextForIndex(2), "SWELL");
    EXPECT_EQ(parameter->getValue(), 1.0f);
}

// Names the two runs after the class they build, so that a failure tells which one is affected.
INSTANTIATE_TEST_SUITE_P(Classes, ListParameterTest, testing::Bool(),
                         [](const auto& info) {
                             return std::string(info.param ? "EngineListParameter"
                                                           : "ListParameter");
                         });
} // namespace
