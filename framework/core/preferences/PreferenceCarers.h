#pragma once

#include "framework/core/preferences/PreferencesSet.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kp
{
/** Binders that show one preference in a widget and store the user's changes.

    Threading: message thread only. Owners call refresh() once after building a carer; a carer
    is destroyed before its set and its widget. */
class PreferencesSet::Carer : public PreferencesSet::Listener
{
public:
    /** Listens to the set (once, however many carers share the listener). */
    Carer(PreferencesSet& set, int preferenceId);
    ~Carer() override;

    virtual void handlePreferenceChange() { refresh(); }

    /** Shows the current value in the widget, without notifying the widget's listeners. */
    virtual void refresh() = 0;

    /** With true, changes made through the widget are saved at once instead of at the set's
        next save. Off by default. */
    void setSavesAtOnce(bool shouldSaveAtOnce) noexcept { savesAtOnce = shouldSaveAtOnce; }

protected:
    /** Stores a value taken from the widget, telling the set's listeners. */
    void storeValue(const juce::var& value);

    PreferencesSet& set;
    const int id;

private:
    bool savesAtOnce = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Carer)
};

/** The carer of one preference: reacts only to changes of its own id. */
class PreferencesSet::SinglePreferenceCarer : public PreferencesSet::Carer
{
public:
    using Carer::Carer;

    void preferenceChanged(PreferencesSet* changedSet, int changedId) override;
};

/** Runs a function each time its preference changes (and on refresh); without a function it
    does nothing. */
class PreferencesSet::LambdaPreferenceCarer : public PreferencesSet::SinglePreferenceCarer
{
public:
    using SinglePreferenceCarer::SinglePreferenceCarer;

    void refresh() override;

    std::function<void()> function;
};

/** Shows an int preference as the selected item id (or, optionally, index) of a combo box. */
class PreferencesSet::ComboBoxCarer : public PreferencesSet::SinglePreferenceCarer,
                                      private juce::ComboBox::Listener
{
public:
    ComboBoxCarer(PreferencesSet& set, int preferenceId, juce::ComboBox& comboBox);
    ~ComboBoxCarer() override;

    /** With true the value is the selected item index rather than the item id. */
    void setUsesItemIndex(bool shouldUseItemIndex) noexcept { usesItemIndex = shouldUseItemIndex; }

    void refresh() override;

private:
    void comboBoxChanged(juce::ComboBox*) override;

    juce::ComboBox& comboBox;
    bool usesItemIndex = false;
};

/** Shows a preference as the toggle state of a button: the on value turns it on, the off value
    off, any other value leaves it as it is. */
class PreferencesSet::SwitchCarer : public PreferencesSet::SinglePreferenceCarer,
                                    private juce::Button::Listener
{
public:
    SwitchCarer(PreferencesSet& set, int preferenceId, juce::Button& button);
    ~SwitchCarer() override;

    /** Replaces the values stored for off and on (false and true by default); call before the
        first refresh. */
    void setValues(const juce::var& off, const juce::var& on);

    void refresh() override;

private:
    void buttonClicked(juce::Button*) override;

    juce::Button& button;
    juce::var offValue{false};
    juce::var onValue{true};
};
} // namespace kp
