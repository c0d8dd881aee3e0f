/*
 * Checks how ParameterRangeClamp rewrites parameter values inside an encoded preset state. The
 * helpers build such a state and read a value back, so the value checks go through kp::BinaryXml
 * on both sides of the call. The last test installs the clamp in a PresetManager and shows that an
 * imported bank is stored with the corrected values.
 */
#include "framework/presets/ParameterRangeClamp.h"

#include "framework/presets/BinaryXml.h"
#include "framework/presets/PresetXml.h"
#include "support/PresetFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

using kp::ParameterRangeClamp;

namespace
{
// The three numbers are the lower limit, the upper limit and the value used when the text gives no
// finite number.
std::map<juce::String, ParameterRangeClamp::Range> ranges()
{
    return {{"gain", {-20.0, 15.0, 0.0}}, {"mode", {0.0, 3.0, 1.0}}};
}

// The parameter named other holds nan in each state and has no range, so it shows whether unknown
// names stay untouched.
juce::MemoryBlock stateWith(const juce::String& gain, const juce::String& mode = "2")
{
    juce::XmlElement setup("setup");
    auto* effect = setup.createNewChildElement("effect");

    for (const auto& [id, value] :
         {std::pair{"gain", gain}, {"mode", mode}, {"other", juce::String("nan")}})
    {
        auto* parameter = effect->createNewChildElement("parameter");
        parameter->setAttribute("name", id);
        parameter->setAttribute("user_value", value);
    }

    return kp::BinaryXml::encode(setup);
}

// Needs content that decodes and has an effect child.
juce::String valueOf(const juce::MemoryBlock& content, const juce::String& id)
{
    const auto state = kp::BinaryXml::decode(content);

    for (auto* parameter : state->getChildByName("effect")->getChildIterator())
        if (parameter->getStringAttribute("name") == id)
            return parameter->getStringAttribute("user_value");

    return "missing";
}

TEST(ParameterRangeClampTest, ReplacesNonFiniteAndClampsOutOfRangeValues)
{
    const std::vector<std::pair<juce::String, double>> cases{
        {"nan", 0.0}, {"inf", 0.0},      {"-inf", 0.0},  {"abc", 0.0},   {"", 0.0},
        {"40", 15.0}, {"-1e300", -20.0}, {"1e999", 0.0}, {"-3.5", -3.5},
    };

    ParameterRangeClamp clamp(ranges());

    for (const auto& [text, expected] : cases)
    {
        // 1e999 overflows a double and takes the fallback 0 like inf, while -1e300 is finite and
        // is cut to the lower limit -20.
        auto content = stateWith(text);
        clamp.sanitise(content);
        EXPECT_DOUBLE_EQ(valueOf(content, "gain").getDoubleValue(), expected) << text;
        EXPECT_EQ(valueOf(content, "mode"), "2");
        EXPECT_EQ(valueOf(content, "other"), "nan"); // not in the table: left alone
    }
}

TEST(ParameterRangeClampTest, LeavesSafeAndForeignContentUntouched)
{
    ParameterRangeClamp clamp(ranges());

    for (auto content :
         {stateWith("1.25"), juce::MemoryBlock("not binary xml", 14), juce::MemoryBlock()})
    {
        // Copied before the call: even a state that decodes must come back byte for byte when its
        // values are in range.
        const auto before = content;
        clamp.sanitise(content);
        EXPECT_TRUE(content == before);
    }
}

TEST(ParameterRangeClampTest, ImportedPresetsAreStoredClamped)
{
    juce::MessageManager::getInstance();
    zeltest::TemporaryFolder folder;
    const auto file = folder.getChildFile("user.db");
    ASSERT_TRUE(kp::PresetManager::createDatabase(file));
    kp::PresetManager manager(zeltest::presetProductName, 0, file);
    ASSERT_TRUE(manager.open(true, false));
    ASSERT_TRUE(manager.insertBank(-1, "B", {}, false));
    manager.setContentSanitiser(std::make_unique<ParameterRangeClamp>(ranges()));

    const auto text =
        "<bank name=\"B\" product_name=\"Zel MIRVANE\"><preset index=\"0\" name=\"p\" flag=\"0\" "
        "product_name=\"Zel MIRVANE\" content=\"" +
        kp::PresetXml::encodeContent(stateWith("nan", "9")) + "\"/></bank>";
    ASSERT_TRUE(manager.importBank(-1, juce::parseXML(text), {}, false));

    juce::MemoryBlock stored;
    // Bank 0 is the empty one inserted above, so the import went to index 1. Its gain nan became 0
    // and its mode 9 was cut to 3.
    ASSERT_TRUE(manager.getPresetContent(1, 0, stored));
    EXPECT_EQ(valueOf(stored, "gain").getDoubleValue(), 0.0);
    EXPECT_EQ(valueOf(stored, "mode").getDoubleValue(), 3.0);
}
} // namespace
