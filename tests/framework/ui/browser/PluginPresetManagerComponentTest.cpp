/*
 * Checks the preset browser from the outside: where its children sit, what its rows paint, which
 * bank and preset are selected, and how that selection follows changes of the preset database. A
 * test calls start with 0 for banks of free size or with a fixed number of slots, followed by the
 * preset count of each bank, and then works on the two lists. Selections are compared as
 * "bank/preset", with -1 for none. rebuildBrowser makes a new browser on the same core, so tests
 * of missing or outdated saved state alter the core between browser.reset() and the rebuild.
 */
#include "BrowserFixture.h"

#include "framework/ui/browser/PresetListBoxModel.h"
#include "framework/ui/widgets/PresetDirtyIndicator.h"
#include "support/ScreenCapture.h"
#include "support/TestDisplay.h"

namespace browsertest
{
namespace
{
// Coordinates are relative to the child's parent. Text and tooltip are compared for buttons and
// labels; for other children they are ignored and left empty in the tables.
struct ExpectedChild
{
    const char* name;
    const char* text;
    const char* tooltip;
    juce::Rectangle<int> bounds;
};

// Looks each child up by name and compares it with its table entry. A missing child ends this
// helper through ASSERT_NE, which returns from the helper but not from the calling test, so the
// entries after it go unchecked while the test itself runs on.
void expectChildren(kp::PluginPresetManagerComponent& browser,
                    std::initializer_list<ExpectedChild> expectedChildren)
{
    for (const auto& expected : expectedChildren)
    {
        SCOPED_TRACE(expected.name);
        auto* child = browser.findComponent(expected.name);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getBounds(), expected.bounds);

        if (auto* button = dynamic_cast<juce::Button*>(child))
        {
            EXPECT_EQ(button->getButtonText(), expected.text);
            EXPECT_EQ(button->getTooltip(), expected.tooltip);
        }
        else if (auto* label = dynamic_cast<juce::Label*>(child))
        {
            EXPECT_EQ(label->getText(), expected.text);
            EXPECT_EQ(label->getTooltip(), expected.tooltip);
        }
    }
}
} // namespace

TEST_F(BrowserTest, ChildrenHaveTheirNamesTextsAndPlaces)
{
    start(0, {3, 2});

    // The heights add up to 400 without overlap: 20 for the label, 160 for the banks, 20 for their
    // buttons, a gap of 3, 177 for the presets and 20 for the bottom buttons. There the clear
    // button takes 20 of the 300 pixels and three buttons share 280, which does not divide evenly:
    // 94, 93 and 93.
    expectChildren(
        *browser,
        {{"loadedPresetLabel", "", "This is the name of the latest loaded preset", {0, 0, 290, 20}},
         {"presetDirtyIndicator", "", "", {290, 5, 10, 10}},
         {"bankListBox", "", "", {0, 20, 300, 160}},
         {"bankAddButton", "+", "Create a new empty bank", {0, 180, 150, 20}},
         {"bankRemoveButton", "-", "Delete the highlighted bank", {150, 180, 150, 20}},
         {"presetListBox", "", "", {0, 203, 300, 177}},
         {"presetLoadButton", "LOAD", "Load the highlighted preset", {0, 380, 94, 20}},
         {"presetSaveButton",
          "SAVE",
          "Save the current state in the highlighted slot",
          {94, 380, 93, 20}},
         {"presetAddButton",
          "ADD",
          "Store the current state in a new preset at the end",
          {187, 380, 93, 20}},
         {"presetClearButton",
          "X",
          "Clear the content of the highlighted preset",
          {280, 380, 20, 20}}});
    EXPECT_FALSE(browser->dirtyIndicator->isVisible());
    // No colour has been set here, so these are the browser's defaults. The first two values are
    // the ones the flag markers are painted with, and the yellow one is the outline of a row under
    // a dragged file.
    EXPECT_EQ(browser->findColour(0x20002389), juce::Colour(0x66808080));
    EXPECT_EQ(browser->findColour(0x2000238a), juce::Colour(0xffffa500));
    EXPECT_EQ(browser->findColour(0x20002400), juce::Colour(0xffffff00));
    EXPECT_EQ(browser->findColour(0x20002330), juce::Colour(0xff0000ff));
}

TEST_F(BrowserTest, FixedSlotsHaveNoAddButtonAndTwoShares)
{
    start(4, {4});
    // The state turns dirty before the browser is rebuilt, so the visible indicator below shows
    // that a new browser takes over the present state and does not depend on seeing the change
    // happen.
    core->setDirty(true, false);
    rebuildBrowser();

    EXPECT_EQ(browser->presetAddButton, nullptr);
    EXPECT_EQ(browser->findComponent("presetAddButton"), nullptr);
    // Without the add button the same 280 pixels are split in two, 140 each, and the right-hand 20
    // stay free for the clear button.
    expectChildren(*browser,
                   {{"presetLoadButton", "LOAD", "Load the highlighted preset", {0, 380, 140, 20}},
                    {"presetSaveButton",
                     "SAVE",
                     "Save the current state in the highlighted slot",
                     {140, 380, 140, 20}}});
    EXPECT_TRUE(browser->dirtyIndicator->isVisible());
}
} // namespace browsertest

namespace browsertest
{
namespace
{
/** The colour at the centre of a preset row's flag marker. */
juce::Colour flagPixel(kp::PluginPresetManagerComponent& browser, int row)
{
    auto& list = *browser.presetList;
    const auto image = list.createComponentSnapshot(list.getLocalBounds());
    // Passing true gives the row's place relative to the list component, which is the coordinate
    // system of the snapshot, instead of a place in the scrolled content.
    const auto bounds = list.getRowPosition(row, true);
    return image.getPixelAt(list.getVisibleRowWidth() - 10, bounds.getCentreY());
}
} // namespace

TEST_F(BrowserTest, PresetRowsShowFlagsAsStarsAndEmptySlotsWithout)
{
    start(4, {2});
    browser->setColour(kp::PluginPresetManagerComponent::rowBackgroundColourId,
                       juce::Colours::white);
    // With no row selected, the pixels can be compared with the plain white row background.
    browser->presetList->deselectAllRows();

    // Slot 0 has flag 0, slot 1 flag 1, slots 2 and 3 are empty.
    const auto grey = juce::Colours::white.overlaidWith(juce::Colour(0x66808080));
    // The marker colour has an alpha of 0x66, or 40 percent, so over white it gives about 255 *
    // 0.6 + 128 * 0.4 = 204. The tolerance of 2 absorbs rounding while blending; equal red and
    // blue then show that the marker is grey and not tinted.
    EXPECT_NEAR(flagPixel(*browser, 0).getRed(), grey.getRed(), 2);
    EXPECT_EQ(flagPixel(*browser, 0).getRed(), flagPixel(*browser, 0).getBlue());
    EXPECT_EQ(flagPixel(*browser, 1), juce::Colour(0xffffa500));
    EXPECT_EQ(flagPixel(*browser, 2), juce::Colours::white);

    browser->setShowsPresetFlags(false);
    browser->presetList->deselectAllRows();
    EXPECT_EQ(flagPixel(*browser, 1), juce::Colours::white);
}

TEST_F(BrowserTest, LooksRightOnTheScreen)
{
    start(0, {3, 5});
    ASSERT_TRUE(core->loadPreset(user(), 1, 2).wasOk());
    // The browser has to be gone before the properties are cleared, as it could otherwise store
    // its selection again. The new one then starts from the loaded preset.
    browser.reset();
    core->getEditorProperties().clear();
    rebuildBrowser();
    browser->bankList->setColour(juce::ListBox::backgroundColourId, juce::Colours::white);
    browser->presetList->setColour(juce::ListBox::backgroundColourId, juce::Colours::white);
    // The display is shared with tests running beside this one, whose windows may cover it.
    juce::Image shot;
    // Each turn raises the window and takes a new shot, so a window that is covered or not painted
    // yet is tried again. The loop ends when a spot that must be white is white, and shot then
    // holds the accepted capture.
    ASSERT_TRUE(messageLoop.runUntil(
        [&]
        {
            window.toFront(false);
            shot = zeltest::testDisplay::captureScreen(window.getScreenBounds());
            return shot.isValid() && shot.getPixelAt(20, 250) == juce::Colours::white;
        }));
    EXPECT_TRUE(zeltest::writePng(
        shot, zeltest::getTestOutputFolder().getChildFile("PresetBrowserOnScreen.png")));
    EXPECT_EQ(browser->loadedPresetLabel->getText(), "U1 2");
}

TEST_F(BrowserTest, FlagMarkerHitTestIsARoundArea)
{
    start(0, {1});
    // In a row 300 wide and 22 high the centre is (290, 11). A distance of 7 pixels still hits and
    // 8 misses, both sideways (298) and downwards (19).
    EXPECT_TRUE(browser->isOverFlagMarker({290, 11}, 300, 22));
    EXPECT_TRUE(browser->isOverFlagMarker({297, 11}, 300, 22));
    EXPECT_FALSE(browser->isOverFlagMarker({298, 11}, 300, 22));
    EXPECT_FALSE(browser->isOverFlagMarker({290, 19}, 300, 22));
}

TEST_F(BrowserTest, SelectionSurvivesANewBrowser)
{
    start(0, {2, 4});
    browser->bankList->selectRow(1);
    browser->presetList->selectRow(2);
    browser->bankList->selectRow(0);
    browser->presetList->selectRow(1);
    // Bank 1 is selected again without touching the preset list, so preset 2 comes from what the
    // browser remembered for that bank.
    browser->bankList->selectRow(1);
    EXPECT_EQ(selection(), "1/2");

    rebuildBrowser();
    EXPECT_EQ(selection(), "1/2");
    // The preset of the bank that was not showing during the rebuild is restored as well, so the
    // selection is kept per bank.
    browser->bankList->selectRow(0);
    EXPECT_EQ(selection(), "0/1");
}

TEST_F(BrowserTest, WithoutSavedSelectionTheLoadedPresetOrTheFirstBankIsSelected)
{
    start(0, {2, 4});
    EXPECT_EQ(selection(), "0/-1");

    // Loading a preset and clearing the saved selection leaves the loaded preset as the starting
    // point; without one, as above, the first bank is selected and no preset.
    ASSERT_TRUE(core->loadPreset(user(), 1, 3).wasOk());
    browser.reset();
    core->getEditorProperties().clear();
    rebuildBrowser();
    EXPECT_EQ(selection(), "1/3");
    EXPECT_EQ(browser->loadedPresetLabel->getText(), "U1 3");
}

TEST_F(BrowserTest, SavedIdsThatNoLongerExistAreSkipped)
{
    start(0, {2, 4});
    browser->bankList->selectRow(1);
    browser->presetList->selectRow(3);
    browser.reset();

    // Both changes are made while no browser exists, so nothing can adjust the saved selection to
    // them. The unknown bank 7 leads to no selection at all, not to a fallback on bank 0.
    ASSERT_TRUE(user().removePreset(1, 3, true, false));
    core->getEditorProperties().set("lastSelectedBank", 7);
    rebuildBrowser();
    EXPECT_EQ(selection(), "-1/-1");
}

/** One change of the database under the browser and the selection it must leave. */
struct DatabaseChange
{
    const char* name;
    std::function<void(kp::PresetManager&)> change;
    const char* selectionAfter;
};

class BrowserDatabaseChangeTest : public BrowserTest,
                                  public ::testing::WithParamInterface<DatabaseChange>
{
};

TEST_P(BrowserDatabaseChangeTest, SelectionFollowsTheChange)
{
    start(0, {3, 4, 2});
    browser->bankList->selectRow(1);
    browser->presetList->selectRow(2);
    ASSERT_EQ(selection(), "1/2");

    GetParam().change(user());
    EXPECT_EQ(selection(), GetParam().selectionAfter);
    EXPECT_EQ(browser->bankRows.size(), user().getNumBanks());
    // With no bank selected the preset list must be empty. The check also keeps getNumPresets from
    // being asked about bank -1.
    EXPECT_EQ(browser->presetRows.size(),
              browser->getCurrentBank() >= 0 ? user().getNumPresets(browser->getCurrentBank()) : 0);
}

// Each case starts at bank 1, preset 2, in banks of 3, 4 and 2 presets. Moves keep the selected
// item, so moving bank 1 to 2 gives "2/2". Deleting bank 1 lets the former bank 2 slide into its
// index, which is selected without a preset.
INSTANTIATE_TEST_SUITE_P(
    Changes, BrowserDatabaseChangeTest,
    ::testing::Values(
        DatabaseChange{"deletingTheSelectedBankSelectsTheNext",
                       [](auto& m) { m.deleteBank(1, true); }, "1/-1"},
        DatabaseChange{"deletingTheLastBankSelectsNothing",
                       [](auto& m)
                       {
                           // Bank 2 goes first, so that the selected bank 1 is the last one when
                           // it is deleted. No bank slides into its place, and bank 0 is not
                           // chosen instead.
                           m.deleteBank(2, true);
                           m.deleteBank(1, true);
                       },
                       "-1/-1"},
        DatabaseChange{"insertingABankSelectsIt", [](auto& m) { m.insertBank(0, "new", {}, true); },
                       "0/-1"},
        DatabaseChange{"movingTheSelectedBankFollowsIt", [](auto& m) { m.moveBank(1, 2, true); },
                       "2/2"},
        DatabaseChange{"movingTheSelectedPresetFollowsIt",
                       [](auto& m) { m.movePreset(1, 2, 0, true); }, "1/0"},
        DatabaseChange{"deletingTheLastPresetsClampsTheSelection",
                       [](auto& m)
                       {
                           // Removing from the end keeps the indices valid: four presets become
                           // two, and the selected index 2 is clamped to 1.
                           m.removePreset(1, 3, true, true);
                           m.removePreset(1, 2, true, true);
                       },
                       "1/1"},
        DatabaseChange{"anImportSelectsTheImportedPreset",
                       [](auto& m)
                       { m.importPreset(true, 1, 0, m.createPresetXml(0, 1, false), "x", true); },
                       "1/0"},
        DatabaseChange{"closingEmptiesTheLists", [](auto& m) { m.close(true); }, "-1/-1"},
        DatabaseChange{"reopeningRestoresTheSelection",
                       [](auto& m)
                       {
                           // Closing empties the selection; after opening again the bank comes
                           // back but its preset does not.
                           m.close(true);
                           m.open(true, true);
                       },
                       "1/-1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTest, AnotherBrowserOnTheSameDatabaseKeepsThisOneInStep)
{
    start(0, {3, 4});
    browser->bankList->selectRow(1);
    browser->presetList->selectRow(1);

    // Both browsers share one core. The deletion runs through the other one, whose question is
    // answered with yes, and this one must follow: its bank 1 becomes bank 0 while preset 1 stays
    // selected.
    kp::PluginPresetManagerComponent other("other", *core, 0);
    other.setBounds(0, 0, 300, 400);
    other.bankList->selectRow(0);
    ui.answerConfirm(true);
    other.deleteBank(0, true);

    EXPECT_EQ(selection(), "0/1");
    EXPECT_EQ(browser->bankRows.size(), 1);
    EXPECT_EQ(browser->presetRows.size(), 4);
}
} // namespace browsertest
