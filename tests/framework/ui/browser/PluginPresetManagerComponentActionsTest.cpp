/*
 * Checks what the browser's actions do to the stored banks and presets, which change messages they
 * send and which boxes they show. A table of cases runs single actions, or a copy and its paste,
 * through one parameterised test that queues the answers, acts and compares the database, messages
 * and boxes. The tests after it cover what needs more steps: questions that depend on earlier
 * loads or on preferences, export and import through files, a database locked by another
 * connection, and read-only databases. Answers are queued on the scripted UI services before the
 * action that asks for them, since the action runs to its end within the call.
 */
#include "BrowserFixture.h"

#include "framework/core/preferences/PreferencesSet.h"
#include "framework/core/setup/PluginSetup.h"

#include <juce_cryptography/juce_cryptography.h>
#include <sqlite3.h>

namespace browsertest
{
using Kind = zeltest::ScriptedUiServices::Request::Kind;
using Browser = kp::PluginPresetManagerComponent;

/** One action through the browser on two banks of 3 and 2 presets, with the user's answers, and
    what it must leave: the banks, the presets of bank 0, the change messages and the boxes. */
struct ActionCase
{
    // Becomes the last part of the test's name, so it must be unique within its suite and hold
    // only letters, digits and underscores.
    const char* name;
    // Runs before the action and queues answers or sets the clipboard; it stays empty for actions
    // that ask nothing.
    std::function<void(zeltest::ScriptedUiServices&)> answers;
    std::function<void(Browser&)> action;
    juce::String banksAfter;
    juce::String bank0After;
    // The messages in the order they were sent, joined by spaces; "" means that none may be sent.
    juce::String changes;
    juce::String boxes; // "<kind> <title>" joined by ", "
};

// Menus and file choosers are left out. A confirmation titled "Delete bank" gives "confirm Delete
// bank", and no box at all gives "".
juce::String describeBoxes(const std::vector<zeltest::ScriptedUiServices::Request>& requests)
{
    juce::StringArray boxes;

    for (const auto& request : requests)
        if (request.kind == Kind::confirm || request.kind == Kind::prompt ||
            request.kind == Kind::message)
            boxes.add((request.kind == Kind::confirm  ? "confirm "
                       : request.kind == Kind::prompt ? "prompt "
                                                      : "message ") +
                      request.title);

    return boxes.joinIntoString(", ");
}

class BrowserActionTest : public BrowserTest, public ::testing::WithParamInterface<ActionCase>
{
};

// 300 times five characters less the last space, 1499 in all. It has to end without a space
// because renaming trims the answer, and the stored name is compared with this one.
const auto longName = juce::String::repeatedString("long ", 300).trim();
constexpr const char* initialBanks = "0 U0\n1 U1";
// Slot, name and flag in each line: the name "U0 1" contains the bank's name and the slot it was
// created in, so it still tells where a preset came from after it has moved.
constexpr const char* initialBank0 = "0 U0 0 0\n1 U0 1 1\n2 U0 2 0";

TEST_P(BrowserActionTest, LeavesTheDatabaseAndTellsAsExpected)
{
    start(0, {3, 2});
    // Drops anything recorded during the setup, so the comparison below covers the action alone.
    takeChanges();
    GetParam().answers(ui);

    GetParam().action(*browser);

    EXPECT_EQ(banks(), GetParam().banksAfter);
    EXPECT_EQ(presets(0), GetParam().bank0After);
    EXPECT_EQ(takeChanges().joinIntoString(" "), GetParam().changes);
    EXPECT_EQ(describeBoxes(ui.requests), GetParam().boxes);
    // The rows shown must agree with the manager after refused and cancelled actions as well as
    // after successful ones.
    EXPECT_EQ(browser->bankRows.size(), user().getNumBanks());
}

// Inserting sends pm_bi, renaming pm_bh and deleting pm_bd, each with the bank's index. Index -1
// creates at the end, while index 1 puts the new bank in front of U1. Restoring bank 0 sends
// "pm_bi;0 pm_bd;1": the factory copy goes in at 0, which pushes the old bank to 1, where it is
// then deleted. Names are trimmed, but an empty or duplicate result is accepted.
INSTANTIATE_TEST_SUITE_P(
    Banks, BrowserActionTest,
    ::testing::Values(
        ActionCase{"createBank", [](auto& ui) { ui.answerPrompt(" Team "); },
                   [](auto& b) { b.createBank(-1); }, "0 U0\n1 U1\n2 Team", initialBank0, "pm_bi;2",
                   "prompt New bank"},
        ActionCase{"createBankCancelled", [](auto& ui) { ui.answerPrompt(std::nullopt); },
                   [](auto& b) { b.createBank(0); }, initialBanks, initialBank0, "",
                   "prompt New bank"},
        ActionCase{"createBankInFront", [](auto& ui) { ui.answerPrompt("A"); },
                   [](auto& b) { b.createBank(1); }, "0 U0\n1 A\n2 U1", initialBank0, "pm_bi;1",
                   "prompt New bank"},
        ActionCase{"renameBankTrims", [](auto& ui) { ui.answerPrompt("  X  "); },
                   [](auto& b) { b.renameBank(1); }, "0 U0\n1 X", initialBank0, "pm_bh;1",
                   "prompt Rename bank"},
        ActionCase{"renameBankToSpaces", [](auto& ui) { ui.answerPrompt("   "); },
                   [](auto& b) { b.renameBank(1); }, "0 U0\n1 ", initialBank0, "pm_bh;1",
                   "prompt Rename bank"},
        ActionCase{"renameBankToADuplicate", [](auto& ui) { ui.answerPrompt("U0"); },
                   [](auto& b) { b.renameBank(1); }, "0 U0\n1 U0", initialBank0, "pm_bh;1",
                   "prompt Rename bank"},
        ActionCase{"renameBankToAVeryLongName", [](auto& ui) { ui.answerPrompt(longName); },
                   [](auto& b) { b.renameBank(0); }, "0 " + longName + "\n1 U1", initialBank0,
                   "pm_bh;0", "prompt Rename bank"},
        ActionCase{"deleteBankDeclined", [](auto& ui) { ui.answerConfirm(false); },
                   [](auto& b) { b.deleteBank(0, true); }, initialBanks, initialBank0, "",
                   "confirm Delete bank"},
        ActionCase{"deleteBankAccepted", [](auto& ui) { ui.answerConfirm(true); },
                   [](auto& b) { b.deleteBank(0, true); }, "0 U1", "0 U1 0 0\n1 U1 1 1", "pm_bd;0",
                   "confirm Delete bank"},
        ActionCase{"copyAndPasteBankGoesInFront", [](auto&) {},
                   [](auto& b)
                   {
                       // Copying leaves the database alone and sends nothing. The paste puts the
                       // copy of U1 at index 0, so U0 moves to 1 and the original U1 to 2.
                       b.copyBank(false, 1);
                       b.pasteBank(0);
                   },
                   "0 U1\n1 U0\n2 U1", "0 U1 0 0\n1 U1 1 1", "pm_bi;0", ""},
        ActionCase{"cutBankAsksNothing", [](auto&) {}, [](auto& b) { b.copyBank(true, 0); }, "0 U1",
                   "0 U1 0 0\n1 U1 1 1", "pm_bd;0", ""},
        ActionCase{"pasteNotXml", [](auto& ui) { ui.clipboard = "not xml"; },
                   [](auto& b) { b.pasteBank(0); }, initialBanks, initialBank0, "",
                   "message Invalid bank"},
        ActionCase{"pastePresetAsBank", [](auto&) {},
                   [](auto& b)
                   {
                       // The clipboard now holds a preset, which pasting as a bank must refuse
                       // with a message and without an edit.
                       b.copyPreset(false, 0, 0);
                       b.pasteBank(0);
                   },
                   initialBanks, initialBank0, "", "message Invalid bank"},
        ActionCase{"createFromFactory", [](auto&) {},
                   [](auto& b) { b.createBankFromFactory(1, 0); }, "0 U0\n1 F0\n2 U1", initialBank0,
                   "pm_bi;1", ""},
        ActionCase{"restoreFromFactoryDeclined", [](auto& ui) { ui.answerConfirm(false); },
                   [](auto& b) { b.restoreBankFromFactory(0, 0); }, initialBanks, initialBank0, "",
                   "confirm Restore bank"},
        ActionCase{"restoreFromFactory", [](auto& ui) { ui.answerConfirm(true); },
                   [](auto& b) { b.restoreBankFromFactory(0, 0); }, "0 F0\n1 U1",
                   "0 F0 0 0\n1 F0 1 1", "pm_bi;0 pm_bd;1", "confirm Restore bank"}),
    [](const auto& info) { return std::string(info.param.name); });

// Inserting sends pm_pi, changing pm_ph and deleting pm_pd, each with bank and slot. An insertion
// with a name sends two messages, pm_pi and then pm_ph for the same slot. These banks have no
// fixed size, so deleting slot 1 moves "U0 2" down from slot 2 to 1, and inserting there moves it
// up to 3.
INSTANTIATE_TEST_SUITE_P(
    Presets, BrowserActionTest,
    ::testing::Values(
        ActionCase{"renamePreset", [](auto& ui) { ui.answerPrompt(" Lead "); },
                   [](auto& b) { b.renamePreset(0, 1); }, initialBanks,
                   "0 U0 0 0\n1 Lead 1\n2 U0 2 0", "pm_ph;0;1", "prompt Rename preset"},
        ActionCase{"deletePresetDeclined", [](auto& ui) { ui.answerConfirm(false); },
                   [](auto& b) { b.clearOrDeletePreset(0, 1, true); }, initialBanks, initialBank0,
                   "", "confirm Delete preset"},
        ActionCase{"deletePresetAccepted", [](auto& ui) { ui.answerConfirm(true); },
                   [](auto& b) { b.clearOrDeletePreset(0, 1, true); }, initialBanks,
                   "0 U0 0 0\n1 U0 2 0", "pm_pd;0;1", "confirm Delete preset"},
        ActionCase{"insertPresetInFront", [](auto& ui) { ui.answerPrompt("Fresh"); },
                   [](auto& b) { b.insertPreset(0, 1); }, initialBanks,
                   "0 U0 0 0\n1 Fresh 0\n2 U0 1 1\n3 U0 2 0", "pm_pi;0;1 pm_ph;0;1",
                   "prompt New preset"},
        ActionCase{"toggleFlag", [](auto&) {}, [](auto& b) { b.togglePresetFlag(0, 1); },
                   initialBanks, "0 U0 0 0\n1 U0 1 0\n2 U0 2 0", "pm_ph;0;1", ""},
        ActionCase{"copyAndPastePresetGoesInFront", [](auto&) {},
                   [](auto& b)
                   {
                       // The copy of slot 2 lands in slot 0 and the others move up by one, so "U0
                       // 2" ends in slots 0 and 3.
                       b.copyPreset(false, 0, 2);
                       b.pastePreset(0, 0);
                   },
                   initialBanks, "0 U0 2 0\n1 U0 0 0\n2 U0 1 1\n3 U0 2 0", "pm_pi;0;0", ""},
        ActionCase{"cutPreset", [](auto&) {}, [](auto& b) { b.copyPreset(true, 0, 0); },
                   initialBanks, "0 U0 1 1\n1 U0 2 0", "pm_pd;0;0", ""},
        ActionCase{"pasteBankAsPreset", [](auto&) {},
                   [](auto& b)
                   {
                       // The opposite mix-up to pasting a preset as a bank: the content is valid,
                       // but of the wrong kind for this action.
                       b.copyBank(false, 0);
                       b.pastePreset(0, 0);
                   },
                   initialBanks, initialBank0, "", "message Invalid preset"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTest, PromptsAskWithTheirTitlesMessagesAndNames)
{
    // No answers are queued, as only the questions matter here. Three requests must be recorded
    // even so, one for each call.
    start(0, {3});
    browser->createBank(-1);
    browser->renamePreset(0, 2);
    browser->insertPreset(0, 3);

    const auto prompts = ui.requestsOf(Kind::prompt);
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[0].message, "Enter a name for the new bank");
    EXPECT_EQ(prompts[0].text, "New bank");
    EXPECT_EQ(prompts[1].title, "Rename preset");
    EXPECT_EQ(prompts[1].message, "Enter a new name for the preset");
    EXPECT_EQ(prompts[1].text, "U0 2");
    // Slots count from 0 but the proposed names from 1, so slot 3, just past the three presets,
    // gives 4.
    EXPECT_EQ(prompts[2].text, "New preset 4");
}

TEST_F(BrowserTest, SavingAsksBeforeOverwritingAnotherPreset)
{
    // Four fixed slots with two filled, which leaves slots 2 and 3 empty but present.
    start(4, {2});
    // Makes slot 0 the loaded preset, whose name the first prompt proposes.
    ASSERT_TRUE(core->loadPreset(user(), 0, 0).wasOk());
    juce::Array<int> saved;
    // Bank and slot packed into one number; with bank 0 throughout, 3 stands for slot 3.
    browser->onPresetSaved = [&](int bank, int slot) { saved.add(bank * 10 + slot); };

    // An empty slot asks for a name, proposing the loaded preset's.
    ui.answerPrompt("Mine");
    browser->savePreset(0, 3);
    EXPECT_EQ(ui.requestsOf(Kind::prompt)[0].text, "U0 0");
    // Slot 2 is still empty, so its line has nothing between the two spaces around the name.
    EXPECT_EQ(presets(0), "0 U0 0 0\n1 U0 1 1\n2  0\n3 Mine 0");

    // Another filled slot asks; the answer "No" keeps it.
    browser->savePreset(0, 1);
    EXPECT_EQ(ui.requestsOf(Kind::confirm).back().title, "Overwriting preset");
    EXPECT_EQ(ui.requestsOf(Kind::confirm).back().message,
              "You are overwriting this preset, its previous content will be lost. Continue?");

    // The preset loaded last (now "Mine") is saved without a question and keeps its name.
    ui.requests.clear();
    browser->savePreset(0, 3);
    EXPECT_TRUE(ui.requestsOf(Kind::confirm).empty());

    // With this preference off, slot 0 is overwritten without a question although "Mine" in slot 3
    // is the preset loaded last.
    resources->getPreferencesSet()->setValue(kp::PreferencesSet::confirmOverwritingPresetId, false,
                                             false, false);
    browser->savePreset(0, 0);
    EXPECT_TRUE(ui.requestsOf(Kind::confirm).empty());
    // Overwriting replaces the content only, so slot 0 is still called "U0 0".
    EXPECT_EQ(presets(0), "0 U0 0 0\n1 U0 1 1\n2  0\n3 Mine 0");
    // The refused save to slot 1 is absent: the callback reports completed saves, slot 3 twice and
    // then slot 0.
    EXPECT_EQ(saved, juce::Array<int>({3, 3, 0}));
}

TEST_F(BrowserTest, LoadingAsksBeforeLosingChangesWhileThePreferenceSaysSo)
{
    start(0, {3});
    juce::Array<int> loaded;
    browser->onPresetLoaded = [&](int bank, int slot) { loaded.add(bank * 10 + slot); };
    // Marks the core as changed without editing anything, which is enough to bring up the
    // question.
    core->setDirty(true, false);

    browser->loadPreset(0, 1);
    EXPECT_EQ(ui.requestsOf(Kind::confirm).back().title, "Unsaved changes");
    // No answer was queued, which counts as a refusal, so no preset has become the source of the
    // setup.
    EXPECT_EQ(core->getSetup()->getSourcePresetName(), "");

    ui.answerConfirm(true);
    browser->loadPreset(0, 1);
    EXPECT_EQ(core->getSetup()->getSourcePresetName(), "U0 1");
    EXPECT_FALSE(core->isDirty());

    // The accepted load cleared the mark, so it is set again; otherwise the missing question below
    // would prove nothing about the preference.
    core->setDirty(true, false);
    resources->getPreferencesSet()->setValue(kp::PreferencesSet::confirmLosingChangesId, false,
                                             false, false);
    ui.requests.clear();
    browser->loadPreset(0, 2);
    EXPECT_TRUE(ui.requestsOf(Kind::confirm).empty());
    EXPECT_EQ(core->getSetup()->getSourcePresetName(), "U0 2");
    // The first, refused load of slot 1 isn't reported, so slot 1 appears once although it was
    // requested twice.
    EXPECT_EQ(loaded, juce::Array<int>({1, 2}));
}

TEST_F(BrowserTest, ExportAndImportGoThroughFilesOfTheirKind)
{
    start(0, {3, 2});
    // A name with characters that file names can't hold. The proposed file drops them and becomes
    // "abc", while the bank itself keeps "a/b:c" through export and import.
    ASSERT_TRUE(user().setBankName(1, "a/b:c", false));
    const auto folder = files.getChildFile("exports");
    folder.createDirectory();

    // The answer has no extension; the export adds .cvb, which is why the file is looked up as
    // "chosen.cvb" below.
    ui.answerChooser(folder.getChildFile("chosen"));
    browser->exportBankToFile(1, false);
    auto chooser = ui.requestsOf(Kind::saveChooser).back();
    EXPECT_EQ(chooser.title, "Choose destination file");
    // Without a remembered folder: the desktop, or the home folder when there is none.
    EXPECT_TRUE(chooser.file.getParentDirectory().isDirectory());
    EXPECT_EQ(chooser.file.getFileName(), "abc.cvb");
    EXPECT_EQ(chooser.text, "*.cvb");
    const auto exported = folder.getChildFile("chosen.cvb");
    const auto text = exported.loadFileAsString();
    EXPECT_TRUE(text.startsWith("<?xml"));
    EXPECT_TRUE(text.contains("\r\n"));
    // The folder of the chosen file is remembered, not the folder the dialog proposed.
    EXPECT_EQ(resources->getPreferencesSet()
                  ->getValue(kp::PreferencesSet::lastDialogDirectoryId)
                  .toString(),
              folder.getFullPathName());

    // The next dialog starts in that folder; the inline form holds the state as XML.
    ASSERT_TRUE(user().setPresetName(0, 0, "", false));
    ui.answerChooser(folder.getChildFile("inline.cvp"));
    browser->exportPresetToFile(0, 0, true);
    chooser = ui.requestsOf(Kind::saveChooser).back();
    // The preset's name was emptied above, so the proposal falls back to "Untitled".
    EXPECT_EQ(chooser.file, folder.getChildFile("Untitled.cvp"));
    EXPECT_TRUE(folder.getChildFile("inline.cvp").loadFileAsString().contains("<setup"));

    // Imported in front of bank 0, the exported bank appears twice and U0 moves to index 1. The
    // new bank gets selected, with no preset row.
    ui.answerChooser(exported);
    browser->importBankFromFile(0);
    EXPECT_EQ(ui.requestsOf(Kind::openChooser).back().text, "*.cvb");
    EXPECT_EQ(ui.requestsOf(Kind::openChooser).back().file, folder);
    EXPECT_EQ(banks(), "0 a/b:c\n1 U0\n2 a/b:c");
    EXPECT_EQ(selection(), "0/-1");

    ui.answerChooser(folder.getChildFile("inline.cvp"));
    // Bank 1 is U0 by now, because of the import above. Slot -1 appends, so its three presets get
    // a fourth in slot 3, which is then selected; its name is empty, like that of the exported
    // preset.
    browser->importPresetFromFile(1, -1);
    EXPECT_EQ(presets(1), "0  0\n1 U0 1 1\n2 U0 2 0\n3  0");
    EXPECT_EQ(selection(), "1/3");
    EXPECT_TRUE(takeMessageTitles().isEmpty());
}

TEST_F(BrowserTest, ExportAsksBeforeReplacingTheFileItsExtensionNames)
{
    start(0, {1});
    const auto existing = writeTextFile("old.cvp", "keep me");

    // The name chosen is "old", but the file written would be "old.cvp". The question must
    // therefore be about the name with its extension, or the existing file would be lost unasked.
    ui.answerChooser(files.getChildFile("old"));
    ui.answerConfirm(false);
    browser->exportPresetToFile(0, 0, false);
    EXPECT_EQ(ui.requestsOf(Kind::confirm).back().title, "Replace file");
    EXPECT_EQ(existing.loadFileAsString(), "keep me");

    // The same choice again, this time accepted, so the content becomes XML.
    ui.answerChooser(files.getChildFile("old"));
    ui.answerConfirm(true);
    browser->exportPresetToFile(0, 0, false);
    EXPECT_TRUE(existing.loadFileAsString().startsWith("<?xml"));
}

TEST_F(BrowserTest, FailedExportsAndImportsSaySo)
{
    start(0, {1});
    // The parent folder doesn't exist, so writing the file fails after the dialog was answered
    // normally.
    ui.answerChooser(files.getChildFile("missing folder").getChildFile("bank.cvb"));
    browser->exportBankToFile(0, false);
    ASSERT_EQ(ui.requestsOf(Kind::message).size(), 1u);
    EXPECT_EQ(ui.requestsOf(Kind::message)[0].title, "Save error");
    EXPECT_TRUE(ui.requestsOf(Kind::message)[0].message.contains("bank.cvb"));

    ui.requests.clear();
    // Well-formed XML without a bank's content, while the next file isn't XML at all; both must
    // end in a message and not in an edit.
    ui.answerChooser(writeTextFile("bad.cvb", "<bank/>"));
    browser->importBankFromFile(-1);
    ui.answerChooser(writeTextFile("bad.cvp", "garbage"));
    browser->importPresetFromFile(0, 0);
    const auto messages = ui.requestsOf(Kind::message);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].message, "The file does not contain a valid bank for this product");
    EXPECT_EQ(messages[1].message, "The file does not contain a valid preset for this product");
    EXPECT_EQ(banks(), "0 U0");
}

TEST_F(BrowserTest, AFailedDatabaseEditChangesNothingAndSaysSo)
{
    start(0, {2, 2});
    // SQLite would otherwise keep retrying for the timeout on each blocked write; with 0 it
    // reports the lock at once.
    user().setBusyTimeout(0);
    user().close(true);
    ASSERT_TRUE(user().open(true, true));
    browser->bankList->selectRow(1);
    takeChanges();

    sqlite3* other = nullptr;
    // A second connection to the same file, independent of the manager's. BEGIN IMMEDIATE takes
    // the write lock right away, without waiting for a first change.
    ASSERT_EQ(sqlite3_open(userFile().getFullPathName().toRawUTF8(), &other), SQLITE_OK);
    // Another writer holds the file: reading goes on, writing fails.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    auto saved = false;
    browser->onPresetSaved = [&](int, int) { saved = true; };
    // Four edits follow. The first three get the answers that let them go on to the database, and
    // the flag asks nothing, so what stops them is the lock and not the user.
    ui.answerPrompt("Blocked");
    browser->renameBank(1);
    ui.answerConfirm(true);
    browser->savePreset(1, 0);
    ui.answerConfirm(true);
    browser->deleteBank(0, true);
    browser->togglePresetFlag(1, 0);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_EQ(banks(), "0 U0\n1 U1");
    // The manager's own view must be unchanged too, not just the file: a name updated before the
    // failed write would show here.
    EXPECT_EQ(user().getBankName(1), "U1");
    EXPECT_EQ(browser->bankRows.size(), 2);
    EXPECT_EQ(selection(), "1/-1");
    EXPECT_TRUE(takeChanges().isEmpty());
    EXPECT_FALSE(saved);
    // One message for each of the four edits, so none fails silently and none is reported twice.
    EXPECT_EQ(takeMessageTitles(),
              juce::StringArray({Browser::failedEditTitle, Browser::failedEditTitle,
                                 Browser::failedEditTitle, Browser::failedEditTitle}));
}

TEST_F(BrowserTest, AReadOnlyDatabaseIsNeverWritten)
{
    start(0, {2, 2});
    // Comparing digests of the whole file shows a write anywhere in it, even one that leaves the
    // banks and presets looking the same.
    const auto factoryBefore = juce::MD5(factoryFile()).toHexString();
    user().close(true);
    ASSERT_TRUE(user().open(false, true));
    // Taken after the reopening, so that anything closing and opening do to the file isn't counted
    // as an edit.
    const auto userBefore = juce::MD5(userFile()).toHexString();

    for (auto* button :
         {browser->bankAddButton, browser->bankRemoveButton, browser->presetSaveButton,
          browser->presetAddButton, browser->presetClearButton})
        EXPECT_FALSE(button->isEnabled()) << button->getName();
    // Loading only reads the database, so it stays available.
    EXPECT_TRUE(browser->presetLoadButton->isEnabled());

    // Should an action ask despite the read-only database, it would get a yes, and the edit would
    // then show in the digest.
    ui.answerConfirm(true);
    browser->deleteKeyPressed(browser->bankListModel, 0);
    browser->pasteBank(0);
    browser->savePreset(0, 0);
    const auto point = rowPoint(*browser->bankList, 0, 0.5f);
    // The list already turns the drag down. The drop is then called directly to check that the
    // edit is refused even when that first check is passed by.
    EXPECT_FALSE(browser->bankList->isInterestedInFileDrag({"/x/a.cvb"}));
    // The bank file is a real export and so valid; being read-only is the only ground for refusing
    // it.
    browser->bankList->filesDropped({writeBankFile(0, "a.cvb").getFullPathName()}, point.x,
                                    point.y);
    // JUCE starts no drag for a void description.
    EXPECT_TRUE(browser->getDragSourceDescription(browser->bankListModel, {}).isVoid());

    // The factory database itself shown as the user's is refused the same way.
    browser->userManager = &factory();
    browser->createBankFromFactory(0, 0);
    // The user's manager is put back before the remaining checks and the teardown.
    browser->userManager = &user();

    // One message for each of the five refused edits: the delete key, the paste, the save, the
    // dropped file and the factory copy.
    EXPECT_EQ(
        takeMessageTitles(),
        juce::StringArray({Browser::readOnlyTitle, Browser::readOnlyTitle, Browser::readOnlyTitle,
                           Browser::readOnlyTitle, Browser::readOnlyTitle}));
    EXPECT_EQ(juce::MD5(userFile()).toHexString(), userBefore);
    EXPECT_EQ(juce::MD5(factoryFile()).toHexString(), factoryBefore);
}

TEST_F(BrowserTest, FactoryBanksAreCopiedWithoutWritingTheFactoryDatabase)
{
    start(0, {2}, {3, 1});
    const auto factoryBefore = juce::MD5(factoryFile()).toHexString();
    // Used by the restore; creating a bank from the factory asks nothing and leaves the answer in
    // the queue.
    ui.answerConfirm(true);

    // The first argument is the place among the user's banks and the second the factory bank: F1
    // is appended behind U0, then F0 replaces U0.
    browser->createBankFromFactory(-1, 1);
    browser->restoreBankFromFactory(0, 0);

    EXPECT_EQ(banks(), "0 F0\n1 F1");
    // Three presets where U0 had two: restoring takes over the whole factory bank instead of
    // filling the old slots.
    EXPECT_EQ(presets(0), "0 F0 0 0\n1 F0 1 1\n2 F0 2 0");
    EXPECT_EQ(juce::MD5(factoryFile()).toHexString(), factoryBefore);
    EXPECT_FALSE(factory().isWritable());
}
} // namespace browsertest
