/*
 * Checks that the shared plug-in resources live exactly as long as there are live cores, and that
 * a placeholder processor stands in when they cannot be created. The core count, the resources and
 * the factory's switches are static, so state would carry over from one test to the next unless
 * each cleans up.
 */
#include "PluginCoreTestDoubles.h"

#include "framework/core/processor/FailedAudioProcessor.h"
#include "framework/core/processor/LiveCoreSet.h"
#include "framework/core/resources/PluginResources.h"

#include <gtest/gtest.h>

namespace
{
using coretest::ResourcesFactory;
using coretest::TestCore;

class LiveCoreSetTest : public ::testing::Test
{
protected:
    // A core left over from an earlier test would keep the resources alive and spoil the counts.
    void SetUp() override { ASSERT_EQ(kp::LiveCoreSet::getNumCores(), 0); }
    void TearDown() override { ResourcesFactory::fails = false; }

    juce::ScopedJuceInitialiser_GUI juce;
};

TEST_F(LiveCoreSetTest, FirstCoreCreatesTheResourcesAndTheLastDeletesThem)
{
    // The counter is not reset between tests, so only differences from this value are meaningful.
    const auto callsBefore = ResourcesFactory::calls;
    auto first = std::make_unique<TestCore>();
    auto* resources = kp::PluginResources::getInstance();
    ASSERT_NE(resources, nullptr);
    EXPECT_TRUE(resources->isInitialised());
    EXPECT_EQ(ResourcesFactory::calls, callsBefore + 1);

    auto second = std::make_unique<TestCore>();
    EXPECT_EQ(ResourcesFactory::calls, callsBefore + 1);
    EXPECT_EQ(kp::LiveCoreSet::getNumCores(), 2);
    EXPECT_EQ(second->getProcessorForCallbacks(), second.get());

    first.reset();
    // The second core still needs the resources, so the same instance must remain.
    EXPECT_EQ(kp::PluginResources::getInstance(), resources);

    second.reset();
    EXPECT_EQ(kp::PluginResources::getInstance(), nullptr);
    EXPECT_EQ(kp::LiveCoreSet::getNumCores(), 0);

    // The next first core starts them again.
    TestCore third;
    EXPECT_EQ(ResourcesFactory::calls, callsBefore + 2);
    EXPECT_TRUE(kp::PluginResources::isInstanceInitialised());
}

TEST_F(LiveCoreSetTest, FailedResourcesGiveThePlaceholderThatOwnsTheCore)
{
    ResourcesFactory::fails = true;
    // A plain pointer, because the placeholder fetched below takes ownership; a smart pointer here
    // would delete the core twice.
    auto* core = new TestCore();

    EXPECT_EQ(core->getSetup(), nullptr);
    EXPECT_EQ(kp::LiveCoreSet::getNumCores(), 0);
    EXPECT_EQ(kp::PluginResources::getInstance(), nullptr);
    EXPECT_EQ(kp::PluginResources::getInitialisationErrorMessage(),
              ResourcesFactory::failureMessage);

    // Deleting the placeholder deletes the core with it.
    const std::unique_ptr<juce::AudioProcessor> processor(core->getProcessorForCallbacks());
    auto* placeholder = dynamic_cast<kp::FailedAudioProcessor*>(processor.get());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getWrappedProcessor(), core);
    // Asking again gives the same placeholder, not a second one that would own the core too.
    EXPECT_EQ(core->getProcessorForCallbacks(), processor.get());
}
} // namespace
