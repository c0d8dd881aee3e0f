/*
 * Checks how the core's state is written, read back and refused, as XML, as a binary blob, from a
 * file and from a preset database. The fixture pairs a TestCore with a RecordingListener, and
 * derived fixtures add a temporary folder and a PresetManager. A typical test saves a state, moves
 * the core away from it, loads it and compares values, dirty flag, source, tempo, undo names and
 * the order of notifications. The three modes differ in which of these a load may touch: 0 is
 * host, 1 is preset and 2 is undo.
 */
#include "PluginCoreTestDoubles.h"

#include "framework/core/processor/UndoHistory.h"
#include "framework/presets/PresetManager.h"
#include "support/PresetFixtures.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using coretest::TestCore;
using kp::PluginCore;

const kp::ParameterAddress timeAddress("time");
const kp::ParameterAddress feedbackAddress("feedback");

// Encodes with JUCE's own function, which gives a reference that does not depend on the core's
// writer.
juce::MemoryBlock blobOf(const juce::XmlElement& xml)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(xml, blob);
    return blob;
}

using Attributes = std::vector<std::pair<const char*, const char*>>;

class PluginCoreStateTest : public ::testing::Test
{
protected:
    PluginCoreStateTest() { core.addListener(&listener); }
    ~PluginCoreStateTest() override { core.removeListener(&listener); }

    float valueOf(const kp::ParameterAddress& address)
    {
        return core.getSetup()->getParameterNormalisedValue(address);
    }

    // Sends no notification but still marks the state dirty, so a test that needs a clean core has
    // to clear the flag afterwards.
    void setValue(const kp::ParameterAddress& address, float value)
    {
        core.setParameterNormalisedValue(address, value, false, nullptr);
    }

    /** The current preset state with extra attributes. */
    std::unique_ptr<juce::XmlElement> stateWith(const Attributes& attributes)
    {
        // Taken from the running setup, so loading the result leaves the parameter values as they
        // are. The base holds neither dirty, source nor core tempo attributes; a load sees those
        // just when the caller adds them.
        std::unique_ptr<juce::XmlElement> xml(core.createStateXml(PluginCore::presetStateMode));

        for (const auto& [name, value] : attributes)
            xml->setAttribute(name, value);

        return xml;
    }

    // Joins the snapshot names from index 0, the oldest, so one string shows both the length and
    // the order of the history.
    juce::String undoNames()
    {
        auto& history = core.getUndoHistory();
        juce::StringArray names;

        for (int i = 0; i < history.getNumSnapshots(); ++i)
            names.add(history.getName(i));

        return names.joinIntoString(", ");
    }

    // Must come before the core: JUCE has to be running while the core is built and destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    TestCore core;
    coretest::RecordingListener listener;
};

TEST_F(PluginCoreStateTest, StateBlobIsJuceBinaryXmlOfTheStateElement)
{
    setValue(timeAddress, 0.75f);
    const std::unique_ptr<juce::XmlElement> xml(core.createStateXml(PluginCore::presetStateMode));
    const auto text = xml->toString(juce::XmlElement::TextFormat().singleLine());
    ASSERT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <setup version=\"1\""));

    // The layout is four magic bytes, the text length as a little-endian 32-bit number, the UTF-8
    // text and a zero byte. The length counts bytes, not characters, and leaves out the closing
    // zero.
    juce::MemoryOutputStream expected;
    expected.write("VC2!", 4);
    expected.writeInt((int)text.getNumBytesAsUTF8());
    expected.write(text.toRawUTF8(), text.getNumBytesAsUTF8());
    expected.writeByte(0);

    // Starts with 13 unrelated bytes to show that getState replaces the content of the block
    // instead of appending to it.
    juce::MemoryBlock blob("stale content", 13);
    core.getState(blob, PluginCore::presetStateMode);
    EXPECT_EQ(blob, expected.getMemoryBlock());
    EXPECT_EQ(blob, blobOf(*xml));

    juce::MemoryBlock data;
    core.getStateData(data, PluginCore::presetStateMode);
    EXPECT_EQ(data, blob);

    juce::MemoryBlock host, hostData;
    // The host's entry point has to give the same bytes as an explicit request in host mode.
    core.getStateInformation(host);
    core.getStateData(hostData, PluginCore::hostStateMode);
    EXPECT_EQ(host, hostData);
}

TEST_F(PluginCoreStateTest, EachModeAppendsItsAttributesAfterTheSetupsOwn)
{
    // Both are set so that they would show up in any mode that writes them; the table expects them
    // in host mode alone.
    core.setDirty(true, false);
    core.setSource("Bank A", "Warm", "42", false);

    // The attributes are compared as one string, so their order counts as well as their values. A
    // preset carries no core tempo, dirty flag or source, while an undo state adds just the tempo
    // pair.
    const struct
    {
        int mode;
        const char* attributes;
    } table[] = {
        {PluginCore::hostStateMode, "version=1 setup_bpm=120.0 setup_dirty=1 "
                                    "source_bank_name=Bank A source_preset_name=Warm "
                                    "source_preset_id=42 core_bpm=120.0 bpm_source=0"},
        {PluginCore::presetStateMode, "version=1 setup_bpm=120.0"},
        {PluginCore::undoStateMode, "version=1 setup_bpm=120.0 core_bpm=120.0 bpm_source=0"},
    };

    for (const auto& row : table)
    {
        const std::unique_ptr<juce::XmlElement> xml(core.createStateXml(row.mode));
        juce::StringArray attributes;

        for (int i = 0; i < xml->getNumAttributes(); ++i)
            attributes.add(xml->getAttributeName(i) + "=" + xml->getAttributeValue(i));

        EXPECT_EQ(attributes.joinIntoString(" "), row.attributes) << "mode " << row.mode;
        EXPECT_NE(xml->getChildByName("effect"), nullptr);
    }
}

TEST_F(PluginCoreStateTest, HostStateRoundTripRestoresDirtySourceAndTempo)
{
    // Sets the tempo before the flag and the source, because a host load replaces those too: with
    // no such attributes in the XML it would clear both.
    core.setStateFromXml(*stateWith({{"core_bpm", "97.5"}, {"bpm_source", "1"}}),
                         PluginCore::hostStateMode);
    setValue(timeAddress, 0.9f);
    core.setDirty(true, false);
    core.setSource("Bank A", "Warm", "42", false);
    juce::MemoryBlock saved;
    core.getStateInformation(saved);

    // Moves everything away from the saved state, so that each later expectation can be met just
    // by the load. This host load also clears the dirty flag that setValue has set.
    setValue(timeAddress, 0.1f);
    core.setStateFromXml(*stateWith({{"core_bpm", "60"}, {"bpm_source", "2"}}),
                         PluginCore::hostStateMode);
    // A second undo entry, so that the reset of the history to a single one can be seen.
    core.pushUndoPoint("Time");
    ASSERT_FALSE(core.isDirty());
    listener.take();

    // On the message thread the state is loaded before the call returns.
    core.setStateInformation(saved.getData(), (int)saved.getSize());

    EXPECT_EQ(valueOf(timeAddress), 0.9f);
    EXPECT_TRUE(core.isDirty());
    EXPECT_EQ(core.getSetup()->getSourceBankName(), "Bank A");
    EXPECT_EQ(core.getSetup()->getSourcePresetName(), "Warm");
    EXPECT_EQ(core.getSetup()->getSourcePresetId(), "42");
    EXPECT_EQ(core.getCoreBpm(), 97.5f);
    EXPECT_EQ(core.getTempoSource(), PluginCore::coreTempoSource);
    EXPECT_EQ(undoNames(), "State loaded from host");
    // The source is restored without a notification.
    EXPECT_EQ(listener.take(), "loading, dirty, undo, loaded 0, loading done");
}

TEST_F(PluginCoreStateTest, HostStateFromAnotherThreadIsLoadedOnTheMessageThread)
{
    setValue(timeAddress, 0.8f);
    juce::MemoryBlock saved;
    core.getStateInformation(saved);
    // Differs from the saved 0.8, so the value proves that the load took place.
    setValue(timeAddress, 0.2f);

    std::thread host([&] { core.setStateInformation(saved.getData(), (int)saved.getSize()); });
    host.join();

    // The message thread was blocked in join(), so a load posted to it can run just while messages
    // are dispatched here.
    EXPECT_TRUE(coretest::dispatchUntil([&] { return listener.calls.contains("loaded 0"); }));
    EXPECT_EQ(listener.loadsOffMessageThread, 0);
    EXPECT_EQ(valueOf(timeAddress), 0.8f);
}

// One load: the mode, the attributes added to the XML, the dirty flag before it, and what the core
// must report afterwards.
struct AttributeCase
{
    const char* name;
    int mode;
    Attributes attributes;
    bool startsDirty;
    bool dirty;
    const char* presetName;
    const char* presetId;
    int tempoSource;
    float coreBpm;
};

class PluginCoreStateAttributeTest : public PluginCoreStateTest,
                                     public ::testing::WithParamInterface<AttributeCase>
{
};

// Before each load: dirty as the row says, source ("", "Start", "1"), tempo source 2, core
// tempo 120.
TEST_P(PluginCoreStateAttributeTest, LoadReadsTheModesAttributes)
{
    const auto& row = GetParam();
    core.setDirty(row.startsDirty, false);
    core.setSource({}, "Start", "1", false);
    // Source 2 is neither the 0 that an unknown source falls back to nor the 1 that some rows
    // load, so a value left untouched can be told from a value read.
    core.setTempoSource(PluginCore::setupTempoSource);

    core.setStateFromXml(*stateWith(row.attributes), row.mode);

    EXPECT_EQ(core.isDirty(), row.dirty);
    EXPECT_EQ(core.getSetup()->getSourcePresetName(), row.presetName);
    EXPECT_EQ(core.getSetup()->getSourcePresetId(), row.presetId);
    EXPECT_EQ(core.getTempoSource(), row.tempoSource);
    EXPECT_EQ(core.getCoreBpm(), row.coreBpm);
}

// A host state replaces flag, source and tempo source even where attributes are absent: a missing
// dirty attribute cleans, and a missing name gives "". Older attribute names count just when the
// newer one is absent, so "setup_dirty" 0 beats "_statedirty" 1. An unknown tempo source such as 7
// becomes 0 and does not keep the earlier 2. An undo state leaves the source alone and ends up
// dirty even from a clean start. A preset ignores all of these attributes, so tempo source 2 and
// 120 remain.
INSTANTIATE_TEST_SUITE_P(
    Modes, PluginCoreStateAttributeTest,
    ::testing::Values(
        AttributeCase{"legacy_dirty", 0, {{"_statedirty", "1"}}, false, true, "", "", 0, 120.0f},
        AttributeCase{"no_dirty_attribute_cleans", 0, {}, true, false, "", "", 0, 120.0f},
        AttributeCase{"setup_dirty_wins",
                      0,
                      {{"setup_dirty", "0"}, {"_statedirty", "1"}},
                      true,
                      false,
                      "",
                      "",
                      0,
                      120.0f},
        AttributeCase{"legacy_name_and_id",
                      0,
                      {{"_statename", "Old"}, {"_stateId", "7"}},
                      false,
                      false,
                      "Old",
                      "7",
                      0,
                      120.0f},
        AttributeCase{"new_name_wins",
                      0,
                      {{"source_preset_name", "New"}, {"_statename", "Old"}},
                      false,
                      false,
                      "New",
                      "",
                      0,
                      120.0f},
        AttributeCase{"unknown_bpm_source_in_host_state",
                      0,
                      {{"bpm_source", "7"}, {"core_bpm", "90"}},
                      false,
                      false,
                      "",
                      "",
                      0,
                      90.0f},
        AttributeCase{"unknown_bpm_source_in_undo_state",
                      2,
                      {{"bpm_source", "7"}},
                      false,
                      true,
                      "Start",
                      "1",
                      0,
                      120.0f},
        AttributeCase{"undo_state_sets_tempo",
                      2,
                      {{"bpm_source", "1"}, {"core_bpm", "140.5"}},
                      true,
                      true,
                      "Start",
                      "1",
                      1,
                      140.5f},
        AttributeCase{"core_tempo_not_a_number",
                      2,
                      {{"bpm_source", "1"}, {"core_bpm", "nan"}},
                      false,
                      true,
                      "Start",
                      "1",
                      1,
                      120.0f},
        AttributeCase{"preset_keeps_tempo_dirty_and_source",
                      1,
                      {{"bpm_source", "1"}, {"core_bpm", "90"}, {"setup_dirty", "1"}},
                      false,
                      false,
                      "Start",
                      "1",
                      2,
                      120.0f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginCoreStateTest, LoadTellsListenersAndEchoesValuesToTheHost)
{
    auto* automation = new coretest::RecordingAutomation(core, "time");
    core.addAutomation(automation);

    // A listener that loads a state while told of one: the outer load brackets both.
    struct NestingListener : PluginCore::Listener
    {
        void stateLoaded(PluginCore* c, int mode) override
        {
            // The mode check ends the recursion: the nested undo load calls this method again, and
            // that call must not load once more.
            if (mode == PluginCore::presetStateMode)
                c->setStateFromXml(*state, PluginCore::undoStateMode);
        }
        // Borrowed from the test's local state, which lives until after the listener is removed.
        juce::XmlElement* state = nullptr;
    } nesting;

    const auto state = stateWith({});
    nesting.state = state.get();
    core.addListener(&nesting);
    core.setStateFromXml(*state, PluginCore::presetStateMode);
    core.removeListener(&nesting);

    // The nesting listener came last, so it hears of the outer load first.
    EXPECT_EQ(listener.take(), "loading, dirty, loaded 2, loaded 1, loading done");
    // One update for each load, outer and nested, although neither changes the value.
    EXPECT_EQ(automation->updates, 2);
    // The depth has to return to zero, since "loading" and "loading done" are reported once around
    // both loads.
    EXPECT_EQ(core.getStateLoadDepth(), 0);
}

TEST_F(PluginCoreStateTest, EmptyBlobLoadsNothingAndSaysNothing)
{
    EXPECT_TRUE(core.setState(nullptr, 0, PluginCore::hostStateMode).wasOk());
    // A size of zero counts as empty even when the pointer is not null.
    EXPECT_TRUE(core.setState("x", 0, PluginCore::presetStateMode).wasOk());
    EXPECT_TRUE(listener.calls.isEmpty());
}

TEST_F(PluginCoreStateTest, UnreadableBlobFailsAndChangesNothing)
{
    setValue(timeAddress, 0.9f);
    core.setDirty(true, false);
    const auto valid = blobOf(*stateWith({}));
    const auto* bytes = static_cast<const char*>(valid.getData());

    juce::MemoryBlock zeroLength(valid);
    // Bytes 4 and 5 are the low half of the length field. Clearing them makes the length zero for
    // a text shorter than 65536 bytes.
    static_cast<char*>(zeroLength.getData())[4] = 0;
    static_cast<char*>(zeroLength.getData())[5] = 0;

    juce::MemoryBlock wrongMagic(valid);
    static_cast<char*>(wrongMagic.getData())[0] = 'X';

    // The header is well formed and its length of 5 matches the text, so the failure has to come
    // from parsing. The size is given as 4 + 4 + 5 + 1 = 14 because the literal contains zero
    // bytes.
    const juce::MemoryBlock notXml("VC2!\x05\0\0\0<<<<<\0", 14);

    // The first two are cut short: one byte is less than the magic, and eight bytes are a header
    // without any text.
    const juce::MemoryBlock table[] = {juce::MemoryBlock(bytes, 1), juce::MemoryBlock(bytes, 8),
                                       zeroLength, wrongMagic, notXml};

    for (const auto& blob : table)
    {
        for (const auto mode : {0, 1, 2})
        {
            const auto result = core.setState(blob.getData(), (int)blob.getSize(), mode);
            EXPECT_TRUE(result.failed()) << blob.getSize() << " bytes, mode " << mode;
            EXPECT_TRUE(result.getErrorMessage().isNotEmpty());
        }
    }

    EXPECT_EQ(valueOf(timeAddress), 0.9f);
    EXPECT_TRUE(core.isDirty());
    EXPECT_EQ(undoNames(), "Default state");
    // Unlike a refused state, an unreadable blob does not even open the "loading" bracket, because
    // it fails before any setup is asked.
    EXPECT_TRUE(listener.calls.isEmpty());
}

TEST_F(PluginCoreStateTest, RefusedStateReportsTheSetupsFailureAndKeepsTheValues)
{
    setValue(timeAddress, 0.9f);
    auto state = stateWith({});
    // The test setup refuses version 2. The blob itself is readable, so the failure arises inside
    // the load and not in decoding.
    state->setAttribute("version", 2);
    // Gives the refused state a differing parameter value, which must not get into the setup.
    state->getChildByName("effect")
        ->getChildByName("parameters")
        ->getChildElement(0)
        ->setAttribute("user_value", 0.1);
    const auto blob = blobOf(*state);

    const auto result =
        core.setState(blob.getData(), (int)blob.getSize(), PluginCore::presetStateMode);

    EXPECT_EQ(result.getErrorMessage(), coretest::OffsetSetup::refusalMessage);
    EXPECT_EQ(valueOf(timeAddress), 0.9f);
    // Listeners get the whole bracket for a refused load too, so whatever they began at "loading"
    // is ended.
    EXPECT_EQ(listener.take(), "loading, loaded 1, loading done");
}

TEST_F(PluginCoreStateTest, RefusedHostAndUndoStatesLeaveFlagsSourceTempoAndHistory)
{
    core.setStateFromXml(*stateWith({{"core_bpm", "97.5"}, {"bpm_source", "1"}}),
                         PluginCore::hostStateMode);
    // Has to follow the host load, which would clear the source again.
    core.setSource("Bank A", "Warm", "42", false);
    core.setDirty(false, false);
    core.pushUndoPoint("Time");

    for (const auto mode : {PluginCore::hostStateMode, PluginCore::undoStateMode})
    {
        // Each attribute differs from what the core holds, so one that was applied before the
        // refusal would show in the checks below.
        auto refused = stateWith({{"setup_dirty", "1"},
                                  {"source_bank_name", "Other"},
                                  {"source_preset_name", "Other"},
                                  {"source_preset_id", "7"},
                                  {"core_bpm", "60"},
                                  {"bpm_source", "2"}});
        refused->setAttribute("version", 2);

        EXPECT_TRUE(core.setStateFromXml(*refused, mode).failed()) << mode;
        EXPECT_FALSE(core.isDirty()) << mode;
        EXPECT_EQ(core.getSetup()->getSourceBankName(), "Bank A") << mode;
        EXPECT_EQ(core.getSetup()->getSourcePresetName(), "Warm") << mode;
        EXPECT_EQ(core.getCoreBpm(), 97.5f) << mode;
        EXPECT_EQ(core.getTempoSource(), PluginCore::coreTempoSource) << mode;
        EXPECT_EQ(undoNames(), "State loaded from host, Time") << mode;
    }
}

TEST_F(PluginCoreStateTest, TempoIsReadStrictlyAndBeforeTheUndoHistoryIsReset)
{
    // Just a plain positive number is accepted, with an optional fraction or exponent. Blanks, a
    // sign, trailing letters and hexadecimal are turned down, as are numbers a float cannot hold:
    // 1e39 is above its maximum of about 3.4e38, and 1e-300 would round to 0. Text that is turned
    // down gives 120 and does not keep the former tempo.
    const struct
    {
        const char* text;
        float bpm;
    } table[] = {
        {"97.5", 97.5f}, {"200", 200.0f}, {"1.2e2", 120.0f}, {"0.5", 0.5f},
        {"abc", 120.0f}, {"-5", 120.0f},  {"0", 120.0f},     {"", 120.0f},
        {"90abc", 120.0f}, {" 90", 120.0f}, {"90 ", 120.0f}, {"+90", 120.0f},
        {"1e400", 120.0f}, {"1e39", 120.0f}, {"1e-300", 120.0f}, {"inf", 120.0f},
        {"nan", 120.0f}, {"0x5A", 120.0f}, {"9.9.9", 120.0f}, {"1e", 120.0f},
    };

    for (const auto mode : {PluginCore::hostStateMode, PluginCore::undoStateMode})
    {
        for (const auto& row : table)
        {
            // Starts each row from 33, so a fallback to 120 cannot be mistaken for a tempo that
            // was left alone.
            core.setStateFromXml(*stateWith({{"core_bpm", "33"}}), mode);
            ASSERT_EQ(core.getCoreBpm(), 33.0f);

            EXPECT_TRUE(core.setStateFromXml(*stateWith({{"core_bpm", row.text}}), mode).wasOk());
            EXPECT_EQ(core.getCoreBpm(), row.bpm) << "\"" << row.text << "\" mode " << mode;
        }
    }

    core.setStateFromXml(*stateWith({{"core_bpm", "97.5"}, {"bpm_source", "1"}}),
                         PluginCore::hostStateMode);
    // A host load restarts the history with one snapshot. If that were taken before the tempo is
    // read, it would hold the previous 120, and going back to it would bring the old tempo back.
    const auto* snapshot = core.getUndoHistory().getSnapshot(0);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->getDoubleAttribute("core_bpm"), 97.5);
    EXPECT_EQ(snapshot->getIntAttribute("bpm_source"), PluginCore::coreTempoSource);
}

TEST_F(PluginCoreStateTest, LoadThroughANewSetupStartsFromTheRunningStateAndHandsItOver)
{
    // Makes loads build a second setup and hand it over, where the default changes the running
    // one.
    core.setLoadsStateInPlace(false);
    core.setPlayConfigDetails(2, 2, 48000.0, 512);
    core.prepareToPlay(48000.0, 512);
    core.setStateFromXml(*stateWith({{"core_bpm", "97"}, {"bpm_source", "1"}}),
                         PluginCore::hostStateMode);
    // The partial state below does not mention this parameter, so 0.8 can reach the new setup just
    // by way of the running state.
    setValue(feedbackAddress, 0.8f);
    // Kept for comparing addresses; the setup behind it is replaced by the load and must not be
    // used through this pointer afterwards.
    auto* running = core.getSetup();

    // A partial state: only "time".
    juce::XmlElement partial("setup");
    partial.setAttribute("version", 1);
    auto* parameter = partial.createNewChildElement("effect");
    parameter->setAttribute("id", "TEST");
    // The variable is reused on the way down and ends at the innermost element. Each child belongs
    // to its parent, so nothing has to be deleted here.
    parameter = parameter->createNewChildElement("parameters")->createNewChildElement("parameter");
    parameter->setAttribute("name", "time");
    parameter->setAttribute("user_value", 0.9);

    // No audio runs, so the hand-over installs it after its time-out.
    EXPECT_TRUE(core.setStateFromXml(partial, PluginCore::presetStateMode).wasOk());

    ASSERT_NE(core.getSetup(), running);
    EXPECT_EQ(valueOf(timeAddress), 0.9f);
    EXPECT_EQ(valueOf(feedbackAddress), 0.8f);
    // The new setup also has to take over the sample rate from prepareToPlay and the tempo of 97,
    // neither of which is in the partial XML.
    EXPECT_EQ(core.getSetup()->getSampleRate(), 48000.0f);
    EXPECT_EQ(core.currentEngine().bpm, 97.0f);
    EXPECT_EQ(core.lastInstallMode, PluginCore::presetStateMode);

    // Undo snapshots always load in place.
    auto* handedOver = core.getSetup();
    core.setStateFromXml(*stateWith({}), PluginCore::undoStateMode);
    EXPECT_EQ(core.getSetup(), handedOver);
}

//==============================================================================
class PluginCoreStateFileTest : public PluginCoreStateTest
{
protected:
    // Returns the file even when writing fails; the expectation then marks the test as failed
    // without stopping it.
    juce::File writeFile(const juce::String& name, const juce::MemoryBlock& content)
    {
        const auto file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithData(content.getData(), content.getSize()));
        return file;
    }

    zeltest::TemporaryFolder folder;
};

TEST_F(PluginCoreStateFileTest, FilesThatCannotBeLoadedFailWithTheirTextAndChangeNothing)
{
    const auto missing = folder.getChildFile("missing.bin");
    const auto empty = folder.getChildFile("empty.bin");
    ASSERT_TRUE(empty.create());
    // A dirty flag and a named source that a failed load would disturb if it reset them before
    // checking the file.
    core.setDirty(true, false);
    core.setSource("Bank", "Edited", "3", false);

    const struct
    {
        juce::File file;
        juce::String message;
    } table[] = {
        {folder.getFolder(), "Cannot load from \"" + folder.getFolder().getFullPathName() +
                                 "\" because it is a directory"},
        {missing,
         "Cannot load from \"" + missing.getFullPathName() + "\" because it does not exist"},
        {empty, "Cannot load from \"" + empty.getFullPathName() + "\" because it is empty"},
    };

    for (const auto& row : table)
        EXPECT_EQ(core.loadStateFromFile(row.file, "Initial Preset", {}).getErrorMessage(),
                  row.message);

    EXPECT_TRUE(core.isDirty());
    EXPECT_EQ(core.getSetup()->getSourcePresetName(), "Edited");
    EXPECT_EQ(undoNames(), "Default state");
    EXPECT_TRUE(listener.calls.isEmpty());
}

TEST_F(PluginCoreStateFileTest, LoadedFileBecomesTheCleanSourceWithOneUndoEntry)
{
    setValue(timeAddress, 0.7f);
    juce::MemoryBlock state;
    core.getState(state, PluginCore::presetStateMode);
    const auto file = writeFile("initial.bin", state);
    // Moves away from the stored 0.7 after the file is written, so that just the load can bring it
    // back.
    setValue(timeAddress, 0.2f);
    core.pushUndoPoint("Time");
    ASSERT_TRUE(core.isDirty());
    listener.take();

    EXPECT_TRUE(core.loadStateFromFile(file, "Initial Preset", "12").wasOk());

    EXPECT_EQ(valueOf(timeAddress), 0.7f);
    EXPECT_FALSE(core.isDirty());
    EXPECT_EQ(core.getSetup()->getSourceBankName(), "");
    EXPECT_EQ(core.getSetup()->getSourcePresetName(), "Initial Preset");
    EXPECT_EQ(core.getSetup()->getSourcePresetId(), "12");
    EXPECT_EQ(undoNames(), "Initial Preset");
    // The state is loaded as a preset, which leaves source and flag alone. Both are set once the
    // bracket has closed, and the undo entry comes last, so it records the finished result.
    EXPECT_EQ(listener.take(), "loading, loaded 1, loading done, source, dirty, undo");
}

TEST_F(PluginCoreStateFileTest, RefusedFileIsAFailureAndKeepsSourceDirtyFlagAndHistory)
{
    auto refused = stateWith({});
    // A root element with another tag is refused with the same message as an unsupported version.
    refused->setTagName("other");
    const auto file = writeFile("newer.bin", blobOf(*refused));
    core.setDirty(true, false);
    core.setSource({}, "Edited", {}, false);

    const auto result = core.loadStateFromFile(file, "Initial Preset", {});

    EXPECT_EQ(result.getErrorMessage(), coretest::OffsetSetup::refusalMessage);
    EXPECT_TRUE(core.isDirty());
    EXPECT_EQ(core.getSetup()->getSourcePresetName(), "Edited");
    EXPECT_EQ(undoNames(), "Default state");
}

//==============================================================================
/** A user database with one bank of four slots, slot 1 holding "Warm". */
class PluginCorePresetTest : public PluginCoreStateTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kp::PresetManager::createDatabase(file));
        ASSERT_TRUE(manager.open(true, false));
        ASSERT_TRUE(manager.insertBank(0, "Factory", {}, false));
        // The value is set just to be captured in slot 1. It then returns to 0.5, and the flag and
        // the log are cleared, so each test starts clean and with a value other than the preset's.
        setValue(timeAddress, 0.6f);
        juce::MemoryBlock warm;
        core.getStateData(warm, PluginCore::presetStateMode);
        ASSERT_TRUE(manager.setPreset(0, 1, "Warm", 0, &warm, true, false));
        setValue(timeAddress, 0.5f);
        core.setDirty(false, false);
        listener.take();
    }

    // The order is needed: the file path is built from the folder and the manager from the path.
    // Destruction runs the other way, so the manager goes before the folder.
    zeltest::TemporaryFolder folder;
    juce::File file = folder.getChildFile("presets.db");
    kp::PresetManager manager{"Zel MIRVANE", 4, file};
};

TEST_F(PluginCorePresetTest, LoadedPresetBecomesTheCleanSourceWithOneUndoEntry)
{
    // Leaves a changed value, a dirty flag and a further undo entry, all of which the load has to
    // replace.
    setValue(timeAddress, 0.1f);
    core.pushUndoPoint("Time");

    EXPECT_TRUE(core.loadPreset(manager, 0, 1).wasOk());

    EXPECT_EQ(valueOf(timeAddress), 0.6f);
    EXPECT_FALSE(core.isDirty());
    EXPECT_EQ(core.getSetup()->getSourceBankName(), "Factory");
    EXPECT_EQ(core.getSetup()->getSourcePresetName(), "Warm");
    // The setup keeps the id as text, hence the conversion.
    EXPECT_EQ(core.getSetup()->getSourcePresetId(), juce::String(manager.getPresetId(0, 1)));
    EXPECT_EQ(undoNames(), "Warm");
}

TEST_F(PluginCorePresetTest, EmptySlotLoadsTheDefaultsOfAFreshSetup)
{
    // Both values are away from their defaults of 0.5 and 0.25, to show that an empty slot resets
    // them and neither fails nor leaves them as they are.
    setValue(timeAddress, 0.1f);
    setValue(feedbackAddress, 0.9f);
    ASSERT_TRUE(manager.isPresetEmpty(0, 2));

    EXPECT_TRUE(core.loadPreset(manager, 0, 2).wasOk());

    EXPECT_EQ(valueOf(timeAddress), 0.5f);
    EXPECT_EQ(valueOf(feedbackAddress), 0.25f);
    EXPECT_EQ(core.getSetup()->getSourceBankName(), "Factory");
    EXPECT_EQ(core.getSetup()->getSourcePresetName(), manager.getPresetName(0, 2));
    EXPECT_FALSE(core.isDirty());
}

TEST_F(PluginCorePresetTest, SavedPresetHoldsThePresetStateAndBecomesTheCleanSource)
{
    setValue(timeAddress, 0.3f);
    ASSERT_TRUE(core.isDirty());

    EXPECT_TRUE(core.savePreset(manager, 0, 2, "Dark"));

    juce::MemoryBlock stored, expected;
    ASSERT_TRUE(manager.getPresetContent(0, 2, stored));
    // Can be taken after the save, because a preset state holds neither the source nor the dirty
    // flag that saving has just changed.
    core.getStateData(expected, PluginCore::presetStateMode);
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(manager.getPresetName(0, 2), "Dark");
    EXPECT_FALSE(core.isDirty());
    EXPECT_EQ(core.getSetup()->getSourcePresetName(), "Dark");
    EXPECT_EQ(core.getSetup()->getSourcePresetId(), juce::String(manager.getPresetId(0, 2)));
    // Saving restarts the history as loading does, with one entry named after the preset.
    EXPECT_EQ(undoNames(), "Dark");
}

TEST_F(PluginCorePresetTest, FailedSaveReportsFailureAndKeepsTheDirtyFlag)
{
    manager.close(false);
    ASSERT_TRUE(manager.open(false, false)); // read-only: every edit fails
    setValue(timeAddress, 0.3f);
    // Gives the core a source and a second undo entry, which a save that fails has to leave in
    // place.
    core.setSource("Factory", "Warm", "1", false);
    core.pushUndoPoint("Time");

    EXPECT_FALSE(core.savePreset(manager, 0, 1, "Overwritten"));

    EXPECT_TRUE(core.isDirty());
    EXPECT_EQ(core.getSetup()->getSourcePresetName(), "Warm");
    EXPECT_EQ(undoNames(), "Default state, Time");
    EXPECT_EQ(manager.getPresetName(0, 1), "Warm");
}

TEST_F(PluginCorePresetTest, SaveWhoseNameTheDatabaseRefusesKeepsTheOldContentToo)
{
    juce::MemoryBlock before;
    ASSERT_TRUE(manager.getPresetContent(0, 1, before));
    // The trigger aborts just an update that sets this one name. Writing the content alone would
    // succeed, so the test can tell a save that is undone as a whole from one that stops halfway.
    ASSERT_TRUE(zeltest::runSql(file, "CREATE TRIGGER refuse BEFORE UPDATE OF name ON presets "
                                      "WHEN new.name = 'Refused' BEGIN SELECT RAISE(ABORT, "
                                      "'refused'); END"));
    // Makes the current state differ from the content of the slot; otherwise a content write that
    // was kept would go unnoticed.
    setValue(timeAddress, 0.3f);

    EXPECT_FALSE(core.savePreset(manager, 0, 1, "Refused"));

    juce::MemoryBlock after;
    ASSERT_TRUE(manager.getPresetContent(0, 1, after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(manager.getPresetName(0, 1), "Warm");
    EXPECT_TRUE(core.isDirty());
}
} // namespace
