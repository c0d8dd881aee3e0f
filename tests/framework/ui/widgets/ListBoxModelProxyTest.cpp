/*
 * Tests a list box model that passes calls on to a delegate and adds one event of its own: a slow
 * second click on the same row, reported after a delay. A recording delegate turns most calls into
 * text, so tests compare both content and order. Most tests call the proxy directly, and the last
 * one drives it through a real juce::ListBox. The delay is real time, so the message loop must run
 * for a report to arrive.
 */
#include "framework/ui/widgets/ListBoxModelProxy.h"

#include "support/MouseEvents.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
using kp::ListBoxModelProxy;

/** Records every call as text, "name row" or "name". */
struct RecordingDelegate : ListBoxModelProxy::Delegate
{
    int getNumRows(juce::ListBoxModel* m) override
    {
        // Checks that the proxy passes itself, and not some other model, as the first argument.
        EXPECT_EQ(m, expectedModel);
        return numRows;
    }
    void paintListBoxItem(juce::ListBoxModel*, int row, juce::Graphics&, int, int, bool) override
    {
        calls.add("paint " + juce::String(row));
    }
    void selectedRowsChanged(juce::ListBoxModel*, int last) override
    {
        calls.add("selected " + juce::String(last));
    }
    void backgroundClicked(juce::ListBoxModel*, const juce::MouseEvent&) override
    {
        calls.add("background");
    }
    void listBoxItemClicked(juce::ListBoxModel*, int row, const juce::MouseEvent&) override
    {
        calls.add("clicked " + juce::String(row));
    }
    void listBoxItemClickedAgain(juce::ListBoxModel*, int row) override
    {
        calls.add("again " + juce::String(row));
    }
    void listBoxItemDoubleClicked(juce::ListBoxModel*, int row, const juce::MouseEvent&) override
    {
        calls.add("double " + juce::String(row));
    }
    void deleteKeyPressed(juce::ListBoxModel*, int last) override
    {
        calls.add("delete " + juce::String(last));
    }
    void returnKeyPressed(juce::ListBoxModel*, int last) override
    {
        calls.add("return " + juce::String(last));
    }
    juce::var getDragSourceDescription(juce::ListBoxModel*, const juce::SparseSet<int>&) override
    {
        calls.add("drag");
        return "rows";
    }
    // Tooltips and row counts leave no entry in calls, so the expected lists below do not mention
    // them.
    juce::String getTooltipForRow(juce::ListBoxModel*, int row) override
    {
        return "row " + juce::String(row);
    }

    juce::ListBoxModel* expectedModel = nullptr;
    int numRows = 5;
    juce::StringArray calls;
};

class ListBoxModelProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        delegate.expectedModel = &proxy;
        proxy.delegate = &delegate;
        proxy.setActive(true);
    }

    juce::MouseEvent event(int mods) { return zeltest::makeMouseEvent(list, {{}, mods}); }

    void leftClick(int row) { proxy.listBoxItemClicked(row, event(left)); }

    /** Long enough for a pending second click to have been reported. */
    bool waitsOutTheSecondClick()
    {
        // True means that no report came before the time ran out. Only row 2 is looked for, so
        // tests that use this must click row 2.
        return !loop.runUntil([this] { return delegate.calls.contains("again 2"); },
                              juce::MouseEvent::getDoubleClickTimeout() +
                                  ListBoxModelProxy::clickedAgainExtraMs + 300);
    }

    static constexpr int left = juce::ModifierKeys::leftButtonModifier;
    zeltest::ScopedMessageLoop loop;
    juce::Component list;
    RecordingDelegate delegate;
    // Declared after the delegate, so the proxy is destroyed first and its pointer stays valid for
    // its whole life.
    ListBoxModelProxy proxy;
};

TEST_F(ListBoxModelProxyTest, ForwardsEveryCallWithItselfFirst)
{
    juce::Image image(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(image);
    juce::SparseSet<int> rows;
    rows.addRange({1, 3});

    EXPECT_EQ(proxy.getNumRows(), 5);
    proxy.paintListBoxItem(4, g, 10, 10, true);
    // With five rows the valid ones are 0 to 4, so 5 and -1 must not reach the delegate; only
    // "paint 4" is recorded.
    proxy.paintListBoxItem(5, g, 10, 10, true);
    proxy.paintListBoxItem(-1, g, 10, 10, true);
    proxy.selectedRowsChanged(3);
    proxy.backgroundClicked(event(left));
    leftClick(1);
    proxy.listBoxItemDoubleClicked(1, event(left));
    proxy.deleteKeyPressed(2);
    proxy.returnKeyPressed(2);
    EXPECT_EQ(proxy.getDragSourceDescription(rows).toString(), "rows");
    EXPECT_EQ(proxy.getTooltipForRow(4), "row 4");

    EXPECT_EQ(delegate.calls.joinIntoString(","),
              "paint 4,selected 3,background,clicked 1,double 1,delete 2,return 2,drag");
}

TEST_F(ListBoxModelProxyTest, InactiveProxyOnlyCountsAndPaints)
{
    // An inactive proxy still lets the list draw itself, but reports no input: the drag
    // description is void and the tooltip empty.
    proxy.setActive(false);
    juce::Image image(juce::Image::ARGB, 10, 10, true);
    juce::Graphics g(image);

    EXPECT_EQ(proxy.getNumRows(), 5);
    proxy.paintListBoxItem(0, g, 10, 10, false);
    proxy.selectedRowsChanged(0);
    proxy.backgroundClicked(event(left));
    leftClick(0);
    leftClick(0);
    proxy.listBoxItemDoubleClicked(0, event(left));
    proxy.deleteKeyPressed(0);
    proxy.returnKeyPressed(0);
    EXPECT_TRUE(proxy.getDragSourceDescription({}).isVoid());
    EXPECT_EQ(proxy.getTooltipForRow(0), "");
    EXPECT_EQ(delegate.calls.joinIntoString(","), "paint 0");

    // Without a delegate there are no rows, and calls must do nothing even when the proxy is
    // active. The total at the end is still 1, from the earlier paint.
    proxy.delegate = nullptr;
    EXPECT_EQ(proxy.getNumRows(), 0);
    proxy.paintListBoxItem(0, g, 10, 10, false);
    proxy.setActive(true);
    leftClick(0);
    EXPECT_EQ(delegate.calls.size(), 1);
}

TEST_F(ListBoxModelProxyTest, SlowSecondClickOnTheSameRowIsReportedOnce)
{
    proxy.selectedRowsChanged(2);
    leftClick(2);
    // Waits past the double-click time, so the next click counts as a separate, slow one.
    loop.runFor(juce::MouseEvent::getDoubleClickTimeout() + 200);
    EXPECT_FALSE(delegate.calls.contains("again 2")); // one click is no second click

    const auto secondClick = juce::Time::getMillisecondCounterHiRes();
    leftClick(2);
    ASSERT_TRUE(loop.runUntil([this] { return delegate.calls.contains("again 2"); }));
    // The report must hold off until a double click is no longer possible, plus the extra delay.
    // The 20 ms allow for timer inaccuracy.
    EXPECT_GE(juce::Time::getMillisecondCounterHiRes() - secondClick,
              juce::MouseEvent::getDoubleClickTimeout() + ListBoxModelProxy::clickedAgainExtraMs -
                  20);
    // Keeps the loop running after the report to show that it does not come again.
    loop.runFor(200);
    EXPECT_EQ(delegate.calls.joinIntoString(","), "selected 2,clicked 2,clicked 2,again 2");
}

TEST_F(ListBoxModelProxyTest, InterruptionsCancelTheSecondClick)
{
    juce::SparseSet<int> rows;
    // Each action happens between the second click and its report. In the last one the proxy is
    // told nothing: the count drops to 2, leaving rows 0 and 1, so it has to notice by itself that
    // row 2 is gone.
    const std::pair<const char*, std::function<void()>> interruptions[] = {
        {"double click", [&] { proxy.listBoxItemDoubleClicked(2, event(left)); }},
        {"scroll", [&] { proxy.listWasScrolled(); }},
        {"selection", [&] { proxy.selectedRowsChanged(3); }},
        {"background", [&] { proxy.backgroundClicked(event(left)); }},
        {"delete key", [&] { proxy.deleteKeyPressed(2); }},
        {"return key", [&] { proxy.returnKeyPressed(2); }},
        {"drag", [&] { proxy.getDragSourceDescription(rows); }},
        {"deactivation", [&] { proxy.setActive(false); }},
        {"rows deleted", [&] { delegate.numRows = 2; }},
    };
    for (const auto& [what, interrupt] : interruptions)
    {
        // Undoes what the deactivation and deleted-rows cases change, so the order of the cases
        // does not matter.
        proxy.setActive(true);
        delegate.numRows = 5;
        leftClick(2);
        leftClick(2);
        interrupt();
        // The recorded calls are not cleared between cases, so one unwanted report also fails the
        // cases after it.
        EXPECT_TRUE(waitsOutTheSecondClick()) << what;
        proxy.listWasScrolled();
    }
}

TEST_F(ListBoxModelProxyTest, OtherButtonsForgetTheRow)
{
    leftClick(2);
    // The right click comes between two left clicks on the same row, which would otherwise count
    // as first and second.
    proxy.listBoxItemClicked(2, event(juce::ModifierKeys::rightButtonModifier));
    leftClick(2); // a first click again
    EXPECT_TRUE(waitsOutTheSecondClick());

    leftClick(2);
    leftClick(2);
    proxy.listBoxItemClicked(2, event(juce::ModifierKeys::rightButtonModifier));
    EXPECT_TRUE(waitsOutTheSecondClick()); // the timer may still run, but its row is gone
}
} // namespace

namespace
{
TEST_F(ListBoxModelProxyTest, SlowSecondClickThroughAJuceListBox)
{
    juce::ListBox box("presets", &proxy);
    box.setBounds(0, 0, 100, 200);
    // Creates the row components, which the lookup below needs.
    box.updateContent();
    auto* rows = box.getViewport()->getViewedComponent();
    // Finds the component of row 2 by position: x = 5 and the middle of the row, in the
    // coordinates of the scrolled content.
    auto* row = rows->getComponentAt(5, box.getRowPosition(2, false).getCentreY());
    ASSERT_NE(row, nullptr);

    const auto clickRow = [&]
    {
        // Calls the row's handlers directly, so the list box does its own selecting and forwarding
        // without real mouse input.
        row->mouseDown(zeltest::makeMouseEvent(*row, {{5, 5}}));
        row->mouseUp(zeltest::makeMouseEvent(*row, {{5, 5}}));
    };
    clickRow();
    EXPECT_TRUE(box.isRowSelected(2));
    clickRow();
    ASSERT_TRUE(loop.runUntil([this] { return delegate.calls.contains("again 2"); }));
    // The row is already selected at the second click, so "selected 2" appears once. This matters
    // because a selection change would cancel the pending report.
    EXPECT_EQ(delegate.calls.joinIntoString(","), "selected 2,clicked 2,clicked 2,again 2");
}
} // namespace
