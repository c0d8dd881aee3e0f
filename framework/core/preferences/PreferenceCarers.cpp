/*
 * Ties widgets to preferences in both directions. A widget callback goes through storeValue to the
 * set, which notifies its listeners, this carer included; preferenceChanged filters by id, and
 * refresh updates the widget without notification, which ends the loop. Listeners added in a
 * constructor are removed in the matching destructor, so the set and the widget must outlive the
 * carer.
 */
#include "framework/core/preferences/PreferenceCarers.h"

namespace kp
{
// refresh is still pure virtual while this constructor runs, so the first refresh is left to the
// owner.
PreferencesSet::Carer::Carer(PreferencesSet& s, int preferenceId) : set(s), id(preferenceId)
{
    set.addListener(this);
}

PreferencesSet::Carer::~Carer()
{
    set.removeListener(this);
}

void PreferencesSet::Carer::storeValue(const juce::var& value)
{
    set.setValueWithSaveDelay(id, value, savesAtOnce ? 0 : -1, true);
}

void PreferencesSet::SinglePreferenceCarer::preferenceChanged(PreferencesSet*, int changedId)
{
    if (changedId == id)
        handlePreferenceChange();
}

void PreferencesSet::LambdaPreferenceCarer::refresh()
{
    // Calling an empty std::function would throw.
    if (function)
        function();
}

PreferencesSet::ComboBoxCarer::ComboBoxCarer(PreferencesSet& s, int preferenceId,
                                             juce::ComboBox& box)
    : SinglePreferenceCarer(s, preferenceId), comboBox(box)
{
    comboBox.addListener(this);
}

PreferencesSet::ComboBoxCarer::~ComboBoxCarer()
{
    comboBox.removeListener(this);
}

void PreferencesSet::ComboBoxCarer::refresh()
{
    // An unregistered id gives a void value, which converts to 0: no selection as an item id, but
    // the first item as an index.
    const auto n = (int)set.getValue(id);

    if (usesItemIndex)
        comboBox.setSelectedItemIndex(n, juce::dontSendNotification);
    else
        comboBox.setSelectedId(n, juce::dontSendNotification);
}

void PreferencesSet::ComboBoxCarer::comboBoxChanged(juce::ComboBox*)
{
    storeValue(usesItemIndex ? comboBox.getSelectedItemIndex() : comboBox.getSelectedId());
}

PreferencesSet::SwitchCarer::SwitchCarer(PreferencesSet& s, int preferenceId, juce::Button& b)
    : SinglePreferenceCarer(s, preferenceId), button(b)
{
    button.addListener(this);
}

PreferencesSet::SwitchCarer::~SwitchCarer()
{
    button.removeListener(this);
}

void PreferencesSet::SwitchCarer::setValues(const juce::var& off, const juce::var& on)
{
    offValue = off;
    onValue = on;
}

void PreferencesSet::SwitchCarer::refresh()
{
    const auto& value = set.getValue(id);

    if (value == onValue)
        button.setToggleState(true, juce::dontSendNotification);
    else if (value == offValue)
        button.setToggleState(false, juce::dontSendNotification);
}

void PreferencesSet::SwitchCarer::buttonClicked(juce::Button*)
{
    // A button that toggles on click has already flipped when this runs, so its state is the new
    // one.
    storeValue(button.getToggleState() ? onValue : offValue);
}
} // namespace kp
