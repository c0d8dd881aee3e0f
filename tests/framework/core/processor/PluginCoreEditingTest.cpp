/*
 * Checks how edits made through the core reach its listeners, the dirty flag and the host. The
 * fixture attaches a RecordingListener whose take() returns the calls logged since the previous
 * take(), so each expectation covers just the steps before it. Host traffic is watched separately,
 * through a JUCE processor listener and the counters of RecordingAutomation.
 */
#include "PluginCoreTestDoubles.h"

#include "framework/core/processor/UndoHistory.h"

#include <gtest/gtest.h>

namespace
{
using coretest::TestCore;
using kp::PluginCore;

/** Counts the change gestures the host sees. */
struct HostGestureListener : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int) override
    {
        ++begins;
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int) override { ++ends; }

    int begins = 0;
    int ends = 0;
};

class PluginCoreEditingTest : public ::testing::Test
{
protected:
    PluginCoreEditingTest() { attach(core); }
    ~PluginCoreEditingTest() override { core.removeListener(&listener); }

    void attach(PluginCore& c) { c.addListener(&listener); }

    const kp::ParameterAddress timeAddress{"time"};
    const kp::ParameterAddress powerAddress{"power"};
    const kp::ParameterAddress meterAddress{"meter"};
    // Declared before the core so that JUCE is initialised first and shut down last.
    juce::ScopedJuceInitialiser_GUI juce;
    // Gesture-end undo points have tests of their own.
    TestCore core{PluginCore::Settings().withUndoPointOnGestureEnd(false)};
    coretest::RecordingListener listener;
    // Just its address matters: it identifies who made a change.
    int sender = 0;
};

TEST_F(PluginCoreEditingTest, DirtyFlagAndSourceNotifyOnlyWhenTheyChange)
{
    // The repeated call changes nothing and the third one asks for no notification, so a single
    // "dirty" is logged.
    core.setDirty(true, true);
    core.setDirty(true, true);
    core.setDirty(false, false);
    EXPECT_FALSE(core.isDirty());
    EXPECT_EQ(listener.take(), "dirty");

    core.setSource("Bank", "Warm", "5", true);
    core.setSource("Bank", "Warm", "5", true);
    // A silent change still takes effect; the next call differs from it in bank and id and gives
    // the second "source".
    core.setSource("Bank", "Dark", "5", false);
    EXPECT_EQ(core.getSetup()->getSourcePresetName(), "Dark");
    core.setSource("Other", "Dark", "6", true);
    EXPECT_EQ(core.getSetup()->getSourceBankName(), "Other");
    EXPECT_EQ(core.getSetup()->getSourcePresetId(), "6");
    EXPECT_EQ(listener.take(), "source, source");
}

TEST_F(PluginCoreEditingTest, SettersMarkTheStateDirtyAndTellTheListenersWithTheSender)
{
    core.setParameterNormalisedValue(timeAddress, 0.5f, true, &sender); // the default value
    EXPECT_EQ(listener.take(), "");
    EXPECT_FALSE(core.isDirty());

    core.setParameterNormalisedValue(timeAddress, 0.8f, true, &sender);
    EXPECT_EQ(listener.take(), "dirty, value time");
    EXPECT_EQ(listener.lastSender, &sender);
    EXPECT_EQ(core.getSetup()->getParameterNormalisedValue(timeAddress), 0.8f);

    // No second "dirty" here: the flag is already set, and only a change of it is reported.
    core.setParameterMode(timeAddress, 3, true, nullptr);
    EXPECT_EQ(listener.take(), "mode time");
    EXPECT_EQ(listener.lastSender, nullptr);

    // Cleared silently to show that an edit without notification still marks the state dirty.
    core.setDirty(false, false);
    core.setParameterNormalisedValue(timeAddress, 0.1f, false, nullptr);
    EXPECT_TRUE(core.isDirty());
    EXPECT_EQ(listener.take(), "");

    // An address without a parameter is ignored, with no call to the listeners.
    core.setParameterNormalisedValue(kp::ParameterAddress("unknown"), 0.1f, true, nullptr);
    EXPECT_EQ(listener.take(), "");
}

TEST_F(PluginCoreEditingTest, NonPresetAndUnsavedParametersDoNotMakeTheStateDirty)
{
    core.setParameterBoolValue(powerAddress, false, true, nullptr);
    core.setParameterNormalisedValue(meterAddress, 0.4f, true, nullptr);

    EXPECT_FALSE(core.getSetup()->getParameterBoolValue(powerAddress));
    EXPECT_FALSE(core.isDirty());
    EXPECT_EQ(listener.take(), "value power, value meter");
}

TEST_F(PluginCoreEditingTest, NonPresetChangesMakeDirtyWhenTheCoreSaysSo)
{
    struct StrictCore : TestCore
    {
        bool ignoresNonPresetParameterChanges() const override { return false; }
    };

    // The listener moves to the strict core and must leave it before that core goes out of scope.
    // It is attached to the fixture's core again at the end, to match the removal in the
    // destructor.
    core.removeListener(&listener);
    StrictCore strict;
    attach(strict);
    strict.setParameterBoolValue(powerAddress, false, true, nullptr);
    strict.removeListener(&listener);

    EXPECT_TRUE(strict.isDirty());
    EXPECT_EQ(listener.take(), "dirty, value power");
    attach(core);
}

TEST_F(PluginCoreEditingTest, GesturesOpenTheHostGestureOnceAndPassChangesToTheHost)
{
    auto* automation = new coretest::RecordingAutomation(core, "time");
    auto* other = new coretest::RecordingAutomation(core, "feedback");
    core.addAutomation(automation);
    core.addAutomation(other);
    HostGestureListener host;
    // The qualified call is needed because PluginCore's own addListener, which takes another
    // listener type, hides the JUCE one.
    core.juce::AudioProcessor::addListener(&host);

    core.beginParameterChangeGesture(timeAddress, true);
    core.beginParameterChangeGesture(timeAddress, false); // nested
    EXPECT_EQ(automation->getGestureDepth(), 2);
    EXPECT_EQ(other->getGestureDepth(), 0);
    EXPECT_EQ(host.begins, 1);

    // Leaving out the listeners does not leave out the host: the open gesture passes the first
    // change on, while the equal second one stops here, giving one update.
    core.setParameterNormalisedValue(timeAddress, 0.9f, false, nullptr);
    core.setParameterNormalisedValue(timeAddress, 0.9f, false, nullptr); // unchanged
    EXPECT_EQ(automation->updates, 1);
    EXPECT_EQ(other->updates, 0);

    // The depth goes from 2 to 1, so the host's gesture stays open until the outer end brings it
    // to 0. The flag decides whether listeners hear of it, hence one "began" and one "ended".
    core.endParameterChangeGesture(timeAddress, false);
    EXPECT_EQ(automation->getGestureDepth(), 1);
    EXPECT_EQ(host.ends, 0);

    core.endParameterChangeGesture(timeAddress, true);
    EXPECT_EQ(automation->getGestureDepth(), 0);
    EXPECT_EQ(host.ends, 1);

    // Closed: changes no longer go to the host from here.
    core.setParameterNormalisedValue(timeAddress, 0.2f, false, nullptr);
    EXPECT_EQ(automation->updates, 1);
    EXPECT_EQ(listener.take(), "began time, ended time");

    // The listener is a local object and would dangle in the core.
    core.juce::AudioProcessor::removeListener(&host);
}

TEST_F(PluginCoreEditingTest, ListenersMayRemoveThemselvesDuringANotification)
{
    struct LeavingListener : PluginCore::Listener
    {
        void dirtyChanged(PluginCore* c) override
        {
            ++calls;
            // Leaves the list while the core is walking it. The fixture's listener must still hear
            // both changes, and this one just the first.
            c->removeListener(this);
        }
        int calls = 0;
    } leaving;

    core.addListener(&leaving);
    core.setDirty(true, true);
    core.setDirty(false, true);

    EXPECT_EQ(leaving.calls, 1);
    EXPECT_EQ(listener.take(), "dirty, dirty");
}
} // namespace
