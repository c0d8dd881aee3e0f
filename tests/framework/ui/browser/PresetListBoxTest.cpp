/*
 * Drives the preset list by dropped files and dragged rows and checks the resulting bank contents,
 * change messages and questions to the user. Presets are compared as lines of index, name and
 * flag, where a name such as "U1 2" tells that the preset came from bank 1, position 2, and an
 * empty slot has no name. Banks of free size insert files at a gap between rows, while fixed slots
 * replace the row under the mouse. Some tests call the list's drop methods directly; others go
 * through simulated mouse input or the window's peer.
 */
#include "BrowserFixture.h"

namespace browsertest
{
using Kind = zeltest::ScriptedUiServices::Request::Kind;

/** Preset files dropped on the preset list of a bank of any size. */
struct PresetFileDrop
{
    const char* name;
    int row;
    float fraction;
    const char* presetsAfter;
    const char* changes;
};

class PresetListFileDropTest : public BrowserTest,
                               public ::testing::WithParamInterface<PresetFileDrop>
{
};

// The invalid file sits between two valid ones to show that it neither stops the drop nor uses up
// a position: appended to two presets, the valid files land at 2 and 3. It is reported in a single
// message.
TEST_P(PresetListFileDropTest, FilesAreInsertedAtTheDropPosition)
{
    start(0, {2, 3});
    const auto a = writePresetFile(1, 0, "a.cvp");
    const auto bad = writeTextFile("bad.cvp", "<preset/>");
    const auto c = writePresetFile(1, 2, "c.cvp");
    // Drops the changes logged so far, so that the comparison below sees the ones caused by the
    // drop.
    takeChanges();

    const auto point = rowPoint(*browser->presetList, GetParam().row, GetParam().fraction);
    browser->presetList->filesDropped(
        {a.getFullPathName(), bad.getFullPathName(), c.getFullPathName()}, point.x, point.y);

    EXPECT_EQ(presets(0), GetParam().presetsAfter);
    EXPECT_EQ(takeChanges().joinIntoString(" "), GetParam().changes);
    ASSERT_EQ(ui.requestsOf(Kind::message).size(), 1u);
    EXPECT_EQ(ui.requestsOf(Kind::message)[0].title, "Invalid preset");
    EXPECT_EQ(ui.requestsOf(Kind::message)[0].message,
              "bad.cvp does not contain a valid preset for this product");
    EXPECT_EQ(browser->presetList->getDropRow(), -1);
}

// Row 5 lies below the two existing rows and therefore means the end of the list. A quarter of the
// way down row 1 is its upper half, so the files go to positions 1 and 2 and the old preset 1
// moves to 3.
INSTANTIATE_TEST_SUITE_P(Drops, PresetListFileDropTest,
                         ::testing::Values(PresetFileDrop{"belowTheLastAppends", 5, 0.5f,
                                                          "0 U0 0 0\n1 U0 1 1\n2 U1 0 0\n3 U1 2 0",
                                                          "pm_pi;0;2 pm_pi;0;3"},
                                           PresetFileDrop{"onTheUpperHalfGoesInFront", 1, 0.25f,
                                                          "0 U0 0 0\n1 U1 0 0\n2 U1 2 0\n3 U0 1 1",
                                                          "pm_pi;0;1 pm_pi;0;2"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTest, FixedSlotsTakeOneFileIntoTheSlotUnderTheMouse)
{
    start(4, {2, 3});
    const auto file = writePresetFile(1, 2, "replacement.cvp");
    auto& list = *browser->presetList;
    const juce::StringArray paths{file.getFullPathName()};
    EXPECT_TRUE(list.isInterestedInFileDrag(paths));
    EXPECT_FALSE(list.isInterestedInFileDrag({file.getFullPathName(), file.getFullPathName()}));
    EXPECT_FALSE(list.isInterestedInFileDrag({"/x/a.cvb"}));

    // The row under the mouse is outlined.
    const auto onRow1 = rowPoint(list, 1, 0.75f);
    // A point in the lower half still means row 1 itself, since fixed slots have no gaps to insert
    // into.
    list.fileDragMove(paths, onRow1.x, onRow1.y);
    EXPECT_EQ(list.getDropRow(), 1);
    const auto image = list.createComponentSnapshot(list.getLocalBounds());
    // The row's top edge has the outline colour and its centre does not, which tells an outline
    // from a filled row.
    EXPECT_EQ(image.getPixelAt(5, list.getRowPosition(1, true).getY()), juce::Colour(0xffffff00));
    EXPECT_NE(image.getPixelAt(5, list.getRowPosition(1, true).getCentreY()),
              juce::Colour(0xffffff00));

    // A filled slot asks first; "No" keeps it.
    ui.answerConfirm(false);
    // The file is dropped on the same filled slot twice, once answered with no and once with yes.
    // Requests add up over the test, so the final count of 2 shows that the empty slot raised no
    // third question.
    list.filesDropped(paths, onRow1.x, onRow1.y);
    EXPECT_EQ(presets(0), "0 U0 0 0\n1 U0 1 1\n2  0\n3  0");
    const auto questions = ui.requestsOf(Kind::confirm);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].title, "Overwrite preset");
    EXPECT_EQ(questions[0].message, "The preset will be overwritten. Continue?");
    EXPECT_EQ(questions[0].associated, browser.get());

    ui.answerConfirm(true);
    list.filesDropped(paths, onRow1.x, onRow1.y);
    EXPECT_EQ(presets(0), "0 U0 0 0\n1 U1 2 0\n2  0\n3  0");

    // An empty slot takes it without a question.
    const auto onRow3 = rowPoint(list, 3, 0.5f);
    list.filesDropped(paths, onRow3.x, onRow3.y);
    EXPECT_EQ(presets(0), "0 U0 0 0\n1 U1 2 0\n2  0\n3 U1 2 0");
    EXPECT_EQ(ui.requestsOf(Kind::confirm).size(), 2u);
}

TEST_F(BrowserTest, PresetRowDraggedWithTheMouseMovesThePreset)
{
    start(0, {4});
    auto& list = *browser->presetList;
    list.selectRow(0);
    takeChanges();

    // From row 0 to the gap between rows 2 and 3: position 2 once row 0 has left.
    mouse->press(list, rowPoint(list, 0, 0.5f));
    // The last step reaches 0.5 + 10 * 0.25 = 3.0 rows, the border between rows 2 and 3. That is
    // gap 3, and taking row 0 out first shifts it to position 2.
    for (int step = 1; step <= 10; ++step)
        mouse->dragTo(list, rowPoint(list, 0, 0.5f + step * 0.25f));
    mouse->release();

    EXPECT_EQ(presets(0), "0 U0 1 1\n1 U0 2 0\n2 U0 0 0\n3 U0 3 1");
    EXPECT_EQ(takeChanges(), juce::StringArray({"pm_pm;0;0;2"}));
    EXPECT_EQ(selection(), "0/2");
    EXPECT_EQ(list.getDropRow(), -1);

    // Rows stay in their own list: a preset row is not dropped on the bank list.
    const juce::DragAndDropTarget::SourceDetails fromPresets{0, &list, {5, 5}};
    EXPECT_FALSE(browser->bankList->isInterestedInDragSource(fromPresets));
    EXPECT_TRUE(list.isInterestedInDragSource(fromPresets));
    // The same refusal is tried with real dragging: the mouse ends on the bank list, and neither
    // list may change.
    mouse->press(list, rowPoint(list, 0, 0.5f));
    for (int step = 1; step <= 10; ++step)
        mouse->dragTo(*browser->bankList, rowPoint(*browser->bankList, 0, step * 0.1f));
    mouse->release();
    EXPECT_EQ(presets(0), "0 U0 1 1\n1 U0 2 0\n2 U0 0 0\n3 U0 3 1");
    EXPECT_EQ(banks(), "0 U0");
}

TEST_F(BrowserTest, PresetFileDroppedFromTheDesktopThroughTheWindow)
{
    start(0, {2});
    const auto file = writePresetFile(0, 1, "from desktop.cvp");

    // A quarter of the way down row 0 means in front of it, so the copy of preset 1 becomes the
    // new first preset.
    dropFilesThroughPeer({file.getFullPathName()}, *browser->presetList,
                         rowPoint(*browser->presetList, 0, 0.25f));

    // The drop travels through the window system and may arrive later, so the loop runs until the
    // third preset is there.
    EXPECT_TRUE(messageLoop.runUntil([this] { return user().getNumPresets(0) == 3; }));
    EXPECT_EQ(presets(0), "0 U0 1 1\n1 U0 0 0\n2 U0 1 1");
}
} // namespace browsertest
