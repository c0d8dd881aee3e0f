/*
 * Puts a toolbar into an editor whose options turn on the banks and presets panel, then checks how
 * the panel opens, looks and closes. A click on the preset button goes through the toolbar's
 * onAction, which the fixture wraps to record each action, and shows the panel on a backdrop
 * spread over the editor. A click outside the panel, or a load or save in its browser, hides the
 * backdrop. The panel appears with the first opening and is kept for later ones, so references to
 * it outlast a close.
 */
#include "../family/FamilyEditorFixture.h"
#include "ToolbarFixture.h"

#include "framework/core/setup/PluginSetup.h"
#include "framework/ui/browser/BankListBox.h"
#include "framework/ui/browser/PresetListBox.h"
#include "product/editor/lookandfeel/ZelsPopupMenuLookAndFeel.h"
#include "product/editor/toolbar/ZelsToolbar.h"
#include "support/PeerMouse.h"
#include "support/ScriptedUiServices.h"

namespace
{
class BanksAndPresetsPanelTest : public familytest::FamilyEditorTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(core, nullptr);
        // Starts with no banks, so bank and slot numbers in a test refer to what that test stored.
        toolbartest::emptyDatabase(userPresets());
        ZelsEditor::Options options;
        options.usesBanksAndPresetsPanel = true;
        panelEditor =
            std::make_unique<familytest::TestEditor>(*core, installedScribbleBox(), options);
        panelEditor->setSize(800, 500);
        toolbar = std::make_unique<ZelsToolbar>(*panelEditor);
        toolbar->setBounds(0, 0, 800, 40);
        panelEditor->addAndMakeVisible(*toolbar);

        // The toolbar's own handler is copied before it is replaced and is called after the
        // recording, so actions still have their effect.
        const auto perform = toolbar->onAction;
        toolbar->onAction = [this, perform](ZelsToolbar::Action action)
        {
            actions.add(action);
            perform(action);
        };
    }

    void TearDown() override
    {
        // The toolbar was built on the editor and is its child, so it goes first.
        toolbar.reset();
        panelEditor.reset();
    }

    juce::Button& presetButton()
    {
        for (auto* child : toolbar->getChildren())
            if (child->getName() == "openMenuButton")
                return *dynamic_cast<juce::Button*>(child);
        throw std::runtime_error("no preset button");
    }

    BanksAndPresetsPanel& openByButton()
    {
        // The click is only posted, so the panel pointer is read once the backdrop has shown;
        // before the first opening that pointer is null.
        presetButton().triggerClick();
        EXPECT_TRUE(messageLoop.runUntil([&] { return toolbar->getPanelBackdrop().isVisible(); }));
        return *toolbar->getBanksAndPresetsPanel();
    }

    kp::PresetManager& userPresets() { return *resources->getUserPresetManager(); }

    std::unique_ptr<familytest::TestEditor> panelEditor;
    std::unique_ptr<ZelsToolbar> toolbar;
    juce::Array<ZelsToolbar::Action> actions;
    zeltest::ScriptedUiServices ui;
};

TEST_F(BanksAndPresetsPanelTest, OpensUnderThePresetButtonAndClosesOnAClickOutside)
{
    EXPECT_EQ(toolbar->getBanksAndPresetsPanel(), nullptr);
    auto& panel = openByButton();
    auto& backdrop = toolbar->getPanelBackdrop();
    EXPECT_EQ(actions, juce::Array<ZelsToolbar::Action>(ZelsToolbar::Action::openBanksAndPresetsPanel));
    EXPECT_EQ(backdrop.getParentComponent(), panelEditor.get());
    EXPECT_EQ(backdrop.getBounds(), panelEditor->getLocalBounds());
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.getBounds(), juce::Rectangle<int>(102, 35, 500, 400));

    // The editor needs a native window of its own, since the mouse helper works through the
    // editor's peer.
    panelEditor->addToDesktop(0);
    panelEditor->setVisible(true);
    zeltest::PeerMouse mouse(*panelEditor);

    mouse.click(panel.getBrowser(), juce::Point<int>(300, 200));
    EXPECT_TRUE(backdrop.isVisible()) << "a click on the panel keeps it open";
    EXPECT_TRUE(panel.isVisible());

    // Over the burger button: the backdrop takes the click, nothing under it sees it.
    actions.clear();
    // The press hides the panel but leaves the backdrop up until the release, so that the release
    // does not land on the toolbar button underneath either.
    mouse.press(backdrop, juce::Point<int>(780, 20));
    EXPECT_FALSE(panel.isVisible());
    EXPECT_TRUE(backdrop.isVisible());
    mouse.release();
    EXPECT_FALSE(backdrop.isVisible());
    EXPECT_TRUE(actions.isEmpty());

    EXPECT_EQ(&openByButton(), &panel) << "the panel is kept";
    EXPECT_TRUE(panel.isVisible());
}

TEST_F(BanksAndPresetsPanelTest, BrowserIsLaidOutAndStyledInsideTheFrame)
{
    auto& panel = openByButton();
    auto& browser = panel.getBrowser();
    // One pixel on each side is left for the frame: 500 - 2 = 498 and 400 - 2 = 398.
    EXPECT_EQ(browser.getBounds(), juce::Rectangle<int>(1, 1, 498, 398));
    EXPECT_TRUE(panel.isOpaque());

    // Across, 244 for banks, a gap of 5 and 249 for presets make 498. Down, a header of 24, a list
    // of 349, a line of 1 and buttons of 24 make 398. Buttons in a row are also 1 apart: the load
    // button ends at 249 + 112 = 361 and the save button starts at 362.
    const std::pair<juce::Component*, juce::Rectangle<int>> places[] = {
        {browser.bankList, {0, 24, 244, 349}},
        {browser.presetList, {249, 24, 249, 349}},
        {browser.bankAddButton, {0, 374, 219, 24}},
        {browser.bankRemoveButton, {220, 374, 24, 24}},
        {browser.presetLoadButton, {249, 374, 112, 24}},
        {browser.presetSaveButton, {362, 374, 111, 24}},
        {browser.presetClearButton, {474, 374, 24, 24}},
    };
    for (const auto& [child, bounds] : places)
    {
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getBounds(), bounds) << child->getName();
    }

    // The headings are found among the browser's visible labels, each turned into its text and
    // bounds so that one lookup checks both.
    juce::StringArray labels;
    for (auto* child : browser.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->isVisible())
            labels.add(label->getText() + " " + label->getBounds().toString());
    EXPECT_TRUE(labels.contains("BANKS 0 0 244 24"));
    EXPECT_TRUE(labels.contains("PRESETS 249 0 249 24"));

    EXPECT_EQ(browser.bankAddButton->getButtonText(), "ADD");
    EXPECT_FALSE(browser.loadedPresetLabel->isVisible());
    EXPECT_FALSE(browser.dirtyIndicator->isVisible());
    EXPECT_FALSE(browser.showsPresetFlags);
    EXPECT_EQ(browser.bankList->getRowHeight(), 24);
    EXPECT_EQ(browser.presetList->getVerticalScrollBar().getWidth(), 8);
    EXPECT_EQ(browser.popupMenuLookAndFeel, ZelsPopupMenuLookAndFeel::getInstance());
    ASSERT_NE(browser.dialogParent, nullptr);
    EXPECT_FALSE(browser.dialogParent->isVisible());
    EXPECT_EQ(browser.dialogParent->getBounds(), browser.getBounds());

    juce::Image image(juce::Image::ARGB, 500, 400, true);
    juce::Graphics g(image);
    panel.paintEntireComponent(g, false);
    // Column 0 lies outside the browser, which starts at x 1, so this pixel belongs to the panel's
    // frame.
    EXPECT_EQ(image.getPixelAt(0, 200), juce::Colour(0xff000000)) << "the frame";
}

TEST_F(BanksAndPresetsPanelTest, ShowsTheCurrentPresetAndClosesAfterALoadOrASave)
{
    toolbartest::storeCurrentState(*core, userPresets(), 0, 0, "Alpha");
    toolbartest::storeCurrentState(*core, userPresets(), 0, 1, "Beta");
    // Loads the second slot, so that the selection seen below cannot be just a default of 0.
    ASSERT_TRUE(core->loadPreset(userPresets(), 0, 1).wasOk());

    auto& browser = openByButton().getBrowser();
    EXPECT_EQ(browser.getCurrentBank(), 0);
    EXPECT_EQ(browser.getSelectedSlot(), 1);

    browser.loadPreset(0, 0);
    EXPECT_EQ(core->getSetup()->getSourcePresetName(), "Alpha");
    EXPECT_FALSE(toolbar->getPanelBackdrop().isVisible());

    openByButton();
    EXPECT_EQ(browser.getSelectedSlot(), 0);
    // Slot 1 already holds a preset, so saving over it asks first. The answer has to be in place
    // before the call.
    ui.answerConfirm(true);
    browser.savePreset(0, 1);
    EXPECT_FALSE(toolbar->getPanelBackdrop().isVisible());
}
} // namespace
