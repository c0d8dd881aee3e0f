/*
 * Checks what the parameter classes share: reading and writing their XML element, the settings
 * that can be changed only before an effect takes ownership, and the defaults after construction.
 * Loading must either succeed completely or fail with an exact message and leave the value alone.
 * Small elements built by a helper supply the damaged and the valid input, and plain parameters of
 * three classes stand for the rest. An effect is created only where ownership matters.
 */
#include "framework/core/parameters/BoolParameter.h"
#include "framework/core/parameters/DiscreteParameter.h"
#include "framework/core/setup/Effect.h"
#include "framework/core/parameters/FloatParameter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A null name or value leaves that attribute out, which is different from an empty one: a missing
// value is reported as missing, an empty one as invalid.
std::unique_ptr<juce::XmlElement> parameterXml(const juce::String& tag, const char* name,
                                               const char* userValue)
{
    auto xml = std::make_unique<juce::XmlElement>(tag);

    if (name != nullptr)
        xml->setAttribute("name", name);

    if (userValue != nullptr)
        xml->setAttribute("user_value", userValue);

    return xml;
}

TEST(Parameter, RejectsDamagedElementsAndKeepsItsValue)
{
    struct Case
    {
        const char* tag;
        const char* name;
        const char* userValue;
        const char* error;
    };

    // Names must match exactly, including their case, and an absent name is reported as an empty
    // one. The value has to be a number from start to end, so "3 dB" is refused although it begins
    // with one.
    const Case cases[] = {
        {"param", "in_level", "1", "wrong parameter tag"},
        {"parameter", "x", "1", "wrong name: expected \"in_level\", got \"x\""},
        {"parameter", "IN_LEVEL", "1", "wrong name: expected \"in_level\", got \"IN_LEVEL\""},
        {"parameter", nullptr, "1", "wrong name: expected \"in_level\", got \"\""},
        {"parameter", "in_level", nullptr, "missing \"user_value\" attribute"},
        {"parameter", "in_level", "", "invalid \"user_value\" attribute: \"\""},
        {"parameter", "in_level", "loud", "invalid \"user_value\" attribute: \"loud\""},
        {"parameter", "in_level", "3 dB", "invalid \"user_value\" attribute: \"3 dB\""},
        {"parameter", "in_level", "-", "invalid \"user_value\" attribute: \"-\""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        kp::FloatParameter parameter(1, "in_level", "In Level", "dB", {}, -3.0f);
        // The value of 4 differs from the default of -3, so the test would notice a failed load
        // that reset the parameter as well as one that stored something.
        parameter.setValue(4.0f);

        const auto result = parameter.loadFromXml(*parameterXml(c.tag, c.name, c.userValue));
        EXPECT_TRUE(result.failed());
        EXPECT_EQ(result.getErrorMessage(), juce::String(c.error));
        EXPECT_EQ(parameter.getValue(), 4.0f);
    }
}

TEST(Parameter, TagIsComparedIgnoringCase)
{
    kp::FloatParameter parameter(1, "in_level", "In Level", "dB", {}, -3.0f);
    // Only the tag ignores case; the same change to the name is an error.
    EXPECT_TRUE(parameter.loadFromXml(*parameterXml("PARAMETER", "in_level", "2.5")).wasOk());
    EXPECT_EQ(parameter.getValue(), 2.5f);
}

TEST(Parameter, NaNGivesTheDefaultOfEveryClass)
{
    kp::FloatParameter gain(-1, "p", "P", "dB", {}, -3.0f);
    kp::BoolParameter link(-1, "p", "P", true, "Off", "On", {});
    kp::DiscreteParameter division(-1, "p", "P", 2, {"a", "b", "c"}, {});
    // Moves all three away from their defaults, so that each has to be brought back by the load.
    gain.setValue(1.0f);
    link.setBoolValue(false);
    division.setIndex(0);

    // The three share the id "p", so a single element is accepted by all of them. NaN is not an
    // error: loading succeeds and the default is taken.
    const auto xml = parameterXml("parameter", "p", "nan");
    EXPECT_TRUE(gain.loadFromXml(*xml).wasOk());
    EXPECT_TRUE(link.loadFromXml(*xml).wasOk());
    EXPECT_TRUE(division.loadFromXml(*xml).wasOk());

    EXPECT_EQ(gain.getValue(), -3.0f);
    EXPECT_TRUE(link.getBoolValue());
    EXPECT_EQ(division.getIndex(), 2);
}

TEST(Parameter, XmlRoundTripOfEachPlainClass)
{
    std::unique_ptr<kp::Parameter> parameters[] = {
        std::make_unique<kp::FloatParameter>(-1, "p", "P", "s", juce::String(), 0.3f),
        std::make_unique<kp::BoolParameter>(-1, "p", "P", true, "Off", "On", juce::String()),
        std::make_unique<kp::DiscreteParameter>(-1, "p", "P", 2, juce::StringArray{"a", "b", "c"},
                                                juce::String()),
    };

    for (auto& parameter : parameters)
    {
        SCOPED_TRACE(parameter->getType());
        std::unique_ptr<kp::Parameter> fresh(parameter->clone());
        // Clears the clone, which starts equal to its source, so that equality at the end can only
        // come from loading. A float parameter refuses the normalised setter, so the plain setter
        // below is the one that resets it. The sources hold 0.3, on and index 2, none of which is
        // 0.
        fresh->setNormalisedValue(0.0f);
        fresh->setValue(0.0f);

        // Through text, as the state travels.
        const auto text = std::unique_ptr<juce::XmlElement>(parameter->createXml())->toString();
        const auto parsed = juce::parseXML(text);
        ASSERT_NE(parsed, nullptr);
        ASSERT_TRUE(fresh->loadFromXml(*parsed).wasOk());
        // Compared exactly, so the text must carry enough digits to give back the same float for
        // 0.3.
        EXPECT_EQ(fresh->getValue(), parameter->getValue());
    }
}

TEST(Parameter, ConfigurationAppliesOnlyWhileUnowned)
{
    // Created with new because the effect takes over the pointer in addParameter() below; until
    // then the parameter has no owner and can be configured.
    auto* parameter = new kp::FloatParameter(3, "tone", "Tone", {}, {}, 0.0f);
    parameter->setEngineIndex(28);
    parameter->setNonPreset(true);
    parameter->addHostIndexBase(10);
    EXPECT_EQ(parameter->getEngineIndex(), 28);
    EXPECT_TRUE(parameter->isNonPreset());
    // The base is added to the index given at construction: 3 + 10 = 13.
    EXPECT_EQ(parameter->getHostIndex(), 13);

    kp::Effect effect("TA_TEST", "Test", 400, {});
    effect.addGroup({}, {});
    effect.addParameter(parameter, {});
    EXPECT_EQ(parameter->getOwner(), &effect);

    // Now that there is an owner these three calls are silently ignored, so the host index stays
    // 13 and does not become 23. Whether the parameter is saved in the state is not bound by this
    // rule and can still be changed.
    parameter->setEngineIndex(1);
    parameter->setNonPreset(false);
    parameter->addHostIndexBase(10);
    parameter->setSavedInState(false);
    EXPECT_EQ(parameter->getEngineIndex(), 28);
    EXPECT_TRUE(parameter->isNonPreset());
    EXPECT_EQ(parameter->getHostIndex(), 13);
    EXPECT_FALSE(parameter->isSavedInState());
}

TEST(Parameter, HostIndexBaseLeavesHiddenParametersHidden)
{
    kp::FloatParameter parameter(-1, "link", "Link", {}, {}, 0.0f);
    parameter.addHostIndexBase(10);
    // -1 marks a parameter that the host does not see. Adding the base to it would give 9 and
    // expose it under an index that may belong to another parameter.
    EXPECT_EQ(parameter.getHostIndex(), -1);
}

TEST(Parameter, ConstructionDefaults)
{
    kp::FloatParameter parameter(4, "mix", "Mix", "%", "grp", 50.0f);
    EXPECT_EQ(parameter.getId(), "mix");
    EXPECT_EQ(parameter.getName(), "Mix");
    EXPECT_EQ(parameter.getGroup(), "grp");
    EXPECT_EQ(parameter.getHostIndex(), 4);
    EXPECT_EQ(parameter.getEngineIndex(), -1);
    EXPECT_TRUE(parameter.isSavedInState());
    EXPECT_FALSE(parameter.isNonPreset());
    EXPECT_EQ(parameter.getOwner(), nullptr);
    EXPECT_TRUE(parameter.getProperties().getAllProperties().size() == 0);

    parameter.getProperties().setValue("Key", 1);
    // Keys in the properties are compared with case, so "key" does not find "Key".
    EXPECT_FALSE(parameter.getProperties().containsKey("key"));

    // The general interface also has a mode, a string and binary data. A float parameter has none
    // of them, so the setters report no change and the getters answer with 0 or empty results.
    EXPECT_FALSE(parameter.setMode(1));
    EXPECT_FALSE(parameter.setStringValue("x"));
    EXPECT_FALSE(parameter.setBinaryValue(juce::MemoryBlock(4, true)));
    EXPECT_EQ(parameter.getMode(), 0);
    EXPECT_EQ(parameter.getStringValue(), "");
    EXPECT_EQ(parameter.getBinaryValue().getSize(), 0u);
}
} // namespace
