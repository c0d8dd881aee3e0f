/*
 * Checks that the plain and the engine-backed bool parameter behave as the same two-step switch.
 * The parameterised tests run once for each row of boolClasses and reach the object through the
 * BoolParameter interface, so a difference between the classes shows up as a failure of one named
 * instance. A separate test at the end covers the engine index, where the two classes differ.
 */
#include "framework/core/parameters/BoolParameter.h"
#include "framework/core/parameters/EngineBoolParameter.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>

namespace
{
using BoolFactory = std::function<kp::BoolParameter*(bool defaultValue)>;

struct BoolClass
{
    const char* name;
    int typeId;
    BoolFactory create;
};

// Type ids are written as literals, so renumbering a type fails the tests. To cover another bool
// class, add a row whose factory result converts to BoolParameter*.
const BoolClass boolClasses[] = {
    {"BoolParameter", 4,
     [](bool d) { return kp::BoolParameter::create(1, "link", "Link", d, "Free", "Linked", {}); }},
    {"EngineBoolParameter", 5,
     [](bool d)
     { return kp::EngineBoolParameter::create(0, "power", "Power", 10000, d, "Off", "On", {}); }},
};

class BoolParameterTest : public testing::TestWithParam<BoolClass>
{
protected:
    std::unique_ptr<kp::BoolParameter> make(bool defaultValue) const
    {
        // The factories return raw pointers; the caller takes ownership here.
        return std::unique_ptr<kp::BoolParameter>(GetParam().create(defaultValue));
    }
};

TEST_P(BoolParameterTest, IsATwoStepSwitchOfItsType)
{
    auto parameter = make(true);
    EXPECT_EQ(parameter->getType(), GetParam().typeId);
    EXPECT_TRUE(parameter->isNormalisable());
    EXPECT_TRUE(parameter->isDiscrete());
    EXPECT_EQ(parameter->getNumSteps(), 2);
    EXPECT_TRUE(parameter->getDefaultBoolValue());
    EXPECT_EQ(parameter->getDefaultNormalisedValue(), 1.0f);
    EXPECT_EQ(parameter->getDefaultValue(), 1.0f);
    EXPECT_EQ(parameter->getDefaultIndex(), 1);
}

TEST_P(BoolParameterTest, NumbersFromOneHalfUpSwitchItOn)
{
    struct Case
    {
        float input;
        bool on;
    };

    // The threshold is inclusive: 0.4999 is off and 0.5 is on. Values outside 0 to 1 and
    // infinities land on the nearer side, and NaN counts as off.
    const Case cases[] = {
        {0.0f, false},
        {0.4999f, false},
        {0.5f, true},
        {1.0f, true},
        {-3.0f, false},
        {1.0e30f, true},
        {std::numeric_limits<float>::infinity(), true},
        {-std::numeric_limits<float>::infinity(), false},
        {std::numeric_limits<float>::quiet_NaN(), false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);

        for (const auto useNormalised : {true, false})
        {
            // Starting from the opposite state makes every case a real change, so the setter must
            // return true. For 0.5 the parameter starts off and must end on.
            auto parameter = make(!c.on);
            const auto changed = useNormalised ? parameter->setNormalisedValue(c.input)
                                               : parameter->setValue(c.input);
            EXPECT_TRUE(changed);
            EXPECT_EQ(parameter->getBoolValue(), c.on);
            EXPECT_EQ(parameter->getNormalisedValue(), c.on ? 1.0f : 0.0f);
            EXPECT_EQ(parameter->getValue(), c.on ? 1.0f : 0.0f);
            EXPECT_EQ(parameter->getIndex(), c.on ? 1 : 0);
        }
    }
}

TEST_P(BoolParameterTest, IndexAndTexts)
{
    auto parameter = make(false);
    const auto onText = parameter->getTextForIndex(1);
    const auto offText = parameter->getTextForIndex(0);

    EXPECT_NE(onText, offText);
    // Only index 1 has the on text; 2 and -1 give the off text.
    EXPECT_EQ(parameter->getTextForIndex(2), offText);
    EXPECT_EQ(parameter->getTextForIndex(-1), offText);
    EXPECT_EQ(parameter->getValueText(true), offText);

    // Setting is looser than the text lookup: -7 switches the parameter on, although the text for
    // -1 is the off text.
    EXPECT_TRUE(parameter->setIndex(-7));
    EXPECT_TRUE(parameter->getBoolValue());
    EXPECT_EQ(parameter->getValueText(false), onText);
    // Index 1 means the state already reached through -7, so no change is reported.
    EXPECT_FALSE(parameter->setIndex(1));
    EXPECT_TRUE(parameter->setBoolValue(false));
    EXPECT_FALSE(parameter->setBoolValue(false));
}

TEST_P(BoolParameterTest, CloneKeepsClassValueAndTexts)
{
    auto parameter = make(false);
    // Value and default now differ, so a clone that copied only one of them, or swapped them,
    // would fail below.
    parameter->setBoolValue(true);

    std::unique_ptr<kp::Parameter> copy(parameter->clone());
    EXPECT_EQ(copy->getType(), GetParam().typeId);
    EXPECT_EQ(copy->getEngineIndex(), parameter->getEngineIndex());
    EXPECT_TRUE(copy->getBoolValue());
    EXPECT_FALSE(copy->getDefaultBoolValue());
    // The default is off, so getting the on text shows that the text follows the current value.
    EXPECT_EQ(copy->getValueText(true), parameter->getTextForIndex(1));

    // Switching the copy off must leave the source on, which proves that they share no state.
    copy->setBoolValue(false);
    EXPECT_TRUE(parameter->getBoolValue());
}

// The row's name becomes part of the test name, so it must be unique and contain only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Classes, BoolParameterTest, testing::ValuesIn(boolClasses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EngineBoolParameter, FactorySetsTheEngineIndex)
{
    std::unique_ptr<kp::EngineBoolParameter> parameter(
        kp::EngineBoolParameter::create(0, "power", "Power", 10000, true, "Off", "On", {}));
    EXPECT_EQ(parameter->getEngineIndex(), 10000);

    // The plain factory takes no engine index, and the parameter must then report -1.
    std::unique_ptr<kp::BoolParameter> plain(
        kp::BoolParameter::create(-1, "link", "Link", false, "Free", "Linked", {}));
    EXPECT_EQ(plain->getEngineIndex(), -1);
    EXPECT_EQ(plain->getHostIndex(), -1);
}
} // namespace
