/*
 * Runs a blocking menu from the mouse release and hands the returned item id to the preference,
 * the id being the mode plus one so that a dismissed menu's 0 stays distinct from mode 0.
 */
#include "product/editor/panel/WheelsModePopupMenuHelper.h"

WheelsModePopupMenuHelper::WheelsModePopupMenuHelper(kp::PreferencesSet& preferenceSet,
                                                     juce::LookAndFeel* lookAndFeel)
    : preferences(preferenceSet), menuLookAndFeel(lookAndFeel)
{
}

juce::PopupMenu WheelsModePopupMenuHelper::createMenu(int mode)
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Tape wheels animation");
    menu.addItem(disabledItemId, "Disabled", true, mode == 0);
    menu.addItem(enabledItemId, "Enabled", true, mode == 1);
    return menu;
}

void WheelsModePopupMenuHelper::applyChoice(int itemId)
{
    // Id 2 stores mode 1; a dismissed menu gives 0, which must not reach the preference as -1.
    if (itemId > 0)
        preferences.setValue(modePreferenceId, itemId - 1, true, true);
}

void WheelsModePopupMenuHelper::mouseUp(const juce::MouseEvent& event)
{
    if (event.mouseWasDraggedSinceMouseDown())
        return;

    auto menu = createMenu((int)preferences.getValue(modePreferenceId));
    menu.setLookAndFeel(menuLookAndFeel);

    // The strip may go while the menu is open; then the choice is dropped.
    juce::Component::SafePointer<juce::Component> strip(event.eventComponent);
    const auto itemId = menu.show();

    if (strip != nullptr)
        applyChoice(itemId);
}
