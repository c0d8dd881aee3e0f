/*
 * Drops files and drags rows onto the bank list, then compares the stored banks, the change
 * messages, the selection and the user dialogs. A drop position becomes a gap between rows,
 * imported banks go into that gap in file order, and preset files are gathered into one new bank.
 * Dialogs are answered by scripted services. Tests empty the change list before they act, so that
 * later comparisons hold only the effects of the drop or drag.
 */
#include "BrowserFixture.h"

namespace browsertest
{
using Kind = zeltest::ScriptedUiServices::Request::Kind;

/** Which lists take a set of dropped files. */
struct FileInterest
{
    juce::StringArray files;
    bool bankList;
    bool presetList;
};

TEST_F(BrowserTest, ListsTakeOnlyBankOrPresetFiles)
{
    start(0, {1});

    // Preset files suit both lists, bank files only the bank list, and a mix of the two suits
    // neither. The extension is matched without regard to case and only at the end of the path, so
    // a folder named "a.cvb" does not count.
    const std::vector<FileInterest> cases{{{"/a/b.cvb"}, true, false},
                                          {{"/a/b.CVP", "/a/c.cvp"}, true, true},
                                          {{"/a/b.cvp"}, true, true},
                                          {{"/a/b.cvb", "/a/c.cvp"}, false, false},
                                          {{"/a/b.txt"}, false, false},
                                          {{"/a.cvb/b"}, false, false},
                                          {{}, false, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.files.joinIntoString(","));
        EXPECT_EQ(browser->bankList->isInterestedInFileDrag(c.files), c.bankList);
        EXPECT_EQ(browser->presetList->isInterestedInFileDrag(c.files), c.presetList);
    }
}

TEST_F(BrowserTest, BankFilesLandAtTheDropPositionInTheirOrder)
{
    start(0, {1, 2, 3});
    const auto first = writeBankFile(0, "first.cvb");
    const auto bad = writeTextFile("bad.cvb", "not a bank");
    const auto third = writeBankFile(2, "third.cvb");
    takeChanges();

    // The lower half of row 1 is the gap between rows 1 and 2.
    const auto point = rowPoint(*browser->bankList, 1, 0.75f);
    browser->bankList->filesDropped(
        {first.getFullPathName(), bad.getFullPathName(), third.getFullPathName()}, point.x,
        point.y);

    // The drop at gap 2 puts the copy of U0 at 2 and the copy of U2 at 3, which moves the old U2
    // to 4. The invalid file between them is reported but uses up no position.
    EXPECT_EQ(banks(), "0 U0\n1 U1\n2 U0\n3 U2\n4 U2");
    EXPECT_EQ(presets(3), presets(4));
    EXPECT_EQ(takeChanges(), juce::StringArray({"pm_bi;2", "pm_bi;3"}));
    ASSERT_EQ(ui.requestsOf(Kind::message).size(), 1u);
    EXPECT_EQ(ui.requestsOf(Kind::message)[0].title, "Invalid bank");
    EXPECT_EQ(ui.requestsOf(Kind::message)[0].message,
              "bad.cvb does not contain a valid bank for this product");
    EXPECT_EQ(browser->bankList->getDropRow(), -1);
}

TEST_F(BrowserTest, HostileBankFilesAreRefusedAndNothingIsWritten)
{
    start(0, {1, 1});
    auto xml = user().createBankXml(user().getBankId(0), false);
    ASSERT_NE(xml, nullptr);
    auto* preset = xml->getFirstChildElement();
    ASSERT_NE(preset, nullptr);
    // Keeps the XML well formed and makes only the preset's index absurd, so the refusal has to
    // come from checking the value.
    preset->setAttribute("index", 2000000000);
    const auto absurd = files.getChildFile("absurd.cvb");
    ASSERT_TRUE(xml->writeTo(absurd));
    const auto huge = files.getChildFile("huge.cvb");
    {
        // The scope closes the stream before the drop reads the file. Seeking past the limit and
        // writing one byte gives an oversized file without producing its content.
        juce::FileOutputStream out(huge);
        out.setPosition(kp::DropTargetListBox::maxExchangeFileBytes + 1);
        out.writeByte(0);
    }
    const auto text = writeTextFile("notes.txt", "hello");
    // Taken after all files are written and just before the drops, as the state that must survive
    // them.
    const auto before = banks();
    takeChanges();

    const auto point = rowPoint(*browser->bankList, 0, 0.25f);
    browser->bankList->filesDropped({absurd.getFullPathName(), huge.getFullPathName()}, point.x,
                                    point.y);
    // Calls the drop handler directly with a type that the list declines while dragging, so the
    // handler has to refuse it too.
    browser->bankList->filesDropped({text.getFullPathName()}, point.x, point.y);

    EXPECT_EQ(banks(), before);
    EXPECT_TRUE(takeChanges().isEmpty());
    EXPECT_EQ(takeMessageTitles(),
              juce::StringArray({"Invalid bank", "Invalid bank", "Invalid file"}));
}

TEST_F(BrowserTest, PresetFilesOnTheBankListBecomeANewBank)
{
    start(0, {3, 1});
    const auto first = writePresetFile(0, 1, "first.cvp");
    const auto second = writePresetFile(0, 2, "second.cvp");
    takeChanges();

    // The upper quarter of row 1 is the gap above it, so the new bank gets position 1 and U1 moves
    // to 2.
    const auto point = rowPoint(*browser->bankList, 1, 0.25f);
    browser->bankList->filesDropped({first.getFullPathName(), second.getFullPathName()}, point.x,
                                    point.y);

    EXPECT_EQ(banks(), "0 U0\n1 New bank\n2 U1");
    // The presets keep the names their files hold.
    EXPECT_EQ(presets(1), "0 U0 1 1\n1 U0 2 0");
    // The bank is announced before the presets in it, and these follow in file order. The
    // selection ends on the last of them.
    EXPECT_EQ(takeChanges(), juce::StringArray({"pm_bi;1", "pm_pi;1;0", "pm_pi;1;1"}));
    EXPECT_EQ(selection(), "1/1");
}

/** Preset files dropped on the bank list with invalid ones among them, and the answers. */
struct InvalidPresetDrop
{
    // Also used as the test's name suffix, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    juce::StringArray fileNames; // "good" files hold a preset, others do not
    // One answer for each question, in the order in which the questions come up.
    std::vector<bool> continueAnswers;
    const char* banksAfter;
    int numQuestions;
};

class BankListInvalidPresetTest : public BrowserTest,
                                  public ::testing::WithParamInterface<InvalidPresetDrop>
{
};

TEST_P(BankListInvalidPresetTest, InvalidFilesAreSkippedOrAbortTheDrop)
{
    start(0, {2});
    juce::StringArray paths;

    for (const auto& name : GetParam().fileNames)
        paths.add((name.startsWith("good") ? writePresetFile(0, 0, name + ".cvp")
                                           : writeTextFile(name + ".cvp", "<preset/>"))
                      .getFullPathName());

    // Queued before the drop, because the banks are compared as soon as filesDropped returns.
    for (auto answer : GetParam().continueAnswers)
        ui.answerConfirm(answer);

    const auto point = rowPoint(*browser->bankList, 1, 0.5f);
    browser->bankList->filesDropped(paths, point.x, point.y);

    EXPECT_EQ(banks(), GetParam().banksAfter);
    const auto questions = ui.requestsOf(Kind::confirm);
    ASSERT_EQ((int)questions.size(), GetParam().numQuestions);

    if (!questions.empty())
    {
        EXPECT_EQ(questions[0].title, "Invalid preset");
        EXPECT_EQ(questions[0].buttons, juce::StringArray({"Continue with next file", "Abort"}));
        // Only the ending is compared, since the start of the message differs with the file.
        EXPECT_TRUE(questions[0].message.endsWith(
            "\"\ndoes not contain a valid preset for this product and will be skipped"));
    }
}

// A bank appears only if a valid file was read before the drop finished or was aborted: aborting
// after "good1" keeps it, while aborting at a leading "bad" never reaches "good".
INSTANTIATE_TEST_SUITE_P(
    Drops, BankListInvalidPresetTest,
    ::testing::Values(
        InvalidPresetDrop{"skipped", {"good1", "bad", "good2"}, {true}, "0 U0\n1 New bank", 1},
        InvalidPresetDrop{
            "abortKeepsTheEarlierOnes", {"good1", "bad", "good2"}, {false}, "0 U0\n1 New bank", 1},
        InvalidPresetDrop{"noneValidWritesNothing", {"bad1", "bad2"}, {true, true}, "0 U0", 2},
        InvalidPresetDrop{"abortBeforeAnyWritesNothing", {"bad", "good"}, {false}, "0 U0", 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BrowserTest, FixedSlotsTakeNoMorePresetFilesThanABankHolds)
{
    start(4, {2});
    juce::StringArray paths;

    // Two more files than the four slots, all made from the same preset. The new bank takes four
    // and leaves the rest.
    for (int i = 0; i < 6; ++i)
        paths.add(writePresetFile(0, 1, "p" + juce::String(i) + ".cvp").getFullPathName());

    // Row 5 lies well past the only bank, yet the new bank lands directly after it, at 1.
    const auto point = rowPoint(*browser->bankList, 5, 0.5f);
    browser->bankList->filesDropped(paths, point.x, point.y);

    EXPECT_EQ(banks(), "0 U0\n1 New bank");
    EXPECT_EQ(presets(1), "0 U0 1 1\n1 U0 1 1\n2 U0 1 1\n3 U0 1 1");
}

TEST_F(BrowserTest, DropMarkerFollowsAFileDragAndLeavesWithIt)
{
    start(0, {1, 1, 1});
    auto& list = *browser->bankList;
    const juce::StringArray paths{"/x/a.cvb"};

    // Checks the marker twice: as the row number the list reports, and as a yellow pixel at the
    // top of that row's bounds in a rendered snapshot.
    const auto expectMarker = [&](int row, float fraction, int dropRow)
    {
        const auto point = rowPoint(list, row, fraction);
        list.fileDragMove(paths, point.x, point.y);
        EXPECT_EQ(list.getDropRow(), dropRow);
        const auto image = list.createComponentSnapshot(list.getLocalBounds());
        const auto lineY = list.getDropRowBounds(dropRow).getY();
        EXPECT_EQ(image.getPixelAt(5, lineY), juce::Colour(0xffffff00));
    };

    // The upper half of a row marks the gap above it and the lower half the gap below. Row 2 at
    // 0.75 gives 3, the end of the list, and row 6, beyond the three banks, is held to 3 as well.
    expectMarker(0, 0.25f, 0);
    expectMarker(0, 0.75f, 1);
    expectMarker(2, 0.75f, 3);
    expectMarker(6, 0.5f, 3);

    list.fileDragExit(paths);
    EXPECT_EQ(list.getDropRow(), -1);
}

TEST_F(BrowserTest, BankFileDroppedFromTheDesktopThroughTheWindow)
{
    start(0, {1, 1});
    const auto file = writeBankFile(1, "from desktop.cvb");
    takeChanges();

    // Goes through the window's own drop handling rather than calling the list, so finding the
    // target and converting the position are covered too.
    dropFilesThroughPeer({file.getFullPathName()}, *browser->bankList,
                         rowPoint(*browser->bankList, 0, 0.25f));

    // The desktop's drop arrives on a later turn of the message loop.
    EXPECT_TRUE(messageLoop.runUntil([this] { return user().getNumBanks() == 3; }));
    EXPECT_EQ(banks(), "0 U1\n1 U0\n2 U1");
    EXPECT_EQ(takeChanges(), juce::StringArray({"pm_bi;0"}));
    // The imported bank is selected, with -1 for no preset.
    EXPECT_EQ(selection(), "0/-1");
}

TEST_F(BrowserTest, BankRowDraggedWithTheMouseMovesTheBank)
{
    start(0, {1, 2, 3});
    auto& list = *browser->bankList;
    takeChanges();

    // Below the last bank: bank 0 goes to position 2 (the gap it leaves counts).
    mouse->press(list, rowPoint(list, 0, 0.5f));
    // The last step is 0.5 + 8 * 0.4 = 3.7 rows down, past all three banks. That is gap 3, which
    // becomes position 2 once bank 0 is taken out.
    for (int step = 1; step <= 8; ++step)
        mouse->dragTo(list, rowPoint(list, 0, 0.5f + step * 0.4f));
    mouse->release();

    EXPECT_EQ(banks(), "0 U1\n1 U2\n2 U0");
    EXPECT_EQ(takeChanges(), juce::StringArray({"pm_bm;0;2"}));
    EXPECT_EQ(selection(), "2/-1");
    EXPECT_EQ(list.getDropRow(), -1);

    // Dropped on its own place: nothing changes.
    mouse->press(list, rowPoint(list, 1, 0.5f));
    // Ends at 0.5 + 4 * 0.1 = 0.9 of row 1, which is gap 2. With the dragged bank taken out that
    // is position 1 again, so no move is reported.
    for (int step = 1; step <= 4; ++step)
        mouse->dragTo(list, rowPoint(list, 1, 0.5f + step * 0.1f));
    mouse->release();
    EXPECT_EQ(banks(), "0 U1\n1 U2\n2 U0");
    EXPECT_TRUE(takeChanges().isEmpty());
}
} // namespace browsertest
