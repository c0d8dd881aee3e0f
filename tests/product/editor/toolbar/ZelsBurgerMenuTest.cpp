/*
 * Drives the burger menu over scripted UI services, which record each request and hand back
 * prepared answers in place of real menus, choosers and message boxes. Most tests call perform()
 * with an item id directly, while the copy and paste test goes through the toolbar's button, since
 * the state to paste is tied to the moment the menu opens. Menu contents are checked as "id text"
 * strings that carry a "(disabled)" or "(ticked)" suffix. Exports and imports run on real files in
 * a temporary folder, and the folder preference is read back to see which actions update it.
 */
#include "ToolbarFixture.h"

#include "framework/core/setup/PluginSetup.h"
#include "framework/presets/PresetExchange.h"
#include "product/engine/ZelsResources.h"
#include "support/TemporaryFolder.h"

namespace
{
using toolbartest::Kind;

class ZelsBurgerMenuTest : public toolbartest::ToolbarFixture
{
protected:
    ZelsBurgerMenu& menu() { return *toolbar->getBurgerMenu(); }

    // Builds the menu afresh at each call, so the list reflects the clipboard and preferences of
    // that moment. The parsed clipboard state is dropped, because only the texts matter here.
    juce::StringArray items(bool altHeld)
    {
        std::shared_ptr<const juce::XmlElement> pasted;
        return zeltest::ScriptedUiServices::listItems(menu().makeMenu(altHeld, pasted));
    }

    // The array is searched for the whole item string, so a disabled item, listed as "9 Paste
    // current state (disabled)", does not match and gives false.
    bool pasteEnabled()
    {
        return items(false).contains(juce::String(ZelsBurgerMenu::pasteStateItemId) +
                                     " Paste current state");
    }

    juce::String storedFolder()
    {
        return preferences().getValue(ZelsResources::importExportDirectoryId).toString();
    }

    zeltest::TemporaryFolder folder;
};

TEST_F(ZelsBurgerMenuTest, ItemsFollowAltTheClipboardAndThePreferences)
{
    const auto version = "1 Ver. " + core->getVersionString(false);
    const auto plain = items(false);
    EXPECT_EQ(plain[0], version);
    EXPECT_TRUE(plain.contains("2 Manual"));
    EXPECT_TRUE(plain.contains("3 Preferences"));
    EXPECT_TRUE(plain.contains("4 Audio settings"));
    // Joining the items lets one search cover every text. The two Reveal items keep their ids 5
    // and 6 when hidden, so the plain menu goes from 4 to 7.
    EXPECT_FALSE(plain.joinIntoString("|").contains("Reveal"));
    EXPECT_TRUE(plain.contains("7 Add Scribble"));
    EXPECT_TRUE(plain.contains("8 Copy current state"));
    EXPECT_TRUE(plain.contains("9 Paste current state (disabled)"));
    EXPECT_TRUE(plain.contains("10 Current state"));
    EXPECT_TRUE(plain.contains("11 All presets"));
    EXPECT_TRUE(plain.contains("12 Import preset(s)"));

    const auto alt = items(true);
    EXPECT_EQ(alt[0], "1 Ver. " + core->getVersionString(true));
    EXPECT_TRUE(alt.contains("5 Reveal user data files"));
    EXPECT_TRUE(alt.contains("6 Reveal application folder"));

    // Scribbles that are hidden by the preference cannot be added, so the item stays in the list
    // but is disabled.
    preferences().setValue(ZelsResources::showScribblesId, false, false, true);
    EXPECT_TRUE(items(false).contains("7 Add Scribble (disabled)"));
}

TEST_F(ZelsBurgerMenuTest, OpeningItemsGoToTheDesktopAndReportFailures)
{
    // The clipboard gets the long version string, the one the menu shows with Alt held, although
    // the item is performed without it.
    menu().perform(ZelsBurgerMenu::versionItemId, {});
    EXPECT_EQ(ui.clipboard, "Zel MIRVANE " + core->getVersionString(true));
    ASSERT_EQ(ui.requestsOf(Kind::message).size(), 1u);
    EXPECT_EQ(ui.requestsOf(Kind::message)[0].title, "Copied to the clipboard");
    EXPECT_EQ(ui.requestsOf(Kind::message)[0].message,
              "Version information has been copied to the clipboard");

    menu().perform(ZelsBurgerMenu::revealUserDataItemId, {});
    menu().perform(ZelsBurgerMenu::revealApplicationItemId, {});
    const auto reveals = ui.requestsOf(Kind::reveal);
    ASSERT_EQ(reveals.size(), 2u);
    EXPECT_EQ(reveals[0].file, resources->getUserDataFolder());
    EXPECT_EQ(reveals[1].file,
              juce::File::getSpecialLocation(juce::File::currentApplicationFile).getParentDirectory());

    // Whether the manual exists depends on where the test runs, so both outcomes are checked and
    // just one branch executes.
    const auto& manual = editor->getOptions().manualFile;
    menu().perform(ZelsBurgerMenu::manualItemId, {});
    if (manual.existsAsFile())
    {
        ASSERT_EQ(ui.requestsOf(Kind::openFile).size(), 1u);
        EXPECT_EQ(ui.requestsOf(Kind::openFile)[0].file, manual);
        // The opener's own error text must reach the user unchanged.
        ui.setOpenerResult(juce::Result::fail("no opener"));
        menu().perform(ZelsBurgerMenu::manualItemId, {});
        EXPECT_EQ(ui.requestsOf(Kind::message).back().message, "no opener");
    }
    else
    {
        EXPECT_TRUE(ui.requestsOf(Kind::openFile).empty());
        EXPECT_EQ(ui.requestsOf(Kind::message).back().message,
                  "The manual \"" + manual.getFullPathName() + "\" cannot be found");
    }

    auto* panel = editor->getPreferencesPanel();
    ASSERT_NE(panel, nullptr);
    // The starting visibility is remembered rather than assumed; the two toggles below must flip
    // it and then bring it back. If the panel starts hidden, the first one shows it and the item
    // must be ticked.
    const auto shown = panel->isVisible();
    menu().perform(ZelsBurgerMenu::preferencesItemId, {});
    EXPECT_NE(panel->isVisible(), shown);
    EXPECT_EQ(items(false).contains("3 Preferences (ticked)"), !shown);
    menu().perform(ZelsBurgerMenu::preferencesItemId, {});
    EXPECT_EQ(panel->isVisible(), shown);

    menu().perform(ZelsBurgerMenu::audioSettingsItemId, {}); // no stand-alone window: nothing

    const auto before = editor->getScribbleComponentIds().size();
    menu().perform(ZelsBurgerMenu::addScribbleItemId, {});
    ASSERT_EQ(editor->getScribbleComponentIds().size(), before + 1);
}

TEST_F(ZelsBurgerMenuTest, StateCopiedFromTheButtonPastesBackAfterAChange)
{
    const auto original = eq();
    // The menu stays pending after performAction returns, and finishMenu then delivers the chosen
    // id. This leaves room to change things while the menu is open.
    toolbar->performAction(ZelsToolbar::Action::openBurgerMenu);
    ASSERT_EQ(ui.getNumPendingMenus(), 1);
    ASSERT_TRUE(ui.finishMenu(ZelsBurgerMenu::copyStateItemId));
    ASSERT_TRUE(ui.clipboard.contains("<effect"));

    toggleEq();
    // Pasting asks its question about unsaved changes, so the test needs a dirty state to reach
    // it.
    ASSERT_TRUE(core->isDirty());

    // Refused while the user keeps the changes, then pasted.
    ui.answerConfirm(false);
    toolbar->performAction(ZelsToolbar::Action::openBurgerMenu);
    ASSERT_TRUE(ui.finishMenu(ZelsBurgerMenu::pasteStateItemId));
    EXPECT_EQ(ui.requestsOf(Kind::confirm).back().message,
              "Pasting a new state will discard unsaved changes. Continue?");
    EXPECT_NE(eq(), original);

    ui.answerConfirm(true);
    toolbar->performAction(ZelsToolbar::Action::openBurgerMenu);
    // The paste must use the state read when the menu was made. If it read the clipboard again on
    // the choice, it would find these words and eq() would never return to its original value.
    ui.clipboard = "changed after the menu opened";
    ASSERT_TRUE(ui.finishMenu(ZelsBurgerMenu::pasteStateItemId));
    // The pasted state is waited for through the message loop, as it need not be in place when
    // finishMenu returns.
    EXPECT_TRUE(messageLoop.runUntil([&] { return eq() == original; }));
}

TEST_F(ZelsBurgerMenuTest, ClipboardThatIsNoStateOfThisProgramCannotBePasted)
{
    ui.clipboard = juce::String();
    // A real copy supplies the accepted text from which some of the refused cases are derived.
    menu().perform(ZelsBurgerMenu::copyStateItemId, {});
    const auto state = ui.clipboard;
    EXPECT_TRUE(pasteEnabled());

    const juce::String binary = juce::String::fromUTF8("\x01\x02\xff\xfe<\x00", 6);
    // Each text breaks one condition: no content, no XML, another root, a foreign effect id, a
    // document type with an entity, elements left unclosed, and excess length. The last one is the
    // accepted state followed by maxStateTextLength blanks, so its length alone must get it
    // refused.
    const juce::String cases[] = {
        "",
        "plain words",
        binary,
        "<setup/>",
        state.replace("TA_MIRVANE", "TA_OTHER"),
        "<!DOCTYPE x [<!ENTITY a \"aaaa\">]><setup><effect id=\"TA_MIRVANE\">&a;</effect></setup>",
        juce::String::repeatedString("<a>", 100) + "<effect id=\"TA_MIRVANE\"/>",
        state + juce::String::repeatedString(" ", ZelsBurgerMenu::maxStateTextLength),
    };

    for (const auto& text : cases)
    {
        // The menu and the parser are checked on the same text, so an item cannot be enabled for
        // something parseState turns down.
        ui.clipboard = text;
        EXPECT_FALSE(pasteEnabled()) << text.substring(0, 80);
        EXPECT_EQ(ZelsBurgerMenu::parseState(text), nullptr);
    }
}

TEST_F(ZelsBurgerMenuTest, ExportsWriteFilesThatImportBack)
{
    preferences().setValue(ZelsResources::importExportDirectoryId, folder.getFolder().getFullPathName(),
                           false, false);

    // The current state, named after the preset and its modification.
    core->setSource({}, "Lead", {}, true);
    // The edit makes the state dirty, which is what adds " (modified)" to the proposed file name.
    toggleEq();
    const auto exported = folder.getChildFile("Mine.cvp");
    ui.answerChooser(exported);
    menu().perform(ZelsBurgerMenu::exportStateItemId, {});
    const auto saves = ui.requestsOf(Kind::saveChooser);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].title, "Choose destination file");
    EXPECT_EQ(saves[0].file, folder.getChildFile("Lead (modified).cvp"));
    EXPECT_EQ(saves[0].text, "*.cvp");

    std::unique_ptr<juce::XmlElement> element;
    ASSERT_TRUE(kp::PresetExchange::readFile(exported, element).wasOk());
    const auto preset = userPresets().parsePresetXml(std::move(element), "Mine");
    ASSERT_TRUE(preset.has_value());
    EXPECT_EQ(preset->name, "Mine");

    // A write that fails is reported and stores no folder.
    ui.answerChooser(folder.getChildFile("missing/Mine.cvp"));
    menu().perform(ZelsBurgerMenu::exportStateItemId, {});
    // The folder "missing" does not exist, so the file cannot be created there.
    EXPECT_EQ(ui.requestsOf(Kind::message).back().title, "Save error");
    EXPECT_EQ(storedFolder(), folder.getFolder().getFullPathName());

    // With no source name and a clean state, the proposal falls back to "Untitled" without the
    // modified suffix.
    core->setSource({}, {}, {}, true);
    core->setDirty(false, true);
    ui.answerChooser({});
    menu().perform(ZelsBurgerMenu::exportStateItemId, {});
    EXPECT_EQ(ui.requestsOf(Kind::saveChooser).back().file, folder.getChildFile("Untitled.cvp"));

    // Every preset of every bank; an empty slot is skipped, a clash asks.
    store(0, 0, "Lead");
    // The bank now holds "Lead" and an empty slot, and a second bank holds another "Lead". Both
    // would be written to Lead.cvp, so the second one raises the overwrite question; answering No
    // leaves a single file.
    ASSERT_TRUE(userPresets().insertEmptyPreset(0, 1, true));
    ASSERT_TRUE(userPresets().insertBank(1, "More", {}, true));
    store(1, 0, "Lead");
    const auto target = folder.getChildFile("all");
    ASSERT_TRUE(target.createDirectory());
    ui.answerChooser(target);
    ui.answerConfirm(false);
    menu().perform(ZelsBurgerMenu::exportAllItemId, {});
    EXPECT_EQ(ui.requestsOf(Kind::folderChooser).back().title, "Choose destination directory");
    ASSERT_EQ(ui.requestsOf(Kind::confirm).size(), 1u);
    EXPECT_EQ(ui.requestsOf(Kind::confirm)[0].message, "File \"Lead.cvp\" exists.\nOverwrite?");
    EXPECT_EQ(target.getNumberOfChildFiles(juce::File::findFiles), 1);
    EXPECT_EQ(storedFolder(), target.getFullPathName());

    // Import: a new name appends, a known one (any case) asks, a stranger is refused.
    const auto stranger = folder.getChildFile("stranger.cvp");
    ASSERT_TRUE(stranger.replaceWithText("<preset name=\"x\"/>"));
    const auto lead = folder.getChildFile("LEAD.cvp");
    ui.answerChooser(lead);
    menu().perform(ZelsBurgerMenu::exportStateItemId, {});
    // The files are taken in this order. "Mine" is new and goes to the end, past the empty slot;
    // the stranger is reported without stopping the rest; LEAD.cvp matches "Lead" and replaces it
    // in slot 0 with the new spelling.
    ui.answerFilesChooser({exported, stranger, lead});
    ui.answerConfirm(true);
    menu().perform(ZelsBurgerMenu::importItemId, {});

    EXPECT_EQ(bankNames(), juce::StringArray({"LEAD", "", "Mine"}));
    EXPECT_EQ(ui.requestsOf(Kind::confirm).back().message, "Replace existing preset \"LEAD\"");
    EXPECT_EQ(ui.requestsOf(Kind::message).back().title, "Import error");
    EXPECT_EQ(storedFolder(), folder.getFolder().getFullPathName());
}
} // namespace
