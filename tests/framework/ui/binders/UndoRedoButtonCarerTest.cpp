/*
 * Steps an undo and a redo button through a history of two snapshots made by one real click on a
 * switch. After each step it compares the parameter, the switch and which buttons are enabled, as
 * loading a snapshot has to reach all carers.
 */
#include "CarerTestCore.h"
#include "framework/ui/binders/ParameterSwitchCarer.h"
#include "framework/ui/binders/UndoRedoButtonCarer.h"

namespace
{
using UndoRedoButtonCarerTest = carertest::CarerTest;

TEST_F(UndoRedoButtonCarerTest, UndoAndRedoButtonsFollowAndStepThroughTheHistory)
{
    juce::TextButton undoButton("undo"), redoButton("redo");
    juce::ToggleButton power("power");
    show(power);
    // The last argument selects the direction: false steps back, true steps forward.
    kp::UndoRedoButtonCarer undo(*core, undoButton, false), redo(*core, redoButton, true);
    kp::ParameterSwitchCarer powerCarer(*core, kp::ParameterAddress("power"), power);
    for (kp::PluginWidgetCarer* carer :
         std::initializer_list<kp::PluginWidgetCarer*>{&undo, &redo, &powerCarer})
        carer->refresh();

    EXPECT_FALSE(undoButton.isEnabled()) << "one snapshot at start-up";
    EXPECT_FALSE(redoButton.isEnabled());

    mouse->click(power);
    EXPECT_TRUE(core->parameter("power").getBoolValue());
    EXPECT_TRUE(undoButton.isEnabled());
    EXPECT_FALSE(redoButton.isEnabled());

    undo.buttonClicked(&undoButton);
    EXPECT_FALSE(core->parameter("power").getBoolValue());
    EXPECT_FALSE(power.getToggleState()) << "the loaded snapshot refreshes the other carers";
    EXPECT_FALSE(undoButton.isEnabled());
    EXPECT_TRUE(redoButton.isEnabled());

    redo.buttonClicked(&redoButton);
    EXPECT_TRUE(core->parameter("power").getBoolValue());
    EXPECT_TRUE(undoButton.isEnabled());
    EXPECT_FALSE(redoButton.isEnabled());

    // Called directly, because the button is disabled by now. The cursor stays at 1, the newest of
    // snapshots 0 and 1.
    redo.buttonClicked(&redoButton);
    EXPECT_EQ(core->getUndoHistory().getCursor(), 1) << "nothing to redo";
}
} // namespace
