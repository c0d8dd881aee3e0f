/*
 * Checks the undo history first as a bare list with a cursor, then as a core fills and reads it.
 * In the core tests a change sets a parameter and pushes a snapshot, while an undo or redo moves
 * the cursor and loads the snapshot found there. The load mode matters: an undo load keeps the
 * list, and a host load replaces it with one entry. A recording listener shows which notices the
 * core sends and in what order.
 */
#include "PluginCoreTestDoubles.h"

#include "framework/core/processor/UndoHistory.h"

#include <gtest/gtest.h>

namespace
{
using coretest::TestCore;
using kp::PluginCore;

juce::String namesOf(const PluginCore::UndoHistory& history)
{
    juce::StringArray names;

    for (int i = 0; i < history.getNumSnapshots(); ++i)
        names.add(history.getName(i));

    return names.joinIntoString(", ");
}

TEST(UndoHistoryTest, PushDropsTheRedoBranch)
{
    PluginCore::UndoHistory history;
    EXPECT_EQ(history.getCursor(), -1);
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());

    for (const auto* name : {"Default", "A", "B", "C"})
        history.push(new juce::XmlElement("setup"), name);

    // Four pushes left the cursor at 3. Moving it to 1 makes "A" current, with "B" and "C" open to
    // redo, and the next push removes both before adding "D" at index 2.
    history.setCursor(1); // two undos
    EXPECT_TRUE(history.canUndo());
    EXPECT_TRUE(history.canRedo());

    history.push(new juce::XmlElement("setup"), "D");
    EXPECT_EQ(namesOf(history), "Default, A, D");
    EXPECT_EQ(history.getCursor(), 2);
    EXPECT_FALSE(history.canRedo());

    // An index outside the list is ignored rather than clamped, so the cursor stays at 2.
    history.setCursor(3); // no such snapshot
    history.setCursor(-1);
    EXPECT_EQ(history.getCursor(), 2);
    EXPECT_EQ(history.getSnapshot(3), nullptr);
    EXPECT_EQ(history.getName(3), "");

    history.clear();
    EXPECT_EQ(history.getNumSnapshots(), 0);
    EXPECT_EQ(history.getCursor(), -1);
}

//==============================================================================
class CoreUndoTest : public ::testing::Test
{
protected:
    explicit CoreUndoTest(const PluginCore::Settings& settings = PluginCore::Settings())
        : core(settings)
    {
        core.addListener(&listener);
    }

    // The listener is declared after the core and so destroyed before it; it has to be
    // unregistered here, while both still exist.
    ~CoreUndoTest() override { core.removeListener(&listener); }

    float time() { return core.getSetup()->getParameterNormalisedValue(timeAddress); }

    /** A change as a carer makes it: the value, then an undo point named after it. */
    void edit(float value)
    {
        core.setParameterNormalisedValue(timeAddress, value, true, nullptr);
        core.pushUndoPoint(core.getSetup()->getParameterName(timeAddress));
    }

    /** What the undo and redo buttons do. */
    void step(int delta)
    {
        auto& history = core.getUndoHistory();
        // The cursor moves first because the snapshot is read at its new place. A step beyond
        // either end leaves the cursor alone and loads the current snapshot again.
        history.setCursor(history.getCursor() + delta);
        core.setStateFromXml(*history.getSnapshot(history.getCursor()), PluginCore::undoStateMode);
    }

    const kp::ParameterAddress timeAddress{"time"};
    // Declared before the core, so JUCE is initialised before the core is built and shut down
    // after it is gone.
    juce::ScopedJuceInitialiser_GUI juce;
    TestCore core;
    coretest::RecordingListener listener;
};

TEST_F(CoreUndoTest, StartsWithTheDefaultStateOnly)
{
    const auto& history = core.getUndoHistory();
    EXPECT_EQ(namesOf(history), "Default state");
    EXPECT_EQ(history.getCursor(), 0);
    EXPECT_FALSE(history.canUndo());
    EXPECT_FALSE(history.canRedo());
    // A snapshot carries the tempo but no dirty flag; loading it for an undo marks the state dirty
    // by itself.
    EXPECT_TRUE(history.getSnapshot(0)->hasAttribute("core_bpm"));
    EXPECT_FALSE(history.getSnapshot(0)->hasAttribute("setup_dirty"));
}

TEST_F(CoreUndoTest, UndoAndRedoWalkTheSnapshotsAndLeaveTheStateDirty)
{
    edit(0.7f);
    edit(0.9f);
    EXPECT_EQ(namesOf(core.getUndoHistory()), "Default state, Time, Time");
    // Clears the flag left by the edits, so that the first step has to set it again.
    core.setDirty(false, false);

    const struct
    {
        int delta;
        // The cursor starts at 2 (0.9) and goes to 1 (0.7), 0 (the default 0.5), 1 and 2.
        float time;
    } steps[] = {{-1, 0.7f}, {-1, 0.5f}, {+1, 0.7f}, {+1, 0.9f}};

    for (const auto& s : steps)
    {
        step(s.delta);
        EXPECT_EQ(time(), s.time);
        EXPECT_TRUE(core.isDirty());
    }

    EXPECT_FALSE(core.getUndoHistory().canRedo());
    EXPECT_EQ(core.getUndoHistory().getNumSnapshots(), 3);

    // A step to a snapshot equal to the current state still marks it dirty.
    core.setDirty(false, false);
    // Drops the calls recorded so far, so that the text below holds those of this step alone.
    listener.take();
    step(0);
    EXPECT_TRUE(core.isDirty());
    EXPECT_EQ(listener.take(), "loading, dirty, loaded 2, loading done");
}

TEST_F(CoreUndoTest, UndoRestoresTheTempoOfTheSnapshot)
{
    auto state = std::unique_ptr<juce::XmlElement>(core.createStateXml(PluginCore::hostStateMode));
    state->setAttribute("core_bpm", 88.0);
    state->setAttribute("bpm_source", PluginCore::coreTempoSource);
    core.setStateFromXml(*state, PluginCore::hostStateMode);
    core.pushUndoPoint("Tempo");
    // Moves the core away from the snapshot just pushed; step(0) then has to bring back both the
    // source and the 88 bpm.
    core.setTempoSource(PluginCore::hostTempoSource);

    step(0);

    EXPECT_EQ(core.getTempoSource(), PluginCore::coreTempoSource);
    EXPECT_EQ(core.getCoreBpm(), 88.0f);
}

TEST_F(CoreUndoTest, LoadsOtherThanUndoResetTheHistoryToOneNamedEntry)
{
    edit(0.7f);
    edit(0.9f);
    // Leaves one entry to redo, so the host load has entries on both sides of the cursor to
    // remove.
    step(-1);
    listener.take();

    const std::unique_ptr<juce::XmlElement> host(core.createStateXml(PluginCore::hostStateMode));
    core.setStateFromXml(*host, PluginCore::hostStateMode);
    EXPECT_EQ(namesOf(core.getUndoHistory()), "State loaded from host");
    EXPECT_EQ(core.getUndoHistory().getCursor(), 0);

    core.resetUndoHistory("Warm");
    EXPECT_EQ(namesOf(core.getUndoHistory()), "Warm");
    EXPECT_EQ(core.getUndoHistory().getSnapshot(0)->getDoubleAttribute("core_bpm"), 120.0);
    EXPECT_TRUE(listener.calls.contains("undo"));
}

TEST_F(CoreUndoTest, GestureEndMakesAnUndoPointNamedAfterTheParameter)
{
    core.beginParameterChangeGesture(timeAddress, true);
    core.setParameterNormalisedValue(timeAddress, 0.8f, true, nullptr);
    core.endParameterChangeGesture(timeAddress, true);

    // Without an open gesture the end still makes the point and tells the listeners.
    core.endParameterChangeGesture(kp::ParameterAddress("feedback"), true);

    EXPECT_EQ(namesOf(core.getUndoHistory()), "Default state, Time, Feedback");
    // The undo notice comes before the end of the gesture is reported, so a listener told of the
    // end finds the new point in the history.
    EXPECT_EQ(listener.take(),
              "began time, dirty, value time, undo, ended time, undo, ended feedback");
    // Two points were added after the default state, so two steps back from index 2 reach index 0.
    step(-2);
    EXPECT_EQ(time(), 0.5f);
}

class CoreUndoWithoutGesturePointsTest : public CoreUndoTest
{
protected:
    CoreUndoWithoutGesturePointsTest()
        : CoreUndoTest(PluginCore::Settings().withUndoPointOnGestureEnd(false))
    {
    }
};

TEST_F(CoreUndoWithoutGesturePointsTest, GestureEndLeavesTheHistoryToTheCarers)
{
    EXPECT_FALSE(core.hasUndoPointOnGestureEnd());
    core.beginParameterChangeGesture(timeAddress, false);
    core.setParameterNormalisedValue(timeAddress, 0.8f, false, nullptr);
    core.endParameterChangeGesture(timeAddress, false);

    EXPECT_EQ(namesOf(core.getUndoHistory()), "Default state");
    // The three calls above pass false as their notification argument, and the listener hears of
    // none of them.
    EXPECT_TRUE(listener.calls.isEmpty());
}
} // namespace
