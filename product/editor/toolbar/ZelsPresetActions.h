#pragma once

#include "product/editor/toolbar/PresetIndexByName.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ZelsCore;

namespace kp
{
class PresetManager;
}

/** The toolbar's preset operations on the user database: previous and next with wrap-around,
    the preset menu, save, save as, rename, delete and the three operations on the initial
    preset, with their questions and messages. Without the banks-and-presets panel (list mode)
    it works on the first bank and finds presets by name; with it, by the current preset id in
    any bank.

    Dialogs and menus go through kp::UiServices and are modal; they belong to the associated
    component. Message thread only; keeps no state between calls. */
class ZelsPresetActions
{
public:
    /** What the actions work on; everything must outlive them. */
    struct Context
    {
        ZelsCore& core;
        kp::PresetManager& presets;
        const PresetIndexByName& presetIndexByName;
        bool usesBanksAndPresetsPanel = false;
        /** Dialogs belong to it: they take its look-and-feel and centre over it. */
        juce::Component* associated = nullptr;
        /** The preset menu opens under it. */
        juce::Component* presetButton = nullptr;
    };

    /** Ids of the preset menu's fixed items; the presets follow from firstPresetItemId. */
    enum MenuItemId
    {
        renameItemId = 1,
        deleteItemId,
        saveInitialItemId,
        restoreInitialItemId,
        loadInitialItemId,
        firstPresetItemId
    };

    /** The longest preset name the prompt takes. */
    static constexpr int maxPresetNameLength = 63;

    explicit ZelsPresetActions(const Context& context);

    void performPresetLoadOfAdjacent(bool next);
    /** The menu of list mode; with altHeld it offers restoring the initial preset. */
    void popupPresetMenu(bool altHeld);
    /** Saves over the current preset, or asks for a new one when there is none. */
    void savePreset();
    void savePresetAs();
    /** The new name, empty when cancelled. */
    juce::String renamePreset(int index);
    /** True when the user confirmed and the preset was deleted. */
    bool deletePreset(int index);
    void saveInitialPreset();
    void restoreInitialPreset();
    void loadInitialPreset();
    void loadPresetAfterConfirmation(int bank, int index);

    /** The accepted name, empty when cancelled; an empty or reserved name asks again. */
    juce::String askPresetName(bool rename, const juce::String& initialText);
    bool askConfirmation(const juce::String& title, const juce::String& message,
                         const juce::String& yesText, const juce::String& noText);
    void showMessage(const juce::String& title, const juce::String& message);

    /** The menu popupPresetMenu shows. */
    juce::PopupMenu makePresetMenu(bool altHeld) const;
    /** The current preset's slot in the first bank, -1 when none (list mode). */
    int getCurrentIndex() const;

private:
    juce::String getCurrentName() const;
    juce::String getCurrentId() const;
    /** Finds the current preset id in the database (panel mode). */
    bool findCurrent(int& bank, int& slot) const;
    /** Whether the user lets unsaved changes go (asked only when there are some). */
    bool confirmLosingChanges(const juce::String& message);
    void saveAt(int bank, int position, const juce::String& name);
    void insertAndSaveAt(int bank, int position, const juce::String& name);

    Context context;
};
