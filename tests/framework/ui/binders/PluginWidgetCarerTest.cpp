/*
 * Checks when the static makeUndoPoint adds a snapshot: it does for a known parameter, and does
 * not for an unknown one, during a state load, or on a core that makes undo points at gesture end.
 */
#include "CarerTestCore.h"
#include "framework/ui/binders/PluginWidgetCarer.h"

namespace
{
using PluginWidgetCarerTest = carertest::CarerTest;

/** Tries to make an undo point while told of a state load. */
struct UndoPointWhileLoading : kp::PluginCore::Listener
{
    // Runs inside setStateFromXml, so the call below arrives in the middle of the load and must
    // leave the history at its single starting snapshot.
    void stateLoaded(kp::PluginCore* core, int) override
    {
        kp::PluginWidgetCarer::makeUndoPoint(*core, kp::ParameterAddress("mix"));
    }
};

TEST_F(PluginWidgetCarerTest, TheCarerUndoPointIsNamedAfterTheParameterAndTellsEveryListener)
{
    log.take();
    kp::PluginWidgetCarer::makeUndoPoint(*core, kp::ParameterAddress("width"));

    EXPECT_EQ(numSnapshots(), 2);
    EXPECT_EQ(newestSnapshotName(), "Width");
    EXPECT_EQ(log.take(), "undo");

    kp::PluginWidgetCarer::makeUndoPoint(*core, kp::ParameterAddress("nothing"));
    EXPECT_EQ(numSnapshots(), 2) << "no parameter, no undo point";
}

TEST_F(PluginWidgetCarerTest, NoCarerUndoPointWhileAStateLoads)
{
    UndoPointWhileLoading listener;
    core->addListener(&listener);
    std::unique_ptr<juce::XmlElement> state(core->createStateXml(kp::PluginCore::undoStateMode));

    ASSERT_TRUE(core->setStateFromXml(*state, kp::PluginCore::undoStateMode).wasOk());
    // The listener is a local, so it is removed before it goes out of scope.
    core->removeListener(&listener);

    EXPECT_EQ(numSnapshots(), 1);
}

TEST_F(PluginWidgetCarerTest, NoCarerUndoPointWhenTheCoreMakesThemAtGestureEnd)
{
    // Needs a core of its own, because the fixture's core does accept these undo points.
    carertest::CarerTestCore gestureEndCore(true);

    kp::PluginWidgetCarer::makeUndoPoint(gestureEndCore, kp::ParameterAddress("mix"));

    EXPECT_EQ(gestureEndCore.getUndoHistory().getNumSnapshots(), 1);
}
} // namespace
