/*
 * Tests the core from the host's side: bus layouts, automation parameters, AAX codes, the editor
 * and saved state. Each test gets its own core from the fixture, and the table-driven suites add
 * their cases on top of that same fixture. Parameter changes are followed in both directions, from
 * host to setup and from core to host. The state test sends values through XML and back, and
 * compares them exactly.
 */
#include "ProductTestSupport.h"

#include "framework/core/processor/PluginAutomation.h"
#include "framework/core/preferences/PreferencesSet.h"
#include "framework/core/processor/PluginProcessorBehaviourTest.h"
#include "framework/core/setup/PluginSetup.h"
#include "framework/ui/editor/PluginEditorComponent.h"

#include <vector>

namespace
{
using producttest::getNormalisedValue;

class CoreTest : public producttest::ProductTest
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use core
        // without checking it again.
        ASSERT_TRUE(start());
        core = createCore();
        ASSERT_NE(core, nullptr);
    }

    // Destroys the core while the members of the base fixture still exist.
    void TearDown() override { core.reset(); }

    std::unique_ptr<Core> core;
};

//==============================================================================
struct LayoutCase
{
    // Becomes the suffix of the test's name, so it must be unique in the suite and hold only
    // letters, digits or underscores.
    const char* name;
    // One channel count per bus, the main bus first. A 0 is a bus that exists but is disabled; an
    // empty list means there is no bus at all.
    std::vector<int> inputs, outputs;
    bool supported;
};

class CoreLayoutTest : public CoreTest, public ::testing::WithParamInterface<LayoutCase>
{
};

juce::Array<juce::AudioChannelSet> toBuses(const std::vector<int>& channelCounts)
{
    // Discrete sets carry a channel count but no speaker names, so discreteChannels(2) is not
    // equal to stereo(). The supported cases therefore show that the count decides.
    juce::Array<juce::AudioChannelSet> buses;

    for (const auto count : channelCounts)
        buses.add(count == 0 ? juce::AudioChannelSet::disabled()
                             : juce::AudioChannelSet::discreteChannels(count));

    return buses;
}

TEST_P(CoreLayoutTest, AcceptsExactlyMonoToMonoStereoToStereoAndMonoToStereo)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses = toBuses(GetParam().inputs);
    layout.outputBuses = toBuses(GetParam().outputs);

    EXPECT_EQ(core->isBusesLayoutSupported(layout), GetParam().supported);
}

// The last two cases are about second buses. {2, 3} to {2} is refused although its main pair, 2 to
// 2, is fine. {1, 2} to {2, 1} is accepted although its second pair, 2 to 1, would be refused as a
// main pair.
INSTANTIATE_TEST_SUITE_P(Layouts, CoreLayoutTest,
                         ::testing::Values(LayoutCase{"MonoToMono", {1}, {1}, true},
                                           LayoutCase{"StereoToStereo", {2}, {2}, true},
                                           LayoutCase{"MonoToStereo", {1}, {2}, true},
                                           LayoutCase{"StereoToMono", {2}, {1}, false},
                                           LayoutCase{"NoInputBus", {}, {2}, false},
                                           LayoutCase{"DisabledInputBus", {0}, {2}, false},
                                           LayoutCase{"NoOutputBus", {2}, {}, false},
                                           LayoutCase{"ThreeChannelOutput", {2}, {3}, false},
                                           LayoutCase{"ThreeChannelInput", {3}, {2}, false},
                                           LayoutCase{"WideSecondBus", {2, 3}, {2}, false},
                                           LayoutCase{"StereoSecondBus", {1, 2}, {2, 1}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

//==============================================================================
TEST_F(CoreTest, HostsSeeTheFortyCatalogParametersInOrder)
{
    // The position here is the host's parameter position, not the catalog's host index. They part
    // after "time_sync": "swell_top" is entry 7 but has host index 8, because 7 is unused. The two
    // links are absent, since hosts do not see them.
    const juce::StringArray expected{
        "power",       "in_level",    "mix",           "out_level",    "time_unsynced",
        "time_synced", "time_sync",   "swell_top",     "selector_top", "play1top",
        "play2top",    "play3top",    "play4top",      "rec1top",      "rec2top",
        "rec3top",     "rec4top",     "2nd_time_mult", "swell_bottom", "selector_bottom",
        "play1bottom", "play2bottom", "play3bottom",   "play4bottom",  "rec1bottom",
        "rec2bottom",  "rec3bottom",  "rec4bottom",    "tone",         "stereo_mode",
        "wow",         "eq_power",    "eq1_gain",      "eq1_freq",     "eq1_q",
        "eq2_gain",    "eq2_freq",    "eq2_q",         "stereo_show",  "noise"};
    const auto& parameters = core->getParameters();
    ASSERT_EQ(parameters.size(), expected.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto* automation = dynamic_cast<const kp::PluginAutomation*>(parameters[i]);
        ASSERT_NE(automation, nullptr);
        const kp::ParameterAddress address(expected[i]);

        // Hosts know a parameter by this string, for example "zamix", so changing the prefix or an
        // id would cut existing automation off from its parameter.
        EXPECT_EQ(automation->getParameterID(), "za" + expected[i]);
        EXPECT_EQ(automation->getName(100), core->getSetup()->getParameterName(address));
        EXPECT_FLOAT_EQ(automation->getDefaultValue(),
                        core->getSetup()->getParameterDefaultNormalisedValue(address));
        EXPECT_TRUE(automation->refersTo(address));
        // Addresses are case-sensitive. Each id has at least one lower-case letter, so its
        // upper-case form is a different address.
        EXPECT_FALSE(automation->refersTo(kp::ParameterAddress(expected[i].toUpperCase())));
    }

    // The loop compares the core with its own setup, so this fixed value is needed to catch both
    // being wrong together.
    EXPECT_EQ(parameters[0]->getDefaultValue(), 1.0f) << "power is on";
}

// Collects the ids of announced changes in the order they arrive, and ignores which core sent them
// and with what context.
class ParameterLog : public kp::PluginCore::Listener
{
public:
    void parameterValueChanged(kp::PluginCore*, const kp::ParameterAddress& address, void*) override
    {
        ids.add(address.parameterId);
    }

    juce::StringArray ids;
};

TEST_F(CoreTest, AHostValueOnTheMessageThreadReachesTheSetupAtOnceAndIsAnnounced)
{
    ParameterLog log;
    core->addListener(&log);
    // Position 2 is "mix" in the host's order.
    auto* mix = core->getParameters()[2];

    // No message loop runs between this call and the checks, so a change that was merely queued
    // would fail them.
    mix->setValueNotifyingHost(0.75f);

    EXPECT_FLOAT_EQ(getNormalisedValue(*core, "mix"), 0.75f);
    EXPECT_TRUE(log.ids.contains("mix"));
    EXPECT_TRUE(core->isDirty());
    // The log is a local object and the core outlives it, so it has to be removed before the test
    // ends.
    core->removeListener(&log);
}

TEST_F(CoreTest, AChangeInAGestureOfTheCoreIsSentToTheHostParameter)
{
    const kp::ParameterAddress mix("mix");
    core->beginParameterChangeGesture(mix, true);
    core->setParameterNormalisedValue(mix, 0.3f, true, nullptr);
    core->endParameterChangeGesture(mix, true);

    // Compares with the value the setup really holds and not with 0.3, so the test does not depend
    // on how the parameter rounds.
    EXPECT_FLOAT_EQ(core->getParameters()[2]->getValue(), getNormalisedValue(*core, "mix"));
    // Rules out that the two values agree merely because neither moved from the default.
    EXPECT_NE(core->getParameters()[2]->getValue(), core->getParameters()[2]->getDefaultValue());
}

//==============================================================================
struct AaxCase
{
    int inputs, outputs;
    bool audioSuite;
    juce::int32 id;
};

class CoreAaxTest : public CoreTest, public ::testing::WithParamInterface<AaxCase>
{
};

TEST_P(CoreAaxTest, GivesTheProductsCodeForItsLayouts)
{
    const auto& c = GetParam();
    // canonicalChannelSet turns the counts into named layouts: 1 gives mono and 2 gives stereo.
    EXPECT_EQ(core->getAAXPluginIDForMainBusConfig(
                  juce::AudioChannelSet::canonicalChannelSet(c.inputs),
                  juce::AudioChannelSet::canonicalChannelSet(c.outputs), c.audioSuite),
              c.id);
}

// Within each audioSuite group the codes are consecutive: mono to mono has the lowest, mono to
// stereo is one higher and stereo to stereo two higher.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CoreAaxTest,
    ::testing::Values(AaxCase{1, 1, true, 1786339681}, AaxCase{1, 2, true, 1786339682},
                      AaxCase{2, 2, true, 1786339683}, AaxCase{1, 1, false, 1784897889},
                      AaxCase{1, 2, false, 1784897890}, AaxCase{2, 2, false, 1784897891}));

TEST_F(CoreTest, OtherLayoutsGetJucesAaxCode)
{
    const auto stereo = juce::AudioChannelSet::stereo(), mono = juce::AudioChannelSet::mono();

    // The qualified call bypasses the core's override and gives the base class's own answer for
    // the same layout.
    EXPECT_EQ(core->getAAXPluginIDForMainBusConfig(stereo, mono, false),
              core->juce::AudioProcessor::getAAXPluginIDForMainBusConfig(stereo, mono, false));
}

//==============================================================================
TEST_F(CoreTest, WithoutSpriteArchivesTheEditorShowsTheReinstallMessage)
{
    const std::unique_ptr<juce::Component> content(core->createEditorContent());
    const auto* label = dynamic_cast<juce::Label*>(content.get());
    ASSERT_NE(label, nullptr);

    // The tests below use this component name to tell the message from the real editor.
    EXPECT_EQ(label->getName(), "error message");
    EXPECT_EQ(label->getText(), "Error loading graphic resources.\n\nTo fix the issue, please "
                                "re-install\nZel MIRVANE ver. 1.0.8");
}

TEST_F(CoreTest, WithItsSpriteArchivesInstalledTheEditorIsBuilt)
{
    const juce::File built(generated::installationBuild::assetsBox);
    // The archives must be in place before the content is created. They are copied into this
    // test's own installation, so the build's folder stays as it was.
    ASSERT_TRUE(built.copyDirectoryTo(installation.getSystemFolder().getChildFile("assets_box")));

    const std::unique_ptr<juce::Component> content(core->createEditorContent());
    ASSERT_NE(content, nullptr);
    EXPECT_NE(content->getName(), "error message");
}

TEST_F(CoreTest, TheEditorIsTheShellAroundTheContentAtItsSize)
{
    ASSERT_TRUE(core->hasEditor());
    // Owned by this scope, so the editor is gone before TearDown destroys the processor it refers
    // to.
    const std::unique_ptr<juce::AudioProcessorEditor> editor(core->createEditorIfNeeded());
    const auto* shell = dynamic_cast<kp::PluginEditorComponent*>(editor.get());
    ASSERT_NE(shell, nullptr);
    ASSERT_NE(shell->getContent(), nullptr);

    // No archives are installed here, so the content is the message label. That is enough to show
    // that the shell takes the size of its content without adding a border.
    EXPECT_EQ(shell->getContent()->getName(), "error message");
    EXPECT_EQ(shell->getBounds().getWidth(), shell->getContent()->getWidth());
    EXPECT_EQ(shell->getBounds().getHeight(), shell->getContent()->getHeight());
    EXPECT_EQ(&shell->processor, core.get());
}

//==============================================================================
TEST_F(CoreTest, PassesTheProcessorSelfTest)
{
    kp::PluginProcessorBehaviourTest selfTest;
    juce::UnitTestRunner runner;
    // Failures are collected in the result and reported by the expectations below, instead of
    // stopping in a JUCE assertion.
    runner.setAssertOnFailure(false);
    runner.runTests({&selfTest});

    ASSERT_EQ(runner.getNumResults(), 1);
    const auto* result = runner.getResult(0);
    EXPECT_EQ(result->failures, 0) << result->messages.joinIntoString("\n");
    // A self-test that checked nothing would also have no failures, so at least one pass is
    // required.
    EXPECT_GT(result->passes, 0);
}

TEST_F(CoreTest, OnlyARealFalseSwitchesTheUnsavedChangesQuestionOff)
{
    const struct
    {
        const char* stored; // the text in "preferences.xml"
        bool confirms;
    } table[] = {{"true", true}, {"false", false}, {"garbage", true}, {"", true},
                 {"0", true},    {"\"false\"", true}, {"null", true}};

    auto& preferences = *resources->getPreferencesSet();

    for (const auto& row : table)
    {
        // The text is parsed as JSON, so just the second row stores a boolean false. "0" becomes a
        // number, the quoted "false" a string, and "garbage", the empty text and "null" become a
        // void value; these must all leave the question on.
        preferences.setValue(kp::PreferencesSet::confirmLosingChangesId,
                             juce::JSON::fromString(row.stored), false, false);
        EXPECT_EQ(core->shouldConfirmLosingChanges(), row.confirms) << row.stored;
    }
}

/** Every "parameter" element below state, at any depth. */
void collectParameters(juce::XmlElement& state, juce::Array<juce::XmlElement*>& found)
{
    for (auto* child : state.getChildIterator())
    {
        if (child->hasTagName("parameter"))
            found.add(child);

        // Descends into every child, parameter elements included. Elements are collected in
        // document order, which lets two states be compared position by position.
        collectParameters(*child, found);
    }
}

TEST_F(CoreTest, SavingALoadedStateGivesBackEveryValueExactly)
{
    auto& setup = *core->getSetup();
    const std::unique_ptr<juce::XmlElement> state(
        core->createStateXml(kp::PluginCore::presetStateMode));
    juce::Array<juce::XmlElement*> parameters;
    collectParameters(*state, parameters);
    // The forty parameters hosts see plus the two links, which are saved although no host can
    // reach them.
    ASSERT_EQ(parameters.size(), 42);

    // Values a user would save, away from the ends and not exact in binary: a continuous
    // parameter at 37 % of its range rounded to two decimals, a stepped one at mid travel.
    for (auto* element : parameters)
    {
        const kp::ParameterAddress address(element->getStringAttribute("name"));
        auto* parameter = setup.findParameter(address);
        ASSERT_NE(parameter, nullptr) << address.parameterId;

        // Such a parameter has no range to pick from and keeps the value it was saved with.
        if (!parameter->isNormalisable())
            continue;

        // The ends of the range are found by moving the live parameter to them. With ends of 0 and
        // 10, the value below would be 3.7.
        parameter->setNormalisedValue(0.0f);
        const auto atZero = (double)parameter->getValue();
        parameter->setNormalisedValue(1.0f);
        const auto atOne = (double)parameter->getValue();
        // Gives a stepped parameter one of its real steps to save. It also leaves a continuous one
        // away from its 37 % value, so a load that did nothing would be noticed.
        parameter->setNormalisedValue(0.5f);

        const auto value = parameter->isDiscrete()
                               ? (double)parameter->getValue()
                               : std::round((atZero + 0.37 * (atOne - atZero)) * 100.0) / 100.0;
        element->setAttribute("user_value", juce::String(value, 2));
    }

    ASSERT_TRUE(core->setStateFromXml(*state, kp::PluginCore::presetStateMode).wasOk());
    const std::unique_ptr<juce::XmlElement> saved(
        core->createStateXml(kp::PluginCore::presetStateMode));
    juce::Array<juce::XmlElement*> savedParameters;
    collectParameters(*saved, savedParameters);
    ASSERT_EQ(savedParameters.size(), parameters.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto id = parameters[i]->getStringAttribute("name");
        ASSERT_EQ(savedParameters[i]->getStringAttribute("name"), id);
        // Both texts are narrowed to float, the type a parameter holds, so differently written
        // digits do not matter. The values themselves must be equal, with no tolerance.
        EXPECT_EQ((float)savedParameters[i]->getDoubleAttribute("user_value"),
                  (float)parameters[i]->getDoubleAttribute("user_value"))
            << id << " loaded as " << parameters[i]->getStringAttribute("user_value");
    }
}
} // namespace
