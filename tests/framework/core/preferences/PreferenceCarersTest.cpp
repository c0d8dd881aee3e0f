/*
 * Checks the carers that tie a preference to a widget, in both directions: a user's change is
 * stored in the set, and a notified change in the set is shown in the widget. A test creates a
 * carer on the shared set and widget, calls refresh() to show the stored value, and then changes
 * one side and reads the other. Widget changes are sent synchronously, so their effect can be
 * checked on the next line. Other tests cover when a change reaches the file and what happens once
 * the carer is gone.
 */
#include "framework/core/preferences/PreferenceCarers.h"

#include "support/MessageLoop.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
constexpr int preferenceId = 5;
constexpr int otherId = 6;

// Keeps the ids in the order they arrive, so a test can check both which preferences were reported
// and how often.
struct CountingListener : kp::PreferencesSet::Listener
{
    void preferenceChanged(kp::PreferencesSet*, int id) override { ids.push_back(id); }
    std::vector<int> ids;
};

class PreferenceCarersTest : public ::testing::Test
{
protected:
    // The first preference defaults to 2. Item ids start at 1, because a combo box uses 0 for no
    // selection, so an id is always one more than the item's index here.
    PreferenceCarersTest()
    {
        set.registerPreference(preferenceId, "mode", 2, false);
        set.registerPreference(otherId, "other", 0, false);
        comboBox.addItem("one", 1);
        comboBox.addItem("two", 2);
        comboBox.addItem("three", 3);
    }

    // Declared first, so it exists before the widgets are built and is destroyed after them.
    zeltest::ScopedMessageLoop loop;
    kp::PreferencesSet set;
    juce::ComboBox comboBox;
    juce::ToggleButton button;
};

struct CountingComboListener : juce::ComboBox::Listener
{
    void comboBoxChanged(juce::ComboBox*) override { ++calls; }
    int calls = 0;
};
} // namespace

TEST_F(PreferenceCarersTest, ComboBoxCarerShowsAndStoresTheItemId)
{
    kp::PreferencesSet::ComboBoxCarer carer(set, preferenceId, comboBox);
    CountingComboListener comboListener;
    comboBox.addListener(&comboListener);

    carer.refresh();
    EXPECT_EQ(comboBox.getSelectedId(), 2);
    EXPECT_EQ(comboListener.calls, 0); // shown without notification

    comboBox.setSelectedId(3, juce::sendNotificationSync);
    // The comparison includes the type: the id must be stored as a number, not as the text "3".
    EXPECT_TRUE(set.getValue(preferenceId).equalsWithSameType(3));

    // The last argument asks for notification, and that is what makes the carer update the widget
    // without a call to refresh().
    set.setValue(preferenceId, 1, false, true);
    EXPECT_EQ(comboBox.getSelectedId(), 1);
    // The listener is a local object while the combo box belongs to the fixture and lives longer,
    // so it has to be removed first.
    comboBox.removeListener(&comboListener);
}

TEST_F(PreferenceCarersTest, ComboBoxCarerCanUseTheItemIndex)
{
    kp::PreferencesSet::ComboBoxCarer carer(set, preferenceId, comboBox);
    carer.setUsesItemIndex(true);

    carer.refresh();
    // The stored 2 now means the third item; read as an id it would have been the second.
    EXPECT_EQ(comboBox.getSelectedItemIndex(), 2);

    comboBox.setSelectedItemIndex(0, juce::sendNotificationSync);
    EXPECT_TRUE(set.getValue(preferenceId).equalsWithSameType(0));
}

TEST_F(PreferenceCarersTest, CarerFollowsOnlyItsOwnPreference)
{
    kp::PreferencesSet::ComboBoxCarer carer(set, preferenceId, comboBox);
    carer.refresh();

    // Puts the widget out of step with the stored value of 2 without telling the carer. Any
    // refresh would move it away from 3, so staying at 3 proves that none took place.
    comboBox.setSelectedId(3, juce::dontSendNotification);
    set.setValue(otherId, 1, false, true);
    EXPECT_EQ(comboBox.getSelectedId(), 3);

    set.setValue(preferenceId, 1, false, false); // no notification, no refresh
    EXPECT_EQ(comboBox.getSelectedId(), 3);
}

TEST_F(PreferenceCarersTest, ChangeThroughACarerNotifiesAndWaitsForTheNextSave)
{
    zeltest::TemporaryFolder folder;
    const auto file = folder.getChildFile(kp::PreferencesSet::fileName);
    set.setFile(&file);
    CountingListener listener;
    set.addListener(&listener);

    {
        kp::PreferencesSet::ComboBoxCarer carer(set, preferenceId, comboBox);
        carer.refresh();
        comboBox.setSelectedId(1, juce::sendNotificationSync);
        // The change to 1 is only in memory so far; with the default setting the carer leaves
        // writing to the next save.
        EXPECT_FALSE(file.exists());

        carer.setSavesAtOnce(true);
        comboBox.setSelectedId(3, juce::sendNotificationSync);
        EXPECT_TRUE(file.loadFileAsString().contains("name=\"mode\" val=\"3\""));
    }

    // Two widget changes give two notifications, so neither refresh() nor writing the file adds
    // one.
    EXPECT_EQ(listener.ids, (std::vector<int>{preferenceId, preferenceId}));

    // A destroyed carer no longer listens to the widget.
    comboBox.setSelectedId(2, juce::sendNotificationSync);
    EXPECT_TRUE(set.getValue(preferenceId).equalsWithSameType(3));
    set.removeListener(&listener);
}

TEST_F(PreferenceCarersTest, SwitchCarerShowsOnAndOffValuesAndLeavesOthersAlone)
{
    kp::PreferencesSet::SwitchCarer carer(set, preferenceId, button);
    // The first value stands for off and the second for on, as the cases below show.
    carer.setValues(0, 1);

    struct Case
    {
        juce::var value;
        bool stateBefore, stateAfter;
    };

    // A stored 2 is neither the off nor the on value, so the button keeps its state. It is tried
    // from both states, since one alone could not tell "unchanged" from "forced on" or "forced
    // off".
    const Case cases[] = {{1, false, true}, {0, true, false}, {2, true, true}, {2, false, false}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value.toString());
        button.setToggleState(c.stateBefore, juce::dontSendNotification);
        set.setValue(preferenceId, c.value, false, false);
        carer.refresh();
        EXPECT_EQ(button.getToggleState(), c.stateAfter);
    }
}

TEST_F(PreferenceCarersTest, SwitchCarerStoresTheValueOfTheNewState)
{
    // Registers the fixture's id again, now with a boolean default of true. Without setValues()
    // the carer works with false and true, and stores them as booleans, not as 0 and 1.
    set.registerPreference(preferenceId, "showTooltips", true, false);
    kp::PreferencesSet::SwitchCarer carer(set, preferenceId, button);
    carer.refresh();
    EXPECT_TRUE(button.getToggleState());

    button.setToggleState(false, juce::sendNotificationSync);
    EXPECT_TRUE(set.getValue(preferenceId).equalsWithSameType(false));

    button.setToggleState(true, juce::sendNotificationSync);
    EXPECT_TRUE(set.getValue(preferenceId).equalsWithSameType(true));
}
