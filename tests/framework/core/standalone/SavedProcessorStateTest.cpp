/*
 * Checks how a processor's state travels between a settings file and a processor. A state is
 * restored from one settings key and stored back under it, and a text that cannot be loaded is
 * kept under a second key. Each test puts text into the settings, restores it into a processor,
 * then reads back one parameter or the two keys. The settings and the object under test are shared
 * by the steps of a test, so what one step leaves there is what the next one meets.
 */
#include "framework/core/standalone/SavedProcessorState.h"

#include "framework/core/processor/FailedAudioProcessor.h"
#include "support/PlainAudioProcessor.h"
#include "support/TemporaryFolder.h"
#include "tests/framework/core/processor/PluginCoreTestDoubles.h"

#include <gtest/gtest.h>

#include <new>

namespace
{
using kp::SavedProcessorState;

// The probe for a loaded state. Its default is 0.5, so the 0.875 and 0.125 used below cannot be
// mistaken for an untouched core.
const kp::ParameterAddress timeAddress("time");

/** A processor with an empty state, whose state load runs out of memory. */
struct StarvedProcessor : zeltest::PlainAudioProcessor
{
    void setStateInformation(const void*, int) override { throw std::bad_alloc(); }
};

class SavedProcessorStateTest : public ::testing::Test
{
protected:
    std::unique_ptr<juce::PropertiesFile> openSettings()
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // A negative delay turns off the timed save, so no timer writes the file while a test
        // runs.
        options.millisecondsBeforeSaving = -1;
        return std::make_unique<juce::PropertiesFile>(folder.getChildFile("standalone.xml"),
                                                      options);
    }

    float timeOf(kp::PluginCore& processor)
    {
        return processor.getSetup()->getParameterNormalisedValue(timeAddress);
    }

    // Makes the text with a separate core and JUCE's own encoder ("size.letters"), so the input
    // does not depend on the class under test.
    juce::String storedStateWithTime(float time)
    {
        coretest::TestCore source;
        source.setParameterNormalisedValue(timeAddress, time, false, nullptr);
        juce::MemoryBlock state;
        source.getStateInformation(state);
        return state.toBase64Encoding();
    }

    // The order of these members matters. JUCE must be up before the settings exist,
    // openSettings() needs the folder, and the last member keeps a reference to the settings.
    // Destruction runs in reverse, so the folder is still there when the settings file closes.
    juce::ScopedJuceInitialiser_GUI juce;
    zeltest::TemporaryFolder folder;
    std::unique_ptr<juce::PropertiesFile> settings = openSettings();
    SavedProcessorState saved{*settings};
};

TEST_F(SavedProcessorStateTest, AStoredStateComesBack)
{
    settings->setValue(SavedProcessorState::stateKey, storedStateWithTime(0.875f));
    coretest::TestCore core;

    EXPECT_TRUE(saved.restoreInto(core).wasOk());
    EXPECT_FLOAT_EQ(timeOf(core), 0.875f);
    EXPECT_FALSE(settings->containsKey(SavedProcessorState::rejectedStateKey));

    // The second round reads what storeFrom() itself wrote, into a fresh core, so the value can
    // only have come through the settings.
    core.setParameterNormalisedValue(timeAddress, 0.125f, false, nullptr);
    saved.storeFrom(core);
    coretest::TestCore next;
    EXPECT_TRUE(saved.restoreInto(next).wasOk());
    EXPECT_FLOAT_EQ(timeOf(next), 0.125f);
}

TEST_F(SavedProcessorStateTest, ADamagedValueIsKeptAsideAndTheDefaultsStay)
{
    const auto valid = storedStateWithTime(0.875f);
    const auto validLetters = valid.fromFirstOccurrenceOf(".", false, false);

    const juce::String damaged[] = {
        "-1.AAAA", // JUCE's own decoder asks for SIZE_MAX bytes
        "99999999999999999999.AAAA",
        juce::String(SavedProcessorState::maxStateBytes + 1) + ".AAAA",
        "3." + validLetters,                    // size and letters disagree
        valid.replaceCharacter(valid[5], '/'),  // a letter outside the alphabet
        juce::MemoryBlock("VC2!garbage", 11).toBase64Encoding(), // decodes, but no state
        "not a state at all",
    };

    // All rounds use the same settings, so each one also shows that a newly rejected text replaces
    // the one kept aside before.
    for (const auto& text : damaged)
    {
        SCOPED_TRACE(text.substring(0, 40).toRawUTF8());
        settings->setValue(SavedProcessorState::stateKey, text);
        coretest::TestCore core;

        EXPECT_TRUE(saved.restoreInto(core).failed());
        EXPECT_FLOAT_EQ(timeOf(core), 0.5f);
        EXPECT_EQ(settings->getValue(SavedProcessorState::rejectedStateKey), text);

        // The session's own state is stored as usual; the value kept aside stays.
        saved.storeFrom(core);
        EXPECT_TRUE(settings->getValue(SavedProcessorState::stateKey).isNotEmpty());
        EXPECT_EQ(settings->getValue(SavedProcessorState::rejectedStateKey), text);
    }
}

TEST_F(SavedProcessorStateTest, RunningOutOfMemoryIsCaughtAndKeepsTheValue)
{
    const auto valid = storedStateWithTime(0.875f);
    settings->setValue(SavedProcessorState::stateKey, valid);
    StarvedProcessor starved;

    // The text is valid, so the failure comes from the load itself, and the exception has to
    // arrive here as a failed result.
    EXPECT_TRUE(saved.restoreInto(starved).failed());
    EXPECT_EQ(settings->getValue(SavedProcessorState::rejectedStateKey), valid);

    // An empty state stores nothing over the value.
    settings->setValue(SavedProcessorState::stateKey, valid);
    saved.storeFrom(starved);
    EXPECT_EQ(settings->getValue(SavedProcessorState::stateKey), valid);
}

TEST_F(SavedProcessorStateTest, TheFailedLoadPlaceholderNeitherReadsNorWritesTheState)
{
    const auto valid = storedStateWithTime(0.875f);
    settings->setValue(SavedProcessorState::stateKey, valid);
    kp::FailedAudioProcessor placeholder(new coretest::TestCore());

    // Skipping the placeholder counts as success. A failure here would put a good state aside only
    // because the plug-in did not load.
    EXPECT_TRUE(saved.restoreInto(placeholder).wasOk());
    saved.storeFrom(placeholder);

    EXPECT_EQ(settings->getValue(SavedProcessorState::stateKey), valid);
    EXPECT_FALSE(settings->containsKey(SavedProcessorState::rejectedStateKey));
}
} // namespace
