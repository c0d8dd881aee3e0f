/*
 * Checks how an effect holds its parameters, writes them to XML, reads them back and clones
 * itself. Most tests share a fixture whose parameters differ in whether they are saved and whether
 * presets may set them. Loading compares the class id and then applies the parameter elements one
 * by one to the live values, so an error part way keeps what was set before it. Tests therefore
 * move values away from the expected result first, so that a load which did nothing cannot pass.
 */
#include "framework/core/parameters/BoolParameter.h"
#include "framework/core/parameters/DiscreteParameter.h"
#include "framework/core/setup/Effect.h"
#include "framework/core/parameters/EngineBoolParameter.h"
#include "framework/core/parameters/FloatParameter.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** An effect like the product's: a non-preset power switch, two plain values and a link
    switch kept out of the state. */
class EffectTest : public testing::Test
{
protected:
    // Parameters are added in a fixed order that the tests rely on: power, in_level, time_sync,
    // link. They name the empty group, so they all land in the one group created first.
    EffectTest() : effect("TA_MIRVANE", "MIRVANE", 400, {})
    {
        effect.addGroup({}, {});
        auto* power =
            kp::EngineBoolParameter::create(0, "power", "Power", 10000, true, "Off", "On", {});
        // A preset load leaves this switch alone, while a state load sets it.
        power->setNonPreset(true);
        effect.addParameter(power, {});
        effect.addParameter(new kp::FloatParameter(1, "in_level", "In Level", "dB", {}, 0.0f), {});
        // The default is index 1 of the three choices, so valid indices run from 0 to 2.
        effect.addParameter(
            new kp::DiscreteParameter(2, "time_sync", "Time Sync", 1, {"1/4", "1/8", "1/16"}, {}),
            {});
        auto* link = new kp::BoolParameter(-1, "link", "Link", false, "Off", "On", {});
        // This keeps the switch out of the XML only. It still counts as a parameter and is still
        // cloned.
        link->setSavedInState(false);
        effect.addParameter(link, {});
    }

    // EXPECT is used because the ASSERT macros return without a value and so need a void function.
    std::unique_ptr<juce::XmlElement> parse(const char* text)
    {
        auto xml = juce::parseXML(juce::String(text));
        EXPECT_NE(xml, nullptr);
        return xml;
    }

    // Gives the value as a float for each kind of parameter: 0 or 1 for a switch, the index for a
    // discrete one. The id must exist, since the result of the lookup is used without a check.
    float value(const char* id) { return effect.findParameter(id)->getValue(); }

    kp::Effect effect;
};

TEST_F(EffectTest, KeepsParametersInOrderAndById)
{
    ASSERT_EQ(effect.getNumParameters(), 4);
    EXPECT_EQ(effect.getParameter(0)->getId(), "power");
    EXPECT_EQ(effect.getParameter(3)->getId(), "link");
    EXPECT_EQ(effect.findParameter("in_level"), effect.getParameter(1));
    // Parameter ids are matched with regard to case, unlike the XML tag names further down.
    EXPECT_EQ(effect.findParameter("IN_LEVEL"), nullptr);
    EXPECT_EQ(effect.findParameter("missing"), nullptr);
    EXPECT_EQ(effect.getParameter(2)->getOwner(), &effect);

    ASSERT_EQ(effect.getNumGroups(), 1);
    EXPECT_EQ(effect.getGroup(0).parameterIds,
              juce::StringArray({"power", "in_level", "time_sync", "link"}));
}

TEST_F(EffectTest, XmlHoldsTheSavedParametersInOrder)
{
    effect.findParameter("in_level")->setValue(-4.5f);
    std::unique_ptr<juce::XmlElement> xml(effect.createXml());

    EXPECT_EQ(xml->getTagName(), "effect");
    EXPECT_EQ(xml->getStringAttribute("id"), "TA_MIRVANE");
    // The parameters sit in a single "parameters" element, which is the only child of the effect
    // element.
    ASSERT_EQ(xml->getNumChildElements(), 1);
    const auto* parameters = xml->getChildByName("parameters");
    ASSERT_NE(parameters, nullptr);

    juce::StringArray names;
    for (const auto* child : parameters->getChildIterator())
        names.add(child->getStringAttribute("name"));

    // The link switch is missing because it is not saved in the state. The other names keep the
    // order in which they were added.
    EXPECT_EQ(names, juce::StringArray({"power", "in_level", "time_sync"}));
    // The value -4.5 has an exact binary form, so it can be compared without a tolerance.
    EXPECT_EQ(parameters->getChildElement(1)->getDoubleAttribute("user_value"), -4.5);
}

TEST_F(EffectTest, RoundTripThroughTextRestoresEveryValue)
{
    effect.findParameter("power")->setBoolValue(false);
    // The value 0.3 has no exact binary form, so the text must carry enough digits to give back
    // the same float.
    effect.findParameter("in_level")->setValue(0.3f);
    effect.findParameter("time_sync")->setIndex(2);
    // The caller owns the element from createXml(). The temporary pointer frees it once the text
    // has been made.
    const auto text = std::unique_ptr<juce::XmlElement>(effect.createXml())->toString();

    // Each value in the copy is set to something other than the saved one, so equality afterwards
    // can only come from the load.
    std::unique_ptr<kp::Effect> copy(effect.clone());
    copy->findParameter("power")->setBoolValue(true);
    copy->findParameter("in_level")->setValue(9.0f);
    copy->findParameter("time_sync")->setIndex(0);

    ASSERT_TRUE(copy->loadFromXml(*juce::parseXML(text), 0).wasOk());
    EXPECT_FALSE(copy->findParameter("power")->getBoolValue());
    EXPECT_EQ(copy->findParameter("in_level")->getValue(), 0.3f);
    EXPECT_EQ(copy->findParameter("time_sync")->getIndex(), 2);
}

TEST_F(EffectTest, PresetLoadSkipsNonPresetParametersAndStateLoadSetsThem)
{
    const auto xml = parse(R"(<effect id="TA_MIRVANE"><parameters>
        <parameter name="power" user_value="0"/>
        <parameter name="in_level" user_value="2"/></parameters></effect>)");

    // Both values are in the XML, but under the preset flag only in_level changes and power stays
    // on.
    ASSERT_TRUE(effect.loadFromXml(*xml, kp::Effect::presetLoadFlag).wasOk());
    EXPECT_EQ(value("power"), 1.0f);
    EXPECT_EQ(value("in_level"), 2.0f);

    // The same XML with mode 0 now switches power off, so the flag alone made the difference.
    ASSERT_TRUE(effect.loadFromXml(*xml, 0).wasOk());
    EXPECT_EQ(value("power"), 0.0f);
}

TEST_F(EffectTest, LoadIgnoresUnknownNamesAndOtherTagsAndKeepsUnmentionedValues)
{
    effect.findParameter("time_sync")->setIndex(2);
    // Tag names match without regard to case, so PARAMETERS and Parameter are read. The name
    // "retired" belongs to no parameter and passes without an error.
    const auto xml = parse(R"(<effect id="TA_MIRVANE"><PARAMETERS>
        <parameter name="retired" user_value="5"/>
        <comment name="in_level" user_value="7"/>
        <Parameter name="in_level" user_value="-1"/></PARAMETERS></effect>)");

    ASSERT_TRUE(effect.loadFromXml(*xml, 0).wasOk());
    EXPECT_EQ(value("in_level"), -1.0f);
    // Index 2 is not the default of 1, so the value was kept and not reset.
    EXPECT_EQ(value("time_sync"), 2.0f);
}

TEST_F(EffectTest, ElementWithoutParametersLoadsAndChangesNothing)
{
    effect.findParameter("in_level")->setValue(3.0f);
    // The parsed element is a temporary that lives until the end of this statement, long enough
    // for the load to read it.
    EXPECT_TRUE(effect.loadFromXml(*parse(R"(<effect id="TA_MIRVANE"/>)"), 0).wasOk());
    EXPECT_EQ(value("in_level"), 3.0f);
}

TEST_F(EffectTest, FailuresKeepTheValuesLoadedBeforeThem)
{
    struct Case
    {
        const char* text;
        const char* error;
    };

    // Each text starts with a valid in_level of 5 and then breaks. The first one also has a valid
    // time_sync of 0 after the broken element, which must not be applied.
    const Case cases[] = {
        {R"(<effect id="TA_MIRVANE"><parameters><parameter name="in_level" user_value="5"/>
            <parameter user_value="1"/><parameter name="time_sync" user_value="0"/>
            </parameters></effect>)",
         "Parameter is missing its \"name\" attribute, which is required"},
        {R"(<effect id="TA_MIRVANE"><parameters><parameter name="in_level" user_value="5"/>
            <parameter name="time_sync"/></parameters></effect>)",
         "missing \"user_value\" attribute"},
        {R"(<effect id="TA_MIRVANE"><parameters><parameter name="in_level" user_value="5"/>
            <parameter name="time_sync" user_value="two"/></parameters></effect>)",
         "invalid \"user_value\" attribute: \"two\""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        // The effect is shared by the cases, so both values are reset. Afterwards 5 shows that the
        // first element was applied, and index 1 that nothing after the error was.
        effect.findParameter("in_level")->setValue(0.0f);
        effect.findParameter("time_sync")->setIndex(1);

        const auto result = effect.loadFromXml(*parse(c.text), 0);
        EXPECT_EQ(result.getErrorMessage(), juce::String(c.error));
        EXPECT_EQ(value("in_level"), 5.0f);
        EXPECT_EQ(value("time_sync"), 1.0f);
    }
}

TEST_F(EffectTest, OtherClassIdsFail)
{
    // The id is matched with regard to case. A missing id reads as an empty string and gives the
    // same message with nothing between the quotes.
    for (const auto* text : {R"(<effect id="X"/>)", R"(<effect id="ta_mirvane"/>)", "<effect/>"})
    {
        const auto xml = parse(text);
        const auto result = effect.loadFromXml(*xml, 0);
        // The space at the end belongs to the message, so the comparison needs it.
        EXPECT_EQ(result.getErrorMessage(),
                  "Mismatching class id: \"TA_MIRVANE\" expected, got \"" +
                      xml->getStringAttribute("id") + "\" instead ");
    }
}

// The former id TA_DRAVEK makes the load succeed, but its parameters are not applied: drive keeps
// 1 although the XML says 9.
TEST(Effect, RenamedEffectAcceptsItsFormerIdWithoutReading)
{
    kp::Effect effect("TA_NEWDRAVEK", "Dravek", 400, {});
    effect.addGroup({}, {});
    effect.addParameter(new kp::FloatParameter(-1, "drive", "Drive", {}, {}, 1.0f), {});

    const auto xml = juce::parseXML(R"(<effect id="TA_DRAVEK"><parameters>
        <parameter name="drive" user_value="9"/></parameters></effect>)");
    EXPECT_TRUE(effect.loadFromXml(*xml, 0).wasOk());
    EXPECT_EQ(effect.findParameter("drive")->getValue(), 1.0f);
}

TEST_F(EffectTest, CloneIsAnIndependentPlainEffect)
{
    effect.getProperties().setValue("colour", "green");
    effect.findParameter("in_level")->setValue(-2.0f);

    std::unique_ptr<kp::Effect> copy(effect.clone());
    EXPECT_EQ(copy->getId(), "TA_MIRVANE");
    EXPECT_EQ(copy->getName(), "MIRVANE");
    EXPECT_EQ(copy->getEngineType(), 400);
    EXPECT_EQ(copy->getCategoryId(), "");
    EXPECT_EQ(copy->getProperties().getValue("colour"), "green");
    ASSERT_EQ(copy->getNumParameters(), 4);
    EXPECT_EQ(copy->getGroup(0).parameterIds, effect.getGroup(0).parameterIds);

    // Every clone must be a separate object that belongs to the copy, and a lookup by id in the
    // copy must find it. Value, type and both flags have to match the original.
    for (int i = 0; i < copy->getNumParameters(); ++i)
    {
        auto* original = effect.getParameter(i);
        auto* cloned = copy->getParameter(i);
        EXPECT_NE(cloned, original);
        EXPECT_EQ(cloned->getOwner(), copy.get());
        EXPECT_EQ(cloned->getType(), original->getType());
        EXPECT_EQ(cloned->getValue(), original->getValue());
        EXPECT_EQ(cloned->isSavedInState(), original->isSavedInState());
        EXPECT_EQ(cloned->isNonPreset(), original->isNonPreset());
        EXPECT_EQ(copy->findParameter(original->getId()), cloned);
    }

    // A change in the copy must not reach the original, which keeps -2.
    copy->findParameter("in_level")->setValue(6.0f);
    EXPECT_EQ(value("in_level"), -2.0f);
}

TEST(Effect, ParameterForAMissingGroupCreatesTheGroup)
{
    kp::Effect effect("TA_TEST", "Test", 400, {});
    effect.addGroup("main", "Main");
    effect.addParameter(new kp::FloatParameter(-1, "a", "A", {}, {}, 0.0f), "main");
    // No group "extra" was added, so adding the parameter appends one after "main" and the
    // parameter is not lost.
    effect.addParameter(new kp::FloatParameter(-1, "b", "B", {}, {}, 0.0f), "extra");

    ASSERT_EQ(effect.getNumGroups(), 2);
    EXPECT_EQ(effect.getGroup(0).displayName, "Main");
    EXPECT_EQ(effect.getGroup(0).parameterIds, juce::StringArray("a"));
    EXPECT_EQ(effect.getGroup(1).name, "extra");
    EXPECT_EQ(effect.getGroup(1).parameterIds, juce::StringArray("b"));
}
} // namespace
