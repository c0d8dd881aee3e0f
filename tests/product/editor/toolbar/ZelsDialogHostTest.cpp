/*
 * Provokes each toolbar dialog in turn and checks the component it is associated with: a hidden
 * child that covers the editor and carries the alert look and feel. A table pairs each dialog
 * title with the steps that raise it. Before each case the bank, the current source and the
 * request list are reset, but files made by earlier cases remain. The last case leaves its request
 * in the list for the resize check at the end.
 */
#include "ToolbarFixture.h"

#include "framework/core/preferences/PreferencesSet.h"
#include "framework/presets/PresetExchange.h"
#include "product/editor/lookandfeel/ZelsAlertWindowLookAndFeel.h"
#include "support/TemporaryFolder.h"

namespace
{
using toolbartest::Kind;

class ZelsDialogHostTest : public toolbartest::ToolbarFixture
{
protected:
    ZelsPresetActions& actions() { return *toolbar->getPresetActions(); }
    ZelsBurgerMenu& menu() { return *toolbar->getBurgerMenu(); }

    /** A first bank holding only "Lead", with nothing current. */
    void startWithLead()
    {
        // Slots move up after a deletion, so removing slot 0 until none is left empties the bank.
        while (userPresets().getNumPresets(0) > 0)
            ASSERT_TRUE(userPresets().deletePreset(0, 0, true));
        store(0, 0, "Lead");
        // A clean state without a source keeps the question about unsaved changes from getting in
        // ahead of the dialog a case is after.
        core->setSource({}, {}, {}, true);
        core->setDirty(false, true);
    }

    /** The first question, message or prompt of that title since the requests were cleared. */
    const zeltest::ScriptedUiServices::Request* findDialog(const juce::String& title) const
    {
        // The result points into the request list, so use it before the list is cleared or added
        // to.
        for (const auto& request : ui.requests)
            if ((request.kind == Kind::message || request.kind == Kind::confirm ||
                 request.kind == Kind::prompt) &&
                request.title == title)
                return &request;
        return nullptr;
    }

    zeltest::TemporaryFolder folder;
};

TEST_F(ZelsDialogHostTest, EveryToolbarDialogIsDrawnInTheFamilyAlertLookOverTheEditor)
{
    // These two questions depend on preferences, so both are switched on explicitly.
    preferences().setValue(kp::PreferencesSet::confirmLosingChangesId, true, false, false);
    preferences().setValue(kp::PreferencesSet::confirmOverwritingPresetId, true, false, false);
    const auto leadFile = folder.getChildFile("Lead.cvp");
    const auto takenFile = folder.getChildFile("Taken.cvp");
    ASSERT_TRUE(takenFile.replaceWithText("taken"));

    // Unscripted questions answer No and unscripted prompts Cancel, so each case ends at its
    // dialog.
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"Unsaved changes",
         [&]
         {
             toggleEq();
             actions().loadPresetAfterConfirmation(0, 0);
         }},
        {"Overwriting preset",
         [&]
         {
             // "Lead" is already in the bank, so saving under that name would overwrite it.
             ui.answerPrompt("Lead");
             actions().savePresetAs();
         }},
        {"Delete preset", [&] { actions().deletePreset(0); }},
        {"New preset", [&] { actions().askPresetName(false, "Pad"); }},
        {"Rename preset", [&] { actions().askPresetName(true, "Lead"); }},
        {"Reserved name",
         [&]
         {
             // The reserved name raises the message and the prompt then comes back; having no
             // second answer, it is cancelled, which ends the call.
             ui.answerPrompt(ZelsCore::initialPresetName);
             actions().askPresetName(false, "Pad");
         }},
        {"Load error",
         [&]
         {
             ASSERT_TRUE(core->getInitialStateFile().deleteFile());
             actions().loadInitialPreset();
         }},
        {"Copied to the clipboard", [&] { menu().perform(ZelsBurgerMenu::versionItemId, {}); }},
        {"Export all presets",
         [&]
         {
             // Loading makes "Lead" the current preset and the toggle then modifies it, which is
             // the situation this dialog is about.
             ASSERT_TRUE(core->loadPreset(userPresets(), 0, 0).wasOk());
             toggleEq();
             menu().perform(ZelsBurgerMenu::exportAllItemId, {});
         }},
        {"Export preset",
         [&]
         {
             // The bank's only preset exports to Lead.cvp, so a file already there forces the
             // question.
             ASSERT_TRUE(leadFile.replaceWithText("old"));
             ui.answerChooser(folder.getFolder());
             menu().perform(ZelsBurgerMenu::exportAllItemId, {});
         }},
        {"Import preset",
         [&]
         {
             // The old text is replaced by a valid preset named like the one in the bank;
             // otherwise the import would end in an error instead of a question.
             ASSERT_TRUE(
                 kp::PresetExchange::writeFile(*userPresets().createPresetXml(0, 0, false), leadFile)
                     .wasOk());
             ui.answerFilesChooser({leadFile});
             menu().perform(ZelsBurgerMenu::importItemId, {});
         }},
        {"Replace file",
         [&]
         {
             // The chosen name is "Taken" without an extension. The clash with Taken.cvp is only
             // found if the extension is added before the check.
             ui.answerChooser(takenFile.withFileExtension({}));
             menu().perform(ZelsBurgerMenu::exportStateItemId, {});
         }},
        {"Save error",
         [&]
         {
             ui.answerChooser(folder.getChildFile("missing/Mine.cvp"));
             menu().perform(ZelsBurgerMenu::exportStateItemId, {});
         }},
    };

    for (const auto& [title, open] : cases)
    {
        startWithLead();
        ui.requests.clear();
        open();

        const auto* dialog = findDialog(title);
        ASSERT_NE(dialog, nullptr) << title;
        const auto* host = dialog->associated;
        ASSERT_NE(host, nullptr) << title;
        // The addresses are compared, so an equal but separate look and feel would not pass.
        EXPECT_EQ(&host->getLookAndFeel(), ZelsAlertWindowLookAndFeel::getInstance()) << title;
        EXPECT_EQ(host->getParentComponent(), editor.get()) << title;
        EXPECT_EQ(host->getBounds(), editor->getLocalBounds()) << title << ": centred over it";
        // The host lends its look and position to the dialog and is never shown itself.
        EXPECT_FALSE(host->isVisible()) << title;
    }

    // The host keeps covering the editor when its size changes.
    const auto* host = findDialog("Save error")->associated;
    editor->setSize(editor->getWidth() + 40, editor->getHeight() + 30);
    EXPECT_EQ(host->getBounds(), editor->getLocalBounds());
}
} // namespace
