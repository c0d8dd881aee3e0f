/*
 * Exercises the preset commands behind the toolbar: stepping, saving, renaming, deleting, the
 * preset menu and the initial preset. Answers are queued in the scripted services before a command
 * runs, and the recorded requests then show which questions were asked and with what text. The
 * current preset is often set by name alone, so the commands have to find its row in the first
 * bank by that name, ignoring case. The source name, source id and dirty flag are checked after a
 * command, as these three tell the rest of the program what is loaded.
 */
#include "ToolbarFixture.h"

namespace
{
using toolbartest::Kind;

class ZelsPresetActionsTest : public toolbartest::ToolbarFixture
{
protected:
    ZelsPresetActions& actions() { return *toolbar->getPresetActions(); }

    /** Stores the current state under the name at the end of the first bank (an empty slot
        for an empty name). */
    void append(const juce::String& name)
    {
        // The slot count is also the index just past the last slot, so inserting there appends.
        const auto position = userPresets().getNumPresets(0);
        if (name.isEmpty())
            ASSERT_TRUE(userPresets().insertEmptyPreset(0, position, true));
        else
            store(0, position, name);
    }

    // Sets just the source name and leaves its other details empty. No preset is loaded, so the
    // name need not exist in the bank.
    void makeCurrent(const juce::String& name) { core->setSource({}, name, {}, true); }
};

TEST_F(ZelsPresetActionsTest, PreviousAndNextWrapOverTheNamesOfTheFirstBank)
{
    // Sorted without regard to case and without the empty slots, these become Alpha, beta, Gamma.
    // That is the order stepping must follow, not the slot order.
    for (auto name : {"Gamma", "", "beta", "Alpha", ""})
        append(name);

    struct Case
    {
        const char* current;
        bool next;
        const char* loaded;
    };
    // From "Gamma", next wraps round to "Alpha", and from "Alpha", previous wraps to "Gamma".
    // "BETA" is found as "beta". With a name that is empty or not in the bank, next starts at the
    // first name and previous at the last.
    const Case cases[] = {
        {"Gamma", true, "Alpha"},  {"Gamma", false, "beta"}, {"Alpha", false, "Gamma"},
        {"Alpha", true, "beta"},   {"BETA", true, "Alpha"},  {"BETA", false, "Gamma"},
        {"", true, "Alpha"},       {"", false, "Gamma"},     {"Unknown", true, "Alpha"},
    };

    for (const auto& c : cases)
    {
        makeCurrent(c.current);
        actions().performPresetLoadOfAdjacent(c.next);
        EXPECT_EQ(sourceName(), c.loaded) << c.current << (c.next ? " next" : " previous");
        EXPECT_FALSE(core->isDirty());
    }
    // Each step leaves the state clean, so no question comes up in the whole run.
    EXPECT_TRUE(ui.requests.empty());
}

TEST_F(ZelsPresetActionsTest, StepsAskBeforeDroppingChangesAndDoNothingWithoutPresets)
{
    // The source names a preset the empty bank does not hold, and the step must leave that name as
    // it is.
    makeCurrent("Lead");
    actions().performPresetLoadOfAdjacent(true);
    EXPECT_EQ(sourceName(), "Lead") << "an empty bank has nothing to step to";

    append("Alpha");
    append("Beta");
    makeCurrent("Alpha");
    toggleEq();
    ASSERT_TRUE(core->isDirty());

    ui.answerConfirm(false);
    actions().performPresetLoadOfAdjacent(true);
    ASSERT_EQ(ui.requestsOf(Kind::confirm).size(), 1u);
    EXPECT_EQ(ui.requestsOf(Kind::confirm)[0].title, "Unsaved changes");
    EXPECT_EQ(ui.requestsOf(Kind::confirm)[0].message,
              "Loading a new preset will discard unsaved changes. Continue?");
    // Refusing must keep both the name and the dirty flag, or the user's changes would pass for
    // saved.
    EXPECT_EQ(sourceName(), "Alpha");
    EXPECT_TRUE(core->isDirty());

    ui.answerConfirm(true);
    actions().performPresetLoadOfAdjacent(true);
    EXPECT_EQ(sourceName(), "Beta");
    EXPECT_FALSE(core->isDirty());
}

TEST_F(ZelsPresetActionsTest, SaveSaveAsRenameAndDeleteKeepRowsAndDirtyFlag)
{
    preferences().setValue(kp::PreferencesSet::confirmOverwritingPresetId, true, false, false);

    // SAVE without a current preset asks for a name, proposing the date and time.
    makeCurrent({});
    // The typed name is trimmed, so "  Lead " is stored as "Lead".
    ui.answerPrompt("  Lead ");
    actions().savePreset();
    ASSERT_EQ(ui.requestsOf(Kind::prompt).size(), 1u);
    EXPECT_EQ(ui.requestsOf(Kind::prompt)[0].title, "New preset");
    // The proposed time cannot be predicted, so a colon in the text stands as evidence of it.
    EXPECT_TRUE(ui.requestsOf(Kind::prompt)[0].text.containsChar(':'));
    EXPECT_EQ(bankNames(), juce::StringArray("Lead"));
    EXPECT_EQ(sourceName(), "Lead");
    EXPECT_TRUE(sourceId().isNotEmpty());
    EXPECT_FALSE(core->isDirty());

    // SAVE over the current preset asks nothing.
    toggleEq();
    actions().savePreset();
    // The count is still the one from the first save, so no second prompt appeared.
    EXPECT_EQ(ui.requestsOf(Kind::prompt).size(), 1u);
    EXPECT_EQ(bankNames(), juce::StringArray("Lead"));
    EXPECT_FALSE(core->isDirty());

    // SAVE AS an existing name asks before overwriting; No changes nothing.
    toggleEq();
    // Names match without regard to case, so "LEAD" hits the stored "Lead". Once the overwrite
    // goes through, the row takes the new spelling and no second row appears.
    ui.answerPrompt("LEAD");
    ui.answerConfirm(false);
    actions().savePresetAs();
    ASSERT_EQ(ui.requestsOf(Kind::confirm).size(), 1u);
    EXPECT_EQ(ui.requestsOf(Kind::confirm)[0].message,
              "You are overwriting \"LEAD\", its previous content will be lost. Continue?");
    EXPECT_TRUE(core->isDirty());

    // With the preference off it overwrites silently.
    preferences().setValue(kp::PreferencesSet::confirmOverwritingPresetId, false, false, false);
    ui.answerPrompt("LEAD");
    actions().savePresetAs();
    EXPECT_EQ(ui.requestsOf(Kind::confirm).size(), 1u);
    EXPECT_EQ(bankNames(), juce::StringArray("LEAD"));
    EXPECT_FALSE(core->isDirty());

    // A new name appends.
    ui.answerPrompt("Pad");
    actions().savePresetAs();
    EXPECT_EQ(bankNames(), juce::StringArray({"LEAD", "Pad"}));
    EXPECT_EQ(sourceName(), "Pad");

    // Rename through the preset menu.
    const auto padId = sourceId();
    // The menu, and the prompt it leads to, both take their answers while popupPresetMenu runs, so
    // both have to be queued first.
    ui.answerMenu(ZelsPresetActions::renameItemId);
    ui.answerPrompt("Bass");
    actions().popupPresetMenu(false);
    ASSERT_EQ(ui.requestsOf(Kind::prompt).back().title, "Rename preset");
    EXPECT_EQ(ui.requestsOf(Kind::prompt).back().text, "Pad");
    EXPECT_EQ(bankNames(), juce::StringArray({"LEAD", "Bass"}));
    EXPECT_EQ(sourceName(), "Bass");
    // A rename keeps the preset's id, so whatever refers to it by id still finds it.
    EXPECT_EQ(sourceId(), padId);

    // Delete through the preset menu: No keeps it, Yes removes it and leaves the sound dirty.
    ui.answerMenu(ZelsPresetActions::deleteItemId);
    ui.answerConfirm(false);
    actions().popupPresetMenu(false);
    EXPECT_EQ(bankNames().size(), 2);

    ui.answerMenu(ZelsPresetActions::deleteItemId);
    ui.answerConfirm(true);
    actions().popupPresetMenu(false);
    EXPECT_EQ(ui.requestsOf(Kind::confirm).back().message,
              "You are deleting \"Bass\", its content will be lost. Continue?");
    EXPECT_EQ(bankNames(), juce::StringArray("LEAD"));
    // The sound stays loaded under its old name, but the id is cleared because the stored preset
    // is gone. The state counts as dirty since no saved copy backs it.
    EXPECT_EQ(sourceName(), "Bass");
    EXPECT_TRUE(sourceId().isEmpty());
    EXPECT_TRUE(core->isDirty());
}

TEST_F(ZelsPresetActionsTest, NamePromptRefusesReservedAndBlankNamesAndCutsLongOnes)
{
    // The three answers feed three rounds of one call. The reserved name is refused with a
    // message, the blank one simply asks again, and the third, 64 characters long, is accepted
    // after being cut to 63.
    ui.answerPrompt("initial PRESET");
    ui.answerPrompt("   ");
    ui.answerPrompt(juce::String::repeatedString("x", 64));
    EXPECT_EQ(actions().askPresetName(false, "proposal"), juce::String::repeatedString("x", 63));

    const auto prompts = ui.requestsOf(Kind::prompt);
    ASSERT_EQ(prompts.size(), 3u);
    EXPECT_EQ(prompts[0].text, "proposal");
    EXPECT_EQ(prompts[1].text, "initial PRESET") << "the typed text comes back";
    const auto messages = ui.requestsOf(Kind::message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].title, "Reserved name");
    EXPECT_EQ(messages[0].message,
              "\"initial PRESET\" is a reserved name and it cannot be used for a regular preset");

    // No value stands for Cancel, which askPresetName reports as an empty string.
    ui.answerPrompt(std::nullopt);
    EXPECT_TRUE(actions().askPresetName(true, "Lead").isEmpty());
    EXPECT_EQ(ui.requestsOf(Kind::prompt).back().title, "Rename preset");
    EXPECT_EQ(ui.requestsOf(Kind::prompt).back().message, "Enter a new name for the preset");

    // With the initial preset current there is no row to save over, so saving asks for a name and
    // must propose another one.
    makeCurrent(ZelsCore::initialPresetName);
    actions().savePreset();
    EXPECT_NE(ui.requestsOf(Kind::prompt).back().text, ZelsCore::initialPresetName)
        << "the reserved name is never proposed";
}

TEST_F(ZelsPresetActionsTest, PresetMenuListsTheFixedItemsAndTicksTheCurrentPreset)
{
    append("Alpha");
    append("beta");
    makeCurrent("BETA");

    // Item id 0 means the menu was dismissed without a choice.
    ui.answerMenu(0);
    actions().popupPresetMenu(false);
    // Preset ids start right after the fixed items and follow the names, so the first one loads
    // "Alpha".
    ui.answerMenu(ZelsPresetActions::firstPresetItemId);
    actions().popupPresetMenu(true);

    const auto menus = ui.requestsOf(Kind::menu);
    ASSERT_EQ(menus.size(), 2u);
    // Id 4 belongs to the restore item, which shows up only in the other form of the menu; the
    // remaining ids do not shift to fill the gap.
    EXPECT_EQ(menus[0].menuItems,
              juce::StringArray({"1 Rename", "2 Delete", "3 Save as Initial Preset",
                                 "5 Initial Preset", "6 Alpha", "7 beta (ticked)"}));
    EXPECT_TRUE(menus[1].menuItems.contains("4 Restore Initial Preset to default settings"));
    EXPECT_EQ(sourceName(), "Alpha");

    // The higher slot is deleted first so that the index of the other still holds.
    userPresets().deletePreset(0, 1, true);
    userPresets().deletePreset(0, 0, true);
    makeCurrent({});
    // Without the default file there is nothing to restore from, so the restore item is left out
    // even from the form that otherwise has it.
    core->getDefaultStateFile().deleteFile();
    actions().popupPresetMenu(true);
    EXPECT_EQ(ui.requestsOf(Kind::menu).back().menuItems,
              juce::StringArray({"1 Rename (disabled)", "2 Delete (disabled)",
                                 "3 Save as Initial Preset", "5 Initial Preset"}));
}

TEST_F(ZelsPresetActionsTest, InitialPresetIsSavedLoadedAndRestoredThroughItsFile)
{
    const auto& initial = core->getInitialStateFile();
    const auto& defaults = core->getDefaultStateFile();
    ASSERT_TRUE(defaults.existsAsFile());

    toggleEq();
    const auto saved = eq();
    ui.answerConfirm(true);
    actions().saveInitialPreset();
    EXPECT_EQ(ui.requestsOf(Kind::confirm)[0].title, "Overwriting Initial Preset");
    EXPECT_FALSE(core->isDirty());
    EXPECT_EQ(sourceName(), ZelsCore::initialPresetName);

    // The switch is moved away from the saved value, so the check below passes only if loading
    // really brings it back.
    toggleEq();
    ui.answerConfirm(true);
    actions().loadInitialPreset();
    EXPECT_EQ(eq(), saved);
    EXPECT_FALSE(core->isDirty());

    ui.answerConfirm(true);
    actions().restoreInitialPreset();
    EXPECT_EQ(ui.requestsOf(Kind::confirm).back().title, "Restore Initial Preset");
    // Restoring must leave the initial file byte for byte equal to the default one.
    juce::MemoryBlock a, b;
    ASSERT_TRUE(initial.loadFileAsData(a) && defaults.loadFileAsData(b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(eq(), saved) << "restoring leaves the current state alone";

    // Failures are reported and leave the files alone.
    ASSERT_TRUE(initial.deleteFile() && initial.createDirectory());
    ui.answerConfirm(true);
    actions().saveInitialPreset();
    ui.answerConfirm(true);
    actions().loadInitialPreset();
    // With both files gone, a failed restore must not leave a new initial file behind.
    ASSERT_TRUE(initial.deleteRecursively() && defaults.deleteFile());
    ui.answerConfirm(true);
    actions().restoreInitialPreset();

    const auto messages = ui.requestsOf(Kind::message);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].title, "Save error");
    EXPECT_EQ(messages[0].message,
              "\"" + initial.getFullPathName() + "\" already exists and is a directory");
    EXPECT_EQ(messages[1].title, "Load error");
    EXPECT_EQ(messages[2].title, "Restore error");
    EXPECT_EQ(messages[2].message, "Unable to restore default content for initial preset");
    EXPECT_FALSE(initial.exists());
}
} // namespace
