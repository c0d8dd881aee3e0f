/*
 * Tests a core against files and a preset database in the user data folder: which state it starts
 * from, how A/B slots, saving, scribbles and listeners behave, and what its version text and error
 * label look like. The resources must be started before a core is built. Files that a core is
 * meant to find must be in place before it is created, because it reads and writes them while
 * starting. States are compared as whole memory blocks, in preset mode against files and in host
 * mode for a switch between slots.
 */
#include "ProductTestSupport.h"

#include "framework/core/setup/PluginSetup.h"
#include "framework/core/processor/UndoHistory.h"
#include "framework/presets/BinaryXml.h"
#include "product/engine/Setup.h"

#include <gmock/gmock.h>

namespace
{
using producttest::getNormalisedValue;
using producttest::getState;

const juce::String inLevel{"in_level"};
// Must differ from the default of in_level, or a loaded state could not be told from a fresh one.
constexpr float changedInLevel = 0.25f;

// The result of the load is ignored, so a missing file gives an empty block and two missing files
// compare as equal. Check that a file exists before relying on such a comparison.
juce::MemoryBlock readFile(const juce::File& file)
{
    juce::MemoryBlock content;
    file.loadFileAsData(content);
    return content;
}

class ZelsCoreTest : public producttest::ProductTest
{
protected:
    juce::File defaultFile() const { return getUserDataFolder().getChildFile("default.bin"); }
    juce::File initialFile() const { return getUserDataFolder().getChildFile("initial.bin"); }

    /** A state file whose in_level differs from the default, written by a core of its own. */
    juce::MemoryBlock makeChangedStateFile()
    {
        // Needs started resources. Starting this core also writes the state files that are
        // missing, so a test puts its own contents into them only after this call.
        auto core = createCore();
        core->setParameterNormalisedValue(kp::ParameterAddress(inLevel), changedInLevel, true,
                                          nullptr);
        return getState(*core, kp::PluginCore::presetStateMode);
    }

    /** Starts the resources and builds one core. */
    std::unique_ptr<Core> startCore()
    {
        // EXPECT rather than ASSERT, because the fatal form returns without a value and cannot be
        // used in a function that returns one.
        EXPECT_TRUE(start());
        return createCore();
    }
};

TEST_F(ZelsCoreTest, FirstStartWritesBothStateFilesAndShowsTheInitialPreset)
{
    const auto core = startCore();
    ASSERT_NE(core, nullptr);

    // Existence and size are checked first, since the comparisons below would also hold for two
    // missing files.
    ASSERT_TRUE(defaultFile().existsAsFile());
    EXPECT_GT(defaultFile().getSize(), 0);
    EXPECT_EQ(readFile(initialFile()), readFile(defaultFile()));
    // The core has loaded the initial file by now, so this also shows that loading it leaves the
    // state exactly as it was written.
    EXPECT_EQ(readFile(defaultFile()), getState(*core, kp::PluginCore::presetStateMode));

    EXPECT_EQ(core->getSetup()->getSourcePresetName(), "Initial Preset");
    EXPECT_FALSE(core->isDirty());
    // The loaded preset is the only snapshot, so there is no earlier state to go back to.
    EXPECT_EQ(core->getUndoHistory().getNumSnapshots(), 1);
    EXPECT_EQ(core->getUndoHistory().getName(0), "Initial Preset");
}

TEST_F(ZelsCoreTest, AnEmptyInitialFileIsNeitherLoadedNorReplaced)
{
    // Creates a file of zero bytes. It counts as existing, so the core does not fill it, but there
    // is nothing to load, so the source name stays empty. The default file is written all the
    // same.
    ASSERT_TRUE(initialFile().create());
    const auto core = startCore();

    EXPECT_EQ(initialFile().getSize(), 0);
    EXPECT_EQ(core->getSetup()->getSourcePresetName(), "");
    EXPECT_TRUE(defaultFile().existsAsFile());
}

TEST_F(ZelsCoreTest, AnExistingInitialFileIsLoadedAndKeptWhileTheDefaultFileIsRewritten)
{
    ASSERT_TRUE(start());
    // The order matters: the helper's core writes both files itself, so they are overwritten
    // afterwards and only then is the core under test built.
    const auto changed = makeChangedStateFile();
    ASSERT_TRUE(initialFile().replaceWithData(changed.getData(), changed.getSize()));
    ASSERT_TRUE(defaultFile().replaceWithText("stale"));

    const auto core = createCore();

    EXPECT_FLOAT_EQ(getNormalisedValue(*core, inLevel), changedInLevel);
    EXPECT_EQ(core->getSetup()->getSourcePresetName(), "Initial Preset");
    EXPECT_EQ(readFile(initialFile()), changed);

    // Decoding proves that the "stale" text was replaced by a real state. The comparison with the
    // changed state proves that this was written from the defaults, not from the initial file
    // loaded in the same start.
    const auto defaults = kp::BinaryXml::decode(readFile(defaultFile()));
    ASSERT_NE(defaults, nullptr);
    EXPECT_TRUE(defaults->hasTagName("setup"));
    EXPECT_NE(readFile(defaultFile()), changed);
}

/** What "initial.bin" holds when the setup cannot take it. */
struct UnusableInitialFile
{
    const char* name;
    // Receives a valid state with a changed in_level. If the core took over part of the unusable
    // file, the check of in_level would show it.
    std::function<juce::MemoryBlock(const juce::MemoryBlock& changedState)> make;
};

class ZelsCoreUnusableInitialFileTest : public ZelsCoreTest,
                                        public ::testing::WithParamInterface<UnusableInitialFile>
{
};

TEST_P(ZelsCoreUnusableInitialFileTest, StartsFromTheDefaultsUnderTheFilesName)
{
    ASSERT_TRUE(start());
    const auto content = GetParam().make(makeChangedStateFile());
    ASSERT_TRUE(initialFile().replaceWithData(content.getData(), content.getSize()));

    const auto core = createCore();
    ASSERT_NE(core, nullptr);

    // A setup without any file supplies the expected default, so the test needs no number of its
    // own. The pointer returned is owned here.
    const std::unique_ptr<kp::PluginSetup> fresh(createPluginSetup());
    EXPECT_FLOAT_EQ(getNormalisedValue(*core, inLevel),
                    fresh->getParameterNormalisedValue(kp::ParameterAddress(inLevel)));
    // The name and the clean flag are the same as after a successful load; only the parameter
    // value shows that the content was refused.
    EXPECT_EQ(core->getSetup()->getSourcePresetName(), "Initial Preset");
    EXPECT_FALSE(core->isDirty());
    EXPECT_EQ(core->getUndoHistory().getName(0), "Initial Preset");
    EXPECT_EQ(readFile(initialFile()), content) << "the user's file is left for repair";
}

INSTANTIATE_TEST_SUITE_P(
    Files, ZelsCoreUnusableInitialFileTest,
    ::testing::Values(UnusableInitialFile{"Damaged",
                                          [](const juce::MemoryBlock& changed)
                                          {
                                              // Damages both ends: half of the data is missing and
                                              // the first byte is wrong.
                                              auto bytes = changed;
                                              bytes.setSize(bytes.getSize() / 2);
                                              bytes[0] = 'X';
                                              return bytes;
                                          }},
                      UnusableInitialFile{"FromANewerVersion",
                                          [](const juce::MemoryBlock& changed)
                                          {
                                              // Only the version changes, to one above the current
                                              // one. The file still decodes and still holds the
                                              // changed in_level, so the version alone must cause
                                              // the refusal.
                                              auto xml = kp::BinaryXml::decode(changed);
                                              xml->setAttribute("version",
                                                                ::Setup::currentVersion + 1);
                                              return kp::BinaryXml::encode(*xml);
                                          }}),
    [](const auto& info) { return std::string(info.param.name); });

//==============================================================================
class RecordingListener : public ZelsCoreListener
{
public:
    void abSlotChanged(ZelsCore*) override { events.add("ab"); }
    void scribbleAdded(ZelsCore*, int id) override { events.add("added " + juce::String(id)); }
    void scribbleRemoved(ZelsCore*, int id) override { events.add("removed " + juce::String(id)); }
    void scribbleTextChanged(ZelsCore*, int id) override { events.add("text " + juce::String(id)); }
    void scribbleHeightChanged(ZelsCore*, int id) override
    {
        events.add("height " + juce::String(id));
    }
    void scribblePositionChanged(ZelsCore*, int id) override
    {
        events.add("position " + juce::String(id));
    }

    // Filled in call order, so one comparison of the joined text checks kinds, ids, order and the
    // absence of further events.
    juce::StringArray events;
};

TEST_F(ZelsCoreTest, AbSwitchingSwapsTheWholeHostStateAndNotifies)
{
    const auto core = startCore();
    RecordingListener listener;
    core->addListener(&listener);
    // Taken before the edit, because this is what slot B is expected to hold when it is first
    // selected.
    const auto startState = getState(*core, kp::PluginCore::hostStateMode);

    // Selecting the live slot must return early: no event, even though notification is requested.
    core->selectAbSlot(true, true);
    EXPECT_TRUE(listener.events.isEmpty()) << "A is already live";

    core->setParameterNormalisedValue(kp::ParameterAddress(inLevel), changedInLevel, true, nullptr);
    ASSERT_TRUE(core->isDirty());
    const auto editedState = getState(*core, kp::PluginCore::hostStateMode);

    // The edit was made in A only, so B still holds the start state, including its clean flag and
    // source name.
    core->selectAbSlot(false, true);
    EXPECT_FALSE(core->isAbSlotA());
    EXPECT_EQ(getState(*core, kp::PluginCore::hostStateMode), startState);
    EXPECT_FALSE(core->isDirty());
    EXPECT_EQ(core->getSetup()->getSourcePresetName(), "Initial Preset");
    // The undo history names the snapshot as for a state load from the host, not after the preset.
    EXPECT_EQ(core->getUndoHistory().getName(0), "State loaded from host");

    // The way back restores the edit together with its dirty flag. The second argument is false,
    // so this switch is silent, and the log below holds one "ab" for two switches.
    core->selectAbSlot(true, false);
    EXPECT_TRUE(core->isAbSlotA());
    EXPECT_EQ(getState(*core, kp::PluginCore::hostStateMode), editedState);
    EXPECT_TRUE(core->isDirty());
    EXPECT_FLOAT_EQ(getNormalisedValue(*core, inLevel), changedInLevel);

    EXPECT_EQ(listener.events.joinIntoString(","), "ab");
    // The listener is destroyed before the core, as it was declared later, so it must be taken off
    // the list first.
    core->removeListener(&listener);
}

TEST_F(ZelsCoreTest, AfterCopyingToTheOtherSlotSwitchingChangesNothing)
{
    const auto core = startCore();
    core->setParameterNormalisedValue(kp::ParameterAddress(inLevel), changedInLevel, true, nullptr);
    // Without this copy slot B would still hold the start state, and the switch would bring
    // in_level back to its default.
    core->copyStateToOtherAbSlot();
    const auto copied = getState(*core, kp::PluginCore::presetStateMode);

    core->selectAbSlot(false, true);

    EXPECT_EQ(getState(*core, kp::PluginCore::presetStateMode), copied);
    EXPECT_FLOAT_EQ(getNormalisedValue(*core, inLevel), changedInLevel);
}

//==============================================================================
TEST_F(ZelsCoreTest, SavingAStateFileUpdatesTheSourceOnlyWhenAsked)
{
    const auto core = startCore();
    const auto address = kp::ParameterAddress(inLevel);
    const auto file = getUserDataFolder().getChildFile("saved.bin");

    core->setParameterNormalisedValue(address, changedInLevel, true, nullptr);
    // With false the file is written, but the name and id passed along are dropped: the core stays
    // dirty and keeps its old source.
    ASSERT_TRUE(core->saveStateToFile(file, false, "Ignored", "7").wasOk());
    EXPECT_EQ(readFile(file), getState(*core, kp::PluginCore::presetStateMode));
    EXPECT_TRUE(core->isDirty());
    EXPECT_EQ(core->getSetup()->getSourcePresetName(), "Initial Preset");

    // With true the saved file becomes the source: the name and id are taken over, the bank name
    // is empty and the dirty flag is cleared.
    ASSERT_TRUE(core->saveStateToFile(file, true, "Mine", "7").wasOk());
    EXPECT_FALSE(core->isDirty());
    EXPECT_EQ(core->getSetup()->getSourceBankName(), "");
    EXPECT_EQ(core->getSetup()->getSourcePresetName(), "Mine");
    EXPECT_EQ(core->getSetup()->getSourcePresetId(), "7");
    // Saving adds no snapshot; the single existing one now carries the new name.
    EXPECT_EQ(core->getUndoHistory().getNumSnapshots(), 1);
    EXPECT_EQ(core->getUndoHistory().getName(0), "Mine");
}

TEST_F(ZelsCoreTest, AFailedSaveIsReportedAndChangesNothing)
{
    const auto core = startCore();
    core->setParameterNormalisedValue(kp::ParameterAddress(inLevel), changedInLevel, true, nullptr);
    // Two targets that cannot be written: a path that is already a folder, and a path below a
    // plain file, where no parent folder can be made.
    const auto folder = getUserDataFolder().getChildFile("a folder");
    ASSERT_TRUE(folder.createDirectory());
    const auto blocker = getUserDataFolder().getChildFile("a file");
    ASSERT_TRUE(blocker.replaceWithText("keep"));

    // Both calls ask for the source to be updated, so the checks at the end show that a failure
    // stops that update too.
    const auto onFolder = core->saveStateToFile(folder, true, "Mine", {});
    EXPECT_EQ(onFolder.getErrorMessage(),
              "\"" + folder.getFullPathName() + "\" already exists and is a directory");
    EXPECT_TRUE(folder.isDirectory());

    const auto belowFile = blocker.getChildFile("state.bin");
    const auto underFile = core->saveStateToFile(belowFile, true, "Mine", {});
    EXPECT_TRUE(underFile.failed());
    EXPECT_THAT(underFile.getErrorMessage().toStdString(),
                ::testing::HasSubstr(belowFile.getFullPathName().quoted().toStdString()));
    // The plain file in the way must survive, neither overwritten nor replaced by a folder.
    EXPECT_EQ(blocker.loadFileAsString(), "keep");

    EXPECT_TRUE(core->isDirty());
    EXPECT_EQ(core->getSetup()->getSourcePresetName(), "Initial Preset");
}

//==============================================================================
TEST_F(ZelsCoreTest, ScribbleEditsMarkTheStateDirtyAndNotifyOnlyOnChange)
{
    const auto core = startCore();
    // A cast to a reference throws on a setup of another type, so the test fails here instead of
    // going on with a null pointer.
    auto& setup = dynamic_cast<ZelsSetup&>(*core->getSetup());
    RecordingListener listener;
    core->addListener(&listener);

    core->addScribble("note", {10, 20}, 14.0f, true);
    ASSERT_EQ(setup.getScribbleIds().size(), 1);
    const auto id = setup.getScribbleIds()[0];
    EXPECT_TRUE(core->isDirty());

    // Clears the flag raised by the addition, so that the next check sees only the calls in
    // between.
    core->setDirty(false, false);
    // These three calls repeat the values given to addScribble. The two after them use an id that
    // does not exist, since only one note was added.
    core->setScribbleText(id, "note", true);
    core->setScribbleHeight(id, 14.0f, true);
    core->setScribblePosition(id, {10, 20}, true);
    core->setScribbleText(id + 1, "other", true);
    core->removeScribble(id + 1, true);
    EXPECT_FALSE(core->isDirty()) << "equal values and unknown ids change nothing";

    core->setScribbleText(id, "changed", true);
    core->setScribbleHeight(id, 20.0f, true);
    // A change of one coordinate, from 20 to 21 in y, is enough to count as a move.
    core->setScribblePosition(id, {10, 21}, true);
    // Changes the text but asks for no notification, so "quiet" is stored while the log keeps a
    // single text event.
    core->setScribbleText(id, "quiet", false);
    EXPECT_TRUE(core->isDirty());
    EXPECT_EQ(setup.findScribble(id)->text, "quiet");
    EXPECT_EQ(setup.findScribble(id)->height, 20.0f);
    EXPECT_EQ(setup.findScribble(id)->position, juce::Point<int>(10, 21));

    core->removeScribble(id, true);
    EXPECT_EQ(setup.findScribble(id), nullptr);

    // Five events are expected in total. The calls without effect and the silent edit must not
    // appear.
    const auto n = juce::String(id);
    EXPECT_EQ(listener.events.joinIntoString(","),
              "added " + n + ",text " + n + ",height " + n + ",position " + n + ",removed " + n);
    core->removeListener(&listener);
}

/** Removes itself, and the listener added before it, when told of a switch. */
class RemovingListener : public ZelsCoreListener
{
public:
    RemovingListener(ZelsCore& c, juce::StringArray& l, const juce::String& n)
        : core(c), log(l), name(n)
    {
    }

    // Runs while the core is still going through its listeners, so the list changes under that
    // loop. The name is logged first, which leaves a trace of the call before the removal.
    void abSlotChanged(ZelsCore*) override
    {
        log.add(name);
        core.removeListener(this);

        // The other listener was added earlier and calls run from last to first, so it is still
        // waiting for its turn and must then be left out.
        if (alsoRemove != nullptr)
            core.removeListener(alsoRemove);
    }

    ZelsCore& core;
    juce::StringArray& log;
    juce::String name;
    ZelsCoreListener* alsoRemove = nullptr;
};

TEST_F(ZelsCoreTest, ListenersHearFromLastAddedToFirstAndMayRemoveOthers)
{
    const auto core = startCore();
    juce::StringArray log;
    RemovingListener first(*core, log, "first"), second(*core, log, "second"),
        third(*core, log, "third");
    third.alsoRemove = &second;

    // The first listener is added twice. If the repeat counted, it would be the last one added and
    // would be heard before the third.
    for (auto* listener : {&first, &second, &third, &first})
        core->addListener(listener);

    core->selectAbSlot(false, true);

    // The third is told first and removes itself and the second, so the second never logs. The
    // first must still be reached although two entries behind it have gone.
    EXPECT_EQ(log.joinIntoString(","), "third,first");
}

//==============================================================================
/** The family core on its own, without the product's build number and revision. */
class FamilyCore : public ZelsCore
{
public:
    explicit FamilyCore(bool loadFirstDatabasePreset = false)
        : ZelsCore(Settings(), loadFirstDatabasePreset)
    {
    }
};

TEST_F(ZelsCoreTest, CanStartFromTheFirstPresetOfTheUserDatabaseInstead)
{
    ASSERT_TRUE(start());
    auto& presets = *resources->getUserPresetManager();
    ASSERT_GT(presets.getNumBanks(), 0) << "seeded from the factory database";
    // Empties the very first position, so the core has to skip it and pick position 1 of bank 0.
    ASSERT_TRUE(presets.clearPreset(0, 0, false));
    ASSERT_FALSE(presets.isPresetEmpty(0, 1));

    // Built directly, because the choice of the starting preset is a constructor argument.
    FamilyCore core(true);

    // The expected names and id are read from the manager, so the test does not depend on what the
    // factory database contains.
    EXPECT_EQ(core.getSetup()->getSourceBankName(), presets.getBankName(0));
    EXPECT_EQ(core.getSetup()->getSourcePresetName(), presets.getPresetName(0, 1));
    EXPECT_EQ(core.getSetup()->getSourcePresetId(), juce::String(presets.getPresetId(0, 1)));
}

struct WrapperCase
{
    juce::AudioProcessor::WrapperType type;
    const char* name;
};

class ZelsCoreVersionTest : public ZelsCoreTest, public ::testing::WithParamInterface<WrapperCase>
{
};

TEST_P(ZelsCoreVersionTest, NamesTheWrapperTheHostSees)
{
    ASSERT_TRUE(start());
    // JUCE reads this setting when a processor is constructed, so it has to be set before the core
    // is created. It is reset right afterwards, or later cores would report the wrapper of this
    // case.
    juce::AudioProcessor::setTypeOfNextNewPlugin(GetParam().type);
    auto core = createCore();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);

    const juce::String wrapper(GetParam().name);
    // The argument decides whether the revision is added at the end; the build number appears
    // either way.
    EXPECT_EQ(core->getVersionString(true),
              "1.0.8 (" + wrapper + ", Intel 64-bit, #2409, 6aae78a88)");
    EXPECT_EQ(core->getVersionString(false), "1.0.8 (" + wrapper + ", Intel 64-bit, #2409)");
}

// Two wrapper types share the text "Unknown", while test names must be unique. The case index is
// therefore appended, which gives "Unknown4" and "Unknown7".
INSTANTIATE_TEST_SUITE_P(
    Wrappers, ZelsCoreVersionTest,
    ::testing::Values(WrapperCase{juce::AudioProcessor::wrapperType_Undefined, "Undefined"},
                      WrapperCase{juce::AudioProcessor::wrapperType_VST, "VST2"},
                      WrapperCase{juce::AudioProcessor::wrapperType_VST3, "VST3"},
                      WrapperCase{juce::AudioProcessor::wrapperType_AudioUnit, "AU"},
                      WrapperCase{juce::AudioProcessor::wrapperType_AudioUnitv3, "Unknown"},
                      WrapperCase{juce::AudioProcessor::wrapperType_AAX, "AAX"},
                      WrapperCase{juce::AudioProcessor::wrapperType_Standalone, "App"},
                      WrapperCase{juce::AudioProcessor::wrapperType_LV2, "Unknown"}),
    [](const auto& info) { return std::string(info.param.name) + std::to_string(info.index); });

TEST_F(ZelsCoreTest, WithoutBuildNumberOrRevisionTheVersionTextHasNeither)
{
    ASSERT_TRUE(start());
    FamilyCore core;
    core.markConstructionComplete();

    // No wrapper type was set for this core, hence "Undefined". This relies on the wrapper tests
    // resetting the type when they run in the same process.
    EXPECT_EQ(core.getVersionString(true), "1.0.8 (Undefined, Intel 64-bit)");
}

//==============================================================================
struct ErrorLabelCase
{
    const char* name;
    const char* message;
    // The lines to be measured, split by hand so that the test does not repeat the splitting it
    // checks. The widest one sets the label's width, and numLines sets its height.
    juce::StringArray widthLines;
    int numLines;
};

class ZelsCoreErrorLabelTest : public ZelsCoreTest,
                               public ::testing::WithParamInterface<ErrorLabelCase>
{
};

TEST_P(ZelsCoreErrorLabelTest, IsSizedToItsLinesPlusTheBorder)
{
    const std::unique_ptr<juce::Label> label(ZelsCore::createErrorLabel(GetParam().message));
    const auto font = label->getFont();

    // Starts at zero, so a message without lines has a text width of zero.
    auto widest = 0.0f;
    for (const auto& line : GetParam().widthLines)
        widest = juce::jmax(widest, font.getStringWidthFloat(line));

    // The 80 is a border of 40 on both sides. At a font height of 20, three lines give 3 * 20 + 80
    // = 140 in height, and an empty message gives a label of 80 by 80.
    EXPECT_EQ(label->getBounds(),
              juce::Rectangle<int>(0, 0, (int)std::ceil(widest) + 80,
                                   (int)std::ceil(GetParam().numLines * font.getHeight()) + 80));
}

// An empty line in the middle counts towards the height, but a line break at the end opens no
// further line, so "alone" with its break is 100 high.
INSTANTIATE_TEST_SUITE_P(Messages, ZelsCoreErrorLabelTest,
                         ::testing::Values(ErrorLabelCase{"ThreeLinesMiddleEmpty",
                                                          "first line\n\nthe third one",
                                                          {"first line", "", "the third one"},
                                                          3},
                                           ErrorLabelCase{
                                               "FinalLineBreakAddsNoLine", "alone\n", {"alone"}, 1},
                                           ErrorLabelCase{"Empty", "", {}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ZelsCoreTest, ErrorLabelIsWhiteBoldTextOnDarkRed)
{
    const std::unique_ptr<juce::Label> label(ZelsCore::createErrorLabel("broken"));

    EXPECT_EQ(label->getName(), "error message");
    EXPECT_EQ(label->getText(), "broken");
    EXPECT_TRUE(label->getFont().isBold());
    EXPECT_EQ(label->getFont().getHeight(), 20.0f);
    EXPECT_EQ(label->findColour(juce::Label::backgroundColourId), juce::Colour(0xff8b0000));
    EXPECT_EQ(label->findColour(juce::Label::textColourId), juce::Colour(0xffffffff));
    // The size test above depends on this border and on the font height of 20.
    EXPECT_EQ(label->getBorderSize(), juce::BorderSize<int>(40));
    EXPECT_EQ(label->getJustificationType(), juce::Justification::centredLeft);
}
} // namespace
