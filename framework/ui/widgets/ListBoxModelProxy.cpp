/*
 * Passes list box callbacks on to a delegate and adds one of its own: a row clicked again without
 * a double click. The last left-clicked row and a timer carry that state between callbacks, and
 * other activity such as scrolling, keys or a selection change resets both.
 */
#include "framework/ui/widgets/ListBoxModelProxy.h"

namespace kp
{
ListBoxModelProxy::~ListBoxModelProxy()
{
    stopTimer();
}

void ListBoxModelProxy::forgetLastClick()
{
    stopTimer();
    lastClickedRow = -1;
}

void ListBoxModelProxy::setActive(bool shouldBeActive)
{
    // Setting the same state again leaves a pending click alone.
    if (shouldBeActive != active)
        forgetLastClick();

    active = shouldBeActive;
}

int ListBoxModelProxy::getNumRows()
{
    return delegate != nullptr ? delegate->getNumRows(this) : 0;
}

void ListBoxModelProxy::paintListBoxItem(int row, juce::Graphics& g, int width, int height,
                                         bool rowIsSelected)
{
    // Rows are counted and painted whenever there is a delegate, without asking isForwarding().
    // The row is checked because a list box can ask to paint rows past the end.
    if (delegate != nullptr && juce::isPositiveAndBelow(row, getNumRows()))
        delegate->paintListBoxItem(this, row, g, width, height, rowIsSelected);
}

void ListBoxModelProxy::listBoxItemClicked(int row, const juce::MouseEvent& e)
{
    if (!isForwarding())
        return;

    delegate->listBoxItemClicked(this, row, e);

    if (!e.mods.isLeftButtonDown())
    {
        // A timer already running is left to fire, but finds row -1 and reports nothing.
        lastClickedRow = -1;
        return;
    }

    // The first click on row 3 only stores 3; the second starts the timer. The wait exceeds the
    // double-click time, so a double click can still cancel it.
    if (row == lastClickedRow)
        startTimer(juce::MouseEvent::getDoubleClickTimeout() + clickedAgainExtraMs);

    lastClickedRow = row;
}

void ListBoxModelProxy::listBoxItemDoubleClicked(int row, const juce::MouseEvent& e)
{
    // The second press of a double click has already started the timer through listBoxItemClicked.
    stopTimer();
    lastClickedRow = row;

    if (isForwarding())
        delegate->listBoxItemDoubleClicked(this, row, e);
}

void ListBoxModelProxy::backgroundClicked(const juce::MouseEvent& e)
{
    forgetLastClick();

    if (isForwarding())
        delegate->backgroundClicked(this, e);
}

void ListBoxModelProxy::selectedRowsChanged(int lastRowSelected)
{
    forgetLastClick();

    if (isForwarding())
        delegate->selectedRowsChanged(this, lastRowSelected);
}

void ListBoxModelProxy::deleteKeyPressed(int lastRowSelected)
{
    forgetLastClick();

    if (isForwarding())
        delegate->deleteKeyPressed(this, lastRowSelected);
}

void ListBoxModelProxy::returnKeyPressed(int lastRowSelected)
{
    forgetLastClick();

    if (isForwarding())
        delegate->returnKeyPressed(this, lastRowSelected);
}

void ListBoxModelProxy::listWasScrolled()
{
    forgetLastClick();
}

juce::var ListBoxModelProxy::getDragSourceDescription(const juce::SparseSet<int>& rowsToDescribe)
{
    // A press that turns into a drag must not count as a click.
    forgetLastClick();

    if (isForwarding())
        return delegate->getDragSourceDescription(this, rowsToDescribe);

    return {};
}

juce::String ListBoxModelProxy::getTooltipForRow(int row)
{
    if (isForwarding())
        return delegate->getTooltipForRow(this, row);

    return {};
}

void ListBoxModelProxy::timerCallback()
{
    // Stopped first, so it fires once per repeated click.
    stopTimer();

    // The list may have shrunk while the timer ran.
    if (isForwarding() && juce::isPositiveAndBelow(lastClickedRow, getNumRows()))
        delegate->listBoxItemClickedAgain(this, lastClickedRow);
}
} // namespace kp
