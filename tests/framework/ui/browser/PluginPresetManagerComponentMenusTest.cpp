/*
 * Checks which items the browser's menus offer in each situation and that clicks, keys and buttons
 * reach the right action. Some tests open a menu with a ctrl click and a scripted choice; others
 * build it directly and list its items as "id text", with "(disabled)" where it applies.
 * Background menus and the preset row's menu answer at once, while the bank row's menu stays
 * pending until the test finishes it. Double steps such as a slow second click or a triggered
 * button need the message loop to run before their result can be checked.
 */
#include "BrowserFixture.h"

#include "framework/ui/browser/PresetListBoxModel.h"

namespace browsertest
{
using Kind = zeltest::ScriptedUiServices::Request::Kind;
using Browser = kp::PluginPresetManagerComponent;

TEST_F(BrowserTest, BankBackgroundMenuCreatesImportsAndPastes)
{
    start(0, {1}, {2, 1});
    auto& list = *browser->bankList;

    // Factory banks are numbered from 4 in this menu, so 4 + 1 picks the second one, F1.
    ui.answerMenu(4 + 1);
    // Five pixels above the lower edge lies below the single row, on the list's background.
    menuClick(list, {50, list.getHeight() - 5});

    const auto menus = ui.requestsOf(Kind::menu);
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].menuItems, juce::StringArray({"3 Empty bank", "4 From factory bank: F0",
                                                     "5 From factory bank: F1",
                                                     "2 Import from file", "1 Paste (disabled)"}));
    EXPECT_EQ(banks(), "0 U0\n1 F1");

    // A plain click on the background shows nothing.
    mouse->click(list, juce::Point<int>{50, list.getHeight() - 5});
    EXPECT_EQ(ui.requestsOf(Kind::menu).size(), 1u);
}

TEST_F(BrowserTest, WithoutFactoryBanksTheBankMenusOfferAPlainCreate)
{
    start(0, {1}, {});
    browser->factoryManager->close(false);
    // Any text on the clipboard enables Paste; whether it is a bank is found out only when
    // pasting.
    ui.clipboard = "x";
    EXPECT_EQ(ui.listItems(browser->createBankBackgroundMenu()),
              juce::StringArray({"3 Create new", "2 Import from file", "1 Paste"}));
    EXPECT_EQ(ui.listItems(browser->createBankRowMenu(false)),
              juce::StringArray({"1 Rename", "2 Create new", "3 Delete", "4 Copy", "5 Cut",
                                 "6 Paste", "7 Import from file", "8 Export to file"}));
}

TEST_F(BrowserTest, BankRowMenuRunsItsItemWhenChosenLater)
{
    start(0, {1, 1}, {1});
    auto& list = *browser->bankList;

    // The alt key held while opening changes the export item to its inline XML form.
    menuClick(list, rowPoint(list, 1, 0.5f), juce::ModifierKeys(juce::ModifierKeys::altModifier));

    ASSERT_EQ(ui.getNumPendingMenus(), 1);
    // The factory entries have ids from 65536 and 131072, far from the fixed items 1 to 8, so the
    // two groups can't collide.
    EXPECT_EQ(ui.requestsOf(Kind::menuAsync)[0].menuItems,
              juce::StringArray({"1 Rename", "2 Empty bank", "65536 From factory bank: F0",
                                 "3 Delete", "131072 F0", "4 Copy", "5 Cut", "6 Paste (disabled)",
                                 "7 Import from file", "8 Export to file (inline XML)"}));
    EXPECT_TRUE(ui.finishMenu(Browser::bankCopyItem));
    EXPECT_TRUE(ui.clipboard.contains("U1"));
    EXPECT_EQ(banks(), "0 U0\n1 U1");

    // The browser may be gone when the menu ends.
    menuClick(list, rowPoint(list, 0, 0.5f));
    // Destroys the browser while its menu is still open. Finishing the menu must then do nothing,
    // and U0 stays although Cut was chosen.
    browser.reset();
    EXPECT_TRUE(ui.finishMenu(Browser::bankCutItem));
    EXPECT_EQ(banks(), "0 U0\n1 U1");
}

TEST_F(BrowserTest, PresetRowMenuListsItsItemsAndRunsTheChosenOne)
{
    start(0, {3});
    auto& list = *browser->presetList;
    // Edits through the manager and not the browser, so the list is refreshed by hand afterwards.
    ASSERT_TRUE(user().clearPreset(0, 2, false));
    browser->updatePresetList();

    ui.answerMenu(8);
    ui.answerConfirm(true);
    menuClick(list, rowPoint(list, 0, 0.5f));

    // The ids don't follow the order shown: 8 is Delete although it stands fifth.
    EXPECT_EQ(ui.requestsOf(Kind::menu)[0].menuItems,
              juce::StringArray({"1 Rename", "5 Load", "6 Save", "7 Insert", "8 Delete", "2 Copy",
                                 "3 Cut", "4 Paste (disabled)", "9 Import from file",
                                 "10 Export to file"}));
    EXPECT_EQ(ui.requestsOf(Kind::confirm)[0].title, "Delete preset");
    // "U0 1" moved down to slot 0 with its flag, and the cleared slot moved from 2 to 1, where the
    // next menu looks for it.
    EXPECT_EQ(presets(0), "0 U0 1 1\n1  0");

    // An empty slot offers less.
    EXPECT_EQ(ui.listItems(browser->createPresetRowMenu(0, 1, false)),
              juce::StringArray({"1 Rename (disabled)", "5 Load (disabled)", "6 Save", "7 Insert",
                                 "8 Delete", "2 Copy (disabled)", "3 Cut (disabled)",
                                 "4 Paste (disabled)", "9 Import from file",
                                 "10 Export to file (disabled)"}));
}

TEST_F(BrowserTest, FixedSlotMenusClearInsteadOfDeleting)
{
    start(4, {2});
    // With fixed slots there is no Insert, and item 8 reads Clear; it is disabled here because
    // slot 3 is already empty.
    EXPECT_EQ(ui.listItems(browser->createPresetRowMenu(0, 3, false)),
              juce::StringArray({"1 Rename (disabled)", "5 Load (disabled)", "6 Save",
                                 "8 Clear (disabled)", "2 Copy (disabled)", "3 Cut (disabled)",
                                 "4 Paste (disabled)", "9 Import from file",
                                 "10 Export to file (disabled)"}));

    ui.answerConfirm(true);
    browser->clearOrDeletePreset(0, 0, true);
    EXPECT_EQ(ui.requestsOf(Kind::confirm)[0].title, "Clear preset");
    // Clearing empties the slot in place, so "U0 1" stays in slot 1 instead of moving down.
    EXPECT_EQ(presets(0), "0  0\n1 U0 1 1\n2  0\n3  0");

    // Pasting onto a filled slot replaces it after asking.
    browser->copyPreset(false, 0, 1);
    ui.answerConfirm(true);
    browser->pastePreset(0, 1);
    EXPECT_EQ(ui.requestsOf(Kind::confirm).back().title, "Replacing preset");
    // Slot 2 is empty, so this paste needs no answer.
    browser->pastePreset(0, 2);
    EXPECT_EQ(presets(0), "0  0\n1 U0 1 1\n2 U0 1 1\n3  0");
}

TEST_F(BrowserTest, ReadOnlyMenusDisableEveryEdit)
{
    start(0, {2}, {});
    // Paste would be enabled by this text, so its disabled state below comes from the read-only
    // database.
    ui.clipboard = "x";
    user().close(true);
    ASSERT_TRUE(user().open(false, true));

    // Copy and Export stay enabled because they only read the bank.
    EXPECT_EQ(
        ui.listItems(browser->createBankRowMenu(false)),
        juce::StringArray({"1 Rename (disabled)", "2 Create new (disabled)", "3 Delete (disabled)",
                           "4 Copy", "5 Cut (disabled)", "6 Paste (disabled)",
                           "7 Import from file (disabled)", "8 Export to file"}));
    EXPECT_EQ(ui.listItems(browser->createPresetRowMenu(0, 0, false)),
              juce::StringArray({"1 Rename (disabled)", "5 Load", "6 Save (disabled)",
                                 "7 Insert (disabled)", "8 Delete (disabled)", "2 Copy",
                                 "3 Cut (disabled)", "4 Paste (disabled)",
                                 "9 Import from file (disabled)", "10 Export to file"}));
    EXPECT_EQ(ui.listItems(browser->createPresetBackgroundMenu()),
              juce::StringArray({"2 Import from file (disabled)", "1 Paste (disabled)"}));
}

TEST_F(BrowserTest, ClickingTheStarTogglesTheFlag)
{
    start(0, {2});
    auto& list = *browser->presetList;
    // Ten pixels from the right edge of the row falls on the star. Only x is used; y comes from
    // rowPoint().
    const auto star = juce::Point<int>{list.getVisibleRowWidth() - 10, 0};

    mouse->click(list, rowPoint(list, 0, 0.5f).withX(star.x));
    EXPECT_EQ(presets(0), "0 U0 0 1\n1 U0 1 1");
    mouse->click(list, rowPoint(list, 1, 0.5f).withX(star.x));
    EXPECT_EQ(presets(0), "0 U0 0 1\n1 U0 1 0");

    // Elsewhere on the row a click only selects.
    mouse->click(list, rowPoint(list, 0, 0.5f));
    EXPECT_EQ(presets(0), "0 U0 0 1\n1 U0 1 0");
    EXPECT_EQ(selection(), "0/0");
}

TEST_F(BrowserTest, ASlowSecondClickRenamesAndKeysAct)
{
    start(0, {2});
    auto& list = *browser->presetList;
    mouse->click(list, rowPoint(list, 1, 0.5f));
    // Queued before the second click, which opens the prompt only after a delay. The first click
    // just selected the row, and a second one on a selected row is what starts renaming.
    ui.answerPrompt("Renamed");
    mouse->click(list, rowPoint(list, 1, 0.5f));

    EXPECT_TRUE(messageLoop.runUntil([this] { return !ui.requestsOf(Kind::prompt).empty(); }));
    EXPECT_EQ(presets(0), "0 U0 0 0\n1 Renamed 1");

    // Return loads the preset, so the setup's source name becomes the new one.
    browser->returnKeyPressed(browser->presetListModel, 1);
    EXPECT_EQ(core->getSetup()->getSourcePresetName(), "Renamed");
    ui.answerConfirm(true);
    browser->deleteKeyPressed(browser->presetListModel, 0);
    EXPECT_EQ(presets(0), "0 Renamed 1");
}

TEST_F(BrowserTest, ButtonsActOnTheHighlightedRows)
{
    start(0, {2, 1});
    browser->bankList->selectRow(0);
    browser->presetList->selectRow(1);

    ui.answerPrompt("Added");
    browser->presetAddButton->triggerClick();
    // JUCE posts triggerClick() as a message, so the button's action runs only once the loop does.
    messageLoop.runUntil([this] { return user().getNumPresets(0) == 3; });
    EXPECT_EQ(presets(0), "0 U0 0 0\n1 U0 1 1\n2 Added 0");

    browser->presetList->selectRow(0);
    browser->presetLoadButton->triggerClick();
    EXPECT_TRUE(
        messageLoop.runUntil([this] { return core->getSetup()->getSourcePresetName() == "U0 0"; }));

    ui.answerConfirm(true);
    // Bank row 0 is still selected, so U0 is removed and U1 becomes bank 0.
    browser->bankRemoveButton->triggerClick();
    EXPECT_TRUE(messageLoop.runUntil([this] { return user().getNumBanks() == 1; }));
    EXPECT_EQ(banks(), "0 U1");
}
} // namespace browsertest
