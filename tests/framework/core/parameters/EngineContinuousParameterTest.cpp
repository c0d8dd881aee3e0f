/*
 * Checks a continuous parameter whose plain and normalised values are linked by a conversion that
 * depends on the engine type of the effect owning it. Without an owner the parameter cannot
 * convert and refuses changes. The fixture uses an owner with an unknown engine type, so
 * conversions give the fixed answer -1000 and the tests can tell a converted value from one that
 * was stored directly. The remaining tests cover limits, the threshold for a change, NaN, XML and
 * cloning along with the effect.
 */
#include "framework/core/setup/Effect.h"
#include "framework/core/parameters/EngineContinuousParameter.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace
{
// No model is registered under this type, so the registry answers every conversion with -1000.
constexpr int unknownEngineType = 400;
constexpr float unknownTypeValue = -1000.0f;

// Returns a raw pointer that the caller must hand on, either to an effect, which becomes its
// owner, or to a smart pointer. The host index is 1, the engine index 0 and the default -6 dB.
kp::EngineContinuousParameter* makeLevel()
{
    return kp::EngineContinuousParameter::create(1, "in_level", "In Level", 0, "dB", {}, -6.0f);
}

/** The parameter owned by an effect whose engine type the registry does not know. */
class EngineContinuousParameterTest : public testing::Test
{
protected:
    EngineContinuousParameterTest() : effect("TA_TEST", "Test", unknownEngineType, {})
    {
        effect.addGroup({}, {});
        effect.addParameter(makeLevel(), {});
        // The effect owns the parameter from here on; this pointer only refers to it and is valid
        // as long as the effect lives.
        parameter = effect.findParameter("in_level");
    }

    kp::Effect effect;
    kp::Parameter* parameter = nullptr;
};

TEST(EngineContinuousParameter, UnownedParameterKnowsNoNormalisedValueAndRefusesToConvert)
{
    std::unique_ptr<kp::EngineContinuousParameter> level(makeLevel());
    EXPECT_EQ(level->getType(), 2);
    EXPECT_TRUE(level->isNormalisable());
    EXPECT_FALSE(level->isDiscrete());
    EXPECT_EQ(level->getEngineIndex(), 0);
    EXPECT_EQ(level->getValue(), -6.0f);
    EXPECT_EQ(level->getDefaultValue(), -6.0f);
    // With no owner there is no engine type to convert for, and -1, which lies outside the
    // normalised range, says so.
    EXPECT_EQ(level->getNormalisedValue(), -1.0f);
    EXPECT_EQ(level->getDefaultNormalisedValue(), -1.0f);
    EXPECT_EQ(level->getValueText(true), "-6.0 dB");

    // Both setters need the conversion to keep the two values in step, so they return false and
    // leave both as they were.
    EXPECT_FALSE(level->setValue(2.0f));
    EXPECT_FALSE(level->setNormalisedValue(0.5f));
    EXPECT_EQ(level->getValue(), -6.0f);
    EXPECT_EQ(level->getNormalisedValue(), -1.0f);
}

TEST_F(EngineContinuousParameterTest, UnknownEngineTypeGivesTheRegistrysUnknownValue)
{
    EXPECT_EQ(parameter->getDefaultNormalisedValue(), unknownTypeValue);
    EXPECT_EQ(parameter->getNormalisedValue(), unknownTypeValue);

    // The plain value is kept, but the normalised value cannot move, so nothing "changed".
    EXPECT_FALSE(parameter->setValue(3.0f));
    EXPECT_EQ(parameter->getValue(), 3.0f);
    EXPECT_EQ(parameter->getNormalisedValue(), unknownTypeValue);

    // The stored normalised value moves from -1000 to 0.5, which is a change. The plain value is
    // then converted from it, becomes -1000 as well, and is shown as "-oo" in dB.
    EXPECT_TRUE(parameter->setNormalisedValue(0.5f));
    EXPECT_EQ(parameter->getNormalisedValue(), 0.5f);
    EXPECT_EQ(parameter->getValue(), unknownTypeValue);
    EXPECT_EQ(parameter->getValueText(true), "-oo");
}

TEST_F(EngineContinuousParameterTest, NormalisedValuesStayWithinZeroToOne)
{
    struct Case
    {
        float input;
        float stored;
    };

    // The input is limited to 0 to 1 before it is stored. The loop reuses one parameter, so
    // infinity finds 1.0 already stored by the case before it; for that reason only the stored
    // value says anything, not whether a change was reported.
    const Case cases[] = {
        {0.25f, 0.25f},
        {-3.0f, 0.0f},
        {7.0f, 1.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
        {std::numeric_limits<float>::quiet_NaN(), 0.0f}, // the default, -1000 here, limited
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        parameter->setNormalisedValue(c.input);
        EXPECT_EQ(parameter->getNormalisedValue(), c.stored);
    }
}

TEST_F(EngineContinuousParameterTest, ChangeNeedsAMoveOfMoreThanOneMillionth)
{
    parameter->setNormalisedValue(0.5f);
    // A step of 5.0e-7 is under the threshold of 1.0e-6 but well above the spacing of floats near
    // 0.5, about 6.0e-8, so the two inputs really differ. The next step is over the threshold
    // whether it is measured from 0.5 or from 0.5 + 5.0e-7.
    EXPECT_FALSE(parameter->setNormalisedValue(0.5f + 5.0e-7f));
    EXPECT_TRUE(parameter->setNormalisedValue(0.5f + 5.0e-6f));
}

TEST_F(EngineContinuousParameterTest, NaNFromAnywhereGivesTheDefaultValue)
{
    // Moves away from the default of -6 first, so that the return to it can be seen.
    parameter->setValue(2.0f);
    parameter->setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(parameter->getValue(), -6.0f);

    parameter->setValue(2.0f);
    juce::XmlElement xml("parameter");
    xml.setAttribute("name", "in_level");
    xml.setAttribute("user_value", "nan");
    ASSERT_TRUE(parameter->loadFromXml(xml).wasOk());
    EXPECT_EQ(parameter->getValue(), -6.0f);
}

TEST_F(EngineContinuousParameterTest, XmlStoresThePlainValue)
{
    parameter->setValue(-12.5f);
    std::unique_ptr<juce::XmlElement> xml(parameter->createXml());
    EXPECT_EQ(xml->getStringAttribute("name"), "in_level");
    // -12.5 is exact in binary, so it can be compared without a tolerance after passing through
    // text.
    EXPECT_EQ(xml->getDoubleAttribute("user_value"), -12.5);

    std::unique_ptr<kp::Effect> copy(effect.clone());
    auto* loaded = copy->findParameter("in_level");
    // The clone starts with the source's value of -12.5. Without this reset the check after
    // loading would pass even if nothing had been loaded.
    loaded->setValue(0.0f);
    ASSERT_TRUE(loaded->loadFromXml(*xml).wasOk());
    EXPECT_EQ(loaded->getValue(), -12.5f);
}

TEST_F(EngineContinuousParameterTest, CloneKeepsValuesAndBelongsToTheNewEffect)
{
    // Setting the normalised value directly is needed here, since a plain value would be converted
    // to -1000 for this engine type.
    parameter->setNormalisedValue(0.75f);
    std::unique_ptr<kp::Effect> copy(effect.clone());
    auto* cloned = copy->findParameter("in_level");

    EXPECT_EQ(cloned->getType(), 2);
    EXPECT_EQ(cloned->getOwner(), copy.get());
    EXPECT_EQ(cloned->getNormalisedValue(), 0.75f);
    // The default is still converted through the new owner, which has the same unknown engine
    // type, so it does not take over the 0.75.
    EXPECT_EQ(cloned->getDefaultNormalisedValue(), unknownTypeValue);
    EXPECT_EQ(cloned->getUnit(), "dB");

    cloned->setNormalisedValue(0.1f);
    EXPECT_EQ(parameter->getNormalisedValue(), 0.75f);
}
} // namespace
