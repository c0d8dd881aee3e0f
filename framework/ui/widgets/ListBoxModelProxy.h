#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** A list-box model that forwards every callback to a delegate, passing itself first so that
    one delegate can serve several lists.

    It adds a gesture of its own: a slow second left click on the row clicked last (one that
    does not become a double click) reaches the delegate as listBoxItemClickedAgain once the
    double-click time-out plus 100 ms has passed without a selection change, key, scroll,
    background click or drag start in between.

    While inactive (as built) only the row count and row painting are forwarded, so nothing
    reaches a delegate that is being built or torn down. Message thread only.
*/
class ListBoxModelProxy : public juce::ListBoxModel, private juce::Timer
{
public:
    class Delegate
    {
    public:
        virtual ~Delegate() = default;

        virtual int getNumRows(juce::ListBoxModel*) = 0;
        virtual void paintListBoxItem(juce::ListBoxModel*, int row, juce::Graphics&, int width,
                                      int height, bool rowIsSelected) = 0;
        virtual void selectedRowsChanged(juce::ListBoxModel*, int lastRowSelected) = 0;
        virtual void backgroundClicked(juce::ListBoxModel*, const juce::MouseEvent&) = 0;
        virtual void listBoxItemClicked(juce::ListBoxModel*, int row, const juce::MouseEvent&) = 0;
        virtual void listBoxItemClickedAgain(juce::ListBoxModel*, int row) = 0;
        virtual void listBoxItemDoubleClicked(juce::ListBoxModel*, int row,
                                              const juce::MouseEvent&) = 0;
        virtual void deleteKeyPressed(juce::ListBoxModel*, int lastRowSelected) = 0;
        virtual void returnKeyPressed(juce::ListBoxModel*, int lastRowSelected) = 0;
        virtual juce::var getDragSourceDescription(juce::ListBoxModel*,
                                                   const juce::SparseSet<int>& rows) = 0;
        virtual juce::String getTooltipForRow(juce::ListBoxModel*, int /*row*/) { return {}; }
    };

    /** The pause after the double-click time-out before a second click counts. */
    static constexpr int clickedAgainExtraMs = 100;

    ListBoxModelProxy() = default;
    ~ListBoxModelProxy() override;

    /** Not owned; the owner assigns it after construction. Null forwards nothing. */
    Delegate* delegate = nullptr;

    /** A change forgets the last clicked row and any pending second click. */
    void setActive(bool);
    bool isActive() const { return active; }

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics&, int width, int height,
                          bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;
    void backgroundClicked(const juce::MouseEvent&) override;
    void selectedRowsChanged(int lastRowSelected) override;
    void deleteKeyPressed(int lastRowSelected) override;
    void returnKeyPressed(int lastRowSelected) override;
    void listWasScrolled() override;
    juce::var getDragSourceDescription(const juce::SparseSet<int>& rowsToDescribe) override;
    juce::String getTooltipForRow(int row) override;

private:
    void timerCallback() override;
    void forgetLastClick();
    bool isForwarding() const { return active && delegate != nullptr; }

    bool active = false;
    int lastClickedRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ListBoxModelProxy)
};
} // namespace kp
