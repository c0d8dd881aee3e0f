/*
 * Links a toggle button to a two-valued parameter in both directions: a click writes the parameter
 * inside a gesture and ends with an undo point, and a parameter change or state load updates the
 * button. Parameters with three choices, an empty id and a disabled button are expected to leave
 * value, log and history alone.
 */
#include "CarerTestCore.h"
#include "framework/ui/binders/ParameterSwitchCarer.h"

namespace
{
using carertest::CarerTest;

class ParameterSwitchCarerTest : public CarerTest
{
protected:
    juce::ToggleButton button{"switch"};
};

TEST_F(ParameterSwitchCarerTest, AClickSetsTheParameterInsideAGestureAndMakesOneUndoPoint)
{
    struct Case
    {
        const char* id;
        bool inverted;
        const char* snapshotName;
    };
    const Case cases[] = {{"power", false, "Power"},
                          {"power", true, "Power"},
                          {"pair", false, "Pair"},
                          {"pair", true, "Pair"}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + (c.inverted ? " inverted" : ""));
        // Puts the parameter at index 0 and restarts the history for each case, since the core is
        // shared by all four. The count of two below is then the starting snapshot plus the click.
        core->setParameterIndex(kp::ParameterAddress(c.id), 0, false, nullptr);
        core->resetUndoHistory("Default state");
        show(button);
        kp::ParameterSwitchCarer carer(*core, kp::ParameterAddress(c.id), button);
        carer.setInverted(c.inverted);
        carer.refresh();
        EXPECT_EQ(button.getToggleState(), c.inverted)
            << "off shows " << (c.inverted ? "on" : "off");
        log.take();

        mouse->click(button);

        EXPECT_EQ(core->parameter(c.id).getIndex(), 1);
        // The click moves the parameter to index 1 in every case. Only the button's picture of it
        // is inverted, so an inverted button goes from on to off.
        EXPECT_EQ(button.getToggleState(), !c.inverted);
        EXPECT_EQ(log.take(), "began " + juce::String(c.id) + ", ended " + c.id + ", undo");
        EXPECT_EQ(numSnapshots(), 2);
        EXPECT_EQ(newestSnapshotName(), c.snapshotName);
    }
}

TEST_F(ParameterSwitchCarerTest, ItFollowsEveryChangeOfItsParameterAndNothingElse)
{
    kp::ParameterSwitchCarer carer(*core, kp::ParameterAddress("power"), button);
    carer.refresh();
    // Captured while the parameter is still off, so that loading it later has a visible effect.
    std::unique_ptr<juce::XmlElement> offState(
        core->createStateXml(kp::PluginCore::presetStateMode));

    core->setParameterBoolValue(kp::ParameterAddress("power"), true, true, nullptr);
    EXPECT_TRUE(button.getToggleState());

    core->setParameterBoolValue(kp::ParameterAddress("link"), false, true, nullptr);
    // Puts the button out of step with "power", which is still on. A refresh caused by the "mix"
    // change would switch it back on and be noticed.
    button.setToggleState(false, juce::dontSendNotification);
    core->setParameterNormalisedValue(kp::ParameterAddress("mix"), 0.1f, true, nullptr);
    EXPECT_FALSE(button.getToggleState()) << "another parameter's change is not refreshed";

    core->setParameterBoolValue(kp::ParameterAddress("power"), true, false, nullptr);
    // Sets the button on by hand, so only the loaded off state can clear it.
    button.setToggleState(true, juce::dontSendNotification);
    ASSERT_TRUE(core->setStateFromXml(*offState, kp::PluginCore::presetStateMode).wasOk());
    EXPECT_FALSE(button.getToggleState()) << "a loaded state is shown";
}

TEST_F(ParameterSwitchCarerTest, ThreeChoicesADisabledButtonAndAnEmptyIdLeaveTheParameterAlone)
{
    show(button);
    {
        kp::ParameterSwitchCarer threeChoices(*core, kp::ParameterAddress("mode"), button);
        core->setParameterIndex(kp::ParameterAddress("mode"), 2, true, nullptr);
        // Index 2 is the top of the range, so a carer that did show this parameter would be likely
        // to turn the button on. It has to stay as set here.
        button.setToggleState(false, juce::dontSendNotification);
        threeChoices.refresh();
        EXPECT_FALSE(button.getToggleState()) << "a three-choice parameter is not shown";
        mouse->click(button);
        EXPECT_EQ(core->parameter("mode").getIndex(), 2);
    }
    // Counted once here and compared at the end, so it covers both the empty id and the disabled
    // button.
    const auto snapshots = numSnapshots();
    {
        kp::ParameterSwitchCarer inert(*core, kp::ParameterAddress(""), button);
        button.setToggleState(false, juce::dontSendNotification);
        log.take();
        mouse->click(button);
        core->setParameterBoolValue(kp::ParameterAddress("power"), true, true, nullptr);
        EXPECT_EQ(log.take(), "") << "no gesture, no undo point";
    }
    {
        // The carer is bound to a real two-valued parameter, so the disabled button alone is what
        // keeps the click from having an effect.
        kp::ParameterSwitchCarer disabled(*core, kp::ParameterAddress("power"), button);
        button.setEnabled(false);
        mouse->click(button);
        EXPECT_EQ(log.take(), "");
    }
    EXPECT_EQ(numSnapshots(), snapshots);
}
} // namespace
