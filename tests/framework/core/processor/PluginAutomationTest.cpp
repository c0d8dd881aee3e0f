/*
 * Checks when and on which thread a host automation value reaches the core. The fixture registers
 * one RecordingAutomation with a TestCore, and the tests read its counters after each step. Calls
 * that stand for a host's own thread go through onHostThread; the test then pumps the message loop
 * with dispatchUntil so that a pending delivery can arrive.
 */
#include "PluginCoreTestDoubles.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using coretest::RecordingAutomation;

class PluginAutomationTest : public ::testing::Test
{
protected:
    PluginAutomationTest() : automation(new RecordingAutomation(core, "feedback"))
    {
        core.addAutomation(automation);
    }

    // Joins before returning, so the counters can be read without a race. The message thread is
    // blocked meanwhile, hence nothing posted to it can run until the test dispatches.
    template <typename Function> void onHostThread(Function&& function)
    {
        std::thread host(std::forward<Function>(function));
        host.join();
    }

    // The order matters: the message manager must exist before the core and outlive it, and the
    // automation is constructed with the core.
    juce::ScopedJuceInitialiser_GUI juce;
    coretest::TestCore core;
    RecordingAutomation* automation; // owned by the core
};

TEST_F(PluginAutomationTest, IdentityAndTextConversion)
{
    EXPECT_EQ(automation->getParameterID(), "zafeedback");
    EXPECT_EQ(automation->getName(100), "feedback");
    EXPECT_EQ(automation->getDefaultValue(), 0.5f);
    EXPECT_EQ(automation->getValue(), 0.5f);
    EXPECT_EQ(automation->getValueForText("0.25"), 0.25f);
    EXPECT_TRUE(automation->isAutomatable());
    EXPECT_EQ(core.getParameters().size(), 1);
}

TEST_F(PluginAutomationTest, OnTheMessageThreadOnlyChangedValuesAreApplied)
{
    // Equals the value already held, so nothing is applied.
    automation->setValue(0.5f);
    EXPECT_EQ(automation->applications, 0);

    automation->setValue(0.75f);
    EXPECT_EQ(automation->applications, 1);
    EXPECT_EQ(automation->lastApplied, 0.75f);
    EXPECT_TRUE(automation->lastChanged);
}

TEST_F(PluginAutomationTest, HostValuesAreIgnoredDuringACoreGestureAndTakenOnceAfterIt)
{
    EXPECT_EQ(automation->openGesture(), 1);
    automation->setValue(0.9f);
    EXPECT_EQ(automation->applications, 0);

    EXPECT_EQ(automation->closeGesture(), 0);
    automation->setValue(0.9f); // equal, but the gesture just ended
    EXPECT_EQ(automation->applications, 1);
    EXPECT_FALSE(automation->lastChanged);

    automation->setValue(0.9f);
    EXPECT_EQ(automation->applications, 1);
}

// Host values from another thread travel to the message thread.
class PluginAutomationConcurrencyTest : public PluginAutomationTest
{
};

TEST_F(PluginAutomationConcurrencyTest, ValuesFromAnotherThreadApplyOnceOnTheMessageThread)
{
    onHostThread(
        [this]
        {
            // All three values are set before the message thread can run, so they collapse into
            // one application carrying the last, 0.3.
            automation->setValue(0.1f);
            automation->setValue(0.2f);
            automation->setValue(0.3f);
        });

    EXPECT_EQ(automation->applications, 0);
    EXPECT_TRUE(coretest::dispatchUntil([this] { return automation->applications > 0; }));
    coretest::dispatchUntil([] { return false; }, 60); // nothing further arrives

    EXPECT_EQ(automation->applications, 1);
    EXPECT_EQ(automation->lastApplied, 0.3f);
    EXPECT_TRUE(automation->lastChanged);
    EXPECT_EQ(automation->applicationsOffMessageThread, 0);
}

TEST_F(PluginAutomationConcurrencyTest, DuringAnOfflineRenderTheValueIsAppliedBeforeReturning)
{
    core.setNonRealtime(true);
    onHostThread(
        [this]
        {
            // In a non-realtime render the calling thread applies the value itself, without
            // waiting for the message loop.
            automation->setValue(0.6f);
            EXPECT_EQ(automation->applications, 1);
            EXPECT_EQ(automation->lastApplied, 0.6f);
        });

    // The pending delivery applies the same value once more.
    EXPECT_TRUE(coretest::dispatchUntil([this] { return automation->applications == 2; }));
    EXPECT_EQ(automation->lastApplied, 0.6f);
}
} // namespace
