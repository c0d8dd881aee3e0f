/*
 * Carries out the preset commands: stepping, the preset menu, saving, renaming, deleting and
 * handling the initial preset. The current preset is not stored here but read from the core's
 * setup whenever it is needed. Stepping and saving look it up by id across the banks when
 * usesBanksAndPresetsPanel is set, and otherwise by name in presetIndexByName, whose numbers are
 * slots of bank 0. Dialogs hand their answer straight back, so a command runs from top to bottom
 * and leaves early when the user declines.
 */
#include "product/editor/toolbar/ZelsPresetActions.h"

#include "framework/core/preferences/PreferencesSet.h"
#include "framework/core/resources/PluginResources.h"
#include "framework/core/setup/PluginSetup.h"
#include "framework/core/util/SafeFileWriter.h"
#include "framework/presets/PresetManager.h"
#include "framework/ui/platform/UiServices.h"
#include "product/editor/brox/RangeTraverser.h"
#include "product/editor/lookandfeel/ZelsPopupMenuLookAndFeel.h"
#include "product/engine/ZelsCore.h"

namespace
{
const juce::String reservedName = ZelsCore::initialPresetName;

// Ignores case, so the reserved name cannot be taken with other capitals either.
bool isReservedName(const juce::String& name)
{
    return name.equalsIgnoreCase(reservedName);
}

bool confirmsOverwritingPreset()
{
    auto* resources = kp::PluginResources::getInstance();
    auto* preferences = resources != nullptr ? resources->getPreferencesSet() : nullptr;
    return preferences == nullptr ||
           (bool)preferences->getValue(kp::PreferencesSet::confirmOverwritingPresetId);
}

juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

ZelsPresetActions::ZelsPresetActions(const Context& actionContext) : context(actionContext) {}

juce::String ZelsPresetActions::getCurrentName() const
{
    const auto* setup = context.core.getSetup();
    return setup != nullptr ? setup->getSourcePresetName() : juce::String();
}

juce::String ZelsPresetActions::getCurrentId() const
{
    const auto* setup = context.core.getSetup();
    return setup != nullptr ? setup->getSourcePresetId() : juce::String();
}

// Gives -1 both when the setup has no preset name and when the name is not in the map.
int ZelsPresetActions::getCurrentIndex() const
{
    const auto name = getCurrentName();
    if (name.isEmpty())
        return -1;

    const auto found = context.presetIndexByName.find(name);
    return found != context.presetIndexByName.end() ? found->second : -1;
}

// The setup keeps the id as text, and the lookup takes it as a 64-bit number. bank and slot are
// meaningful only when this returns true.
bool ZelsPresetActions::findCurrent(int& bank, int& slot) const
{
    const auto id = getCurrentId();
    return id.isNotEmpty() && context.presets.findPreset(id.getLargeIntValue(), bank, slot);
}

bool ZelsPresetActions::askConfirmation(const juce::String& title, const juce::String& message,
                                        const juce::String& yesText, const juce::String& noText)
{
    return kp::UiServices::getInstance().confirm(title, message, yesText, noText,
                                                 context.associated);
}

void ZelsPresetActions::showMessage(const juce::String& title, const juce::String& message)
{
    kp::UiServices::getInstance().showMessage(title, message, context.associated);
}

juce::String ZelsPresetActions::askPresetName(bool rename, const juce::String& initialText)
{
    const auto title = rename ? "Rename preset" : "New preset";
    const auto message =
        rename ? "Enter a new name for the preset" : "Enter the name for the new preset";
    auto text = initialText.substring(0, maxPresetNameLength);

    // Asks until the user cancels, which returns an empty string, or enters a usable name. A
    // reserved name brings up a message before the next round, a blank one simply asks again, and
    // the text cut to the limit is what the prompt starts with.
    for (;;)
    {
        if (!kp::UiServices::getInstance().promptForText(title, message, text, context.associated))
            return {};

        text = text.substring(0, maxPresetNameLength);
        const auto name = text.trim();

        if (isReservedName(name))
            showMessage("Reserved name",
                        quoted(name) + " is a reserved name and it cannot be used for a regular preset");
        else if (name.isNotEmpty())
            return name;
    }
}

// Returns true when the caller may go on: nothing is unsaved, the core wants no question, or the
// user said yes.
bool ZelsPresetActions::confirmLosingChanges(const juce::String& message)
{
    if (!context.core.isDirty() || !context.core.shouldConfirmLosingChanges())
        return true;

    return askConfirmation("Unsaved changes", message, "Yes", "No");
}

void ZelsPresetActions::loadPresetAfterConfirmation(int bank, int index)
{
    if (!confirmLosingChanges("Loading a new preset will discard unsaved changes. Continue?"))
        return;

    const auto result = context.core.loadPreset(context.presets, bank, index);
    if (result.failed())
        showMessage("Load error", result.getErrorMessage());
}

void ZelsPresetActions::performPresetLoadOfAdjacent(bool next)
{
    if (context.usesBanksAndPresetsPanel)
    {
        int bank = 0, slot = 0;
        // Stepping needs a starting point here, unlike in the list below, which falls back to its
        // first or last entry.
        if (!findCurrent(bank, slot))
            return;

        auto& presets = context.presets;
        // Each bank's slots form a range from 0, with jmax turning a negative count into an empty
        // range. The test given to advance accepts only filled slots, and advance updates slot and
        // bank in place.
        brox::RangeTraverser<int> traverser(
            [&presets](int& b) { return juce::Range<int>(0, juce::jmax(0, presets.getNumPresets(b))); },
            presets.getNumBanks());
        traverser.wrapsAround = true;

        if (traverser.advance(next, slot, bank,
                              [&presets](int& s, int& b) { return !presets.isPresetEmpty(b, s); }))
            loadPresetAfterConfirmation(bank, slot);
        return;
    }

    const auto& index = context.presetIndexByName;
    if (index.empty())
        return;

    const auto name = getCurrentName();
    auto match = index.end();
    if (name.isNotEmpty())
        for (auto entry = index.begin(); entry != index.end(); ++entry)
            if (entry->first == name)
            {
                match = entry;
                break;
            }

    // Steps in the order of the map, not of the slots, and wraps round. With entries A, B and C,
    // next goes from C to A and previous from A to C; without a match next takes A and previous
    // takes C.
    auto taken = index.begin();
    if (next)
    {
        if (match != index.end() && std::next(match) != index.end())
            taken = std::next(match);
    }
    else
    {
        taken = std::prev(index.end());
        if (match != index.end() && match != index.begin())
            taken = std::prev(match);
    }

    if (taken->second >= 0)
        loadPresetAfterConfirmation(0, taken->second);
}

juce::PopupMenu ZelsPresetActions::makePresetMenu(bool altHeld) const
{
    const auto current = getCurrentIndex();
    juce::PopupMenu menu;
    menu.setLookAndFeel(ZelsPopupMenuLookAndFeel::getInstance());

    menu.addItem(renameItemId, "Rename", current >= 0);
    menu.addItem(deleteItemId, "Delete", current >= 0);
    if (altHeld && context.core.getDefaultStateFile().existsAsFile())
        menu.addItem(restoreInitialItemId, "Restore " + reservedName + " to default settings");
    menu.addItem(saveInitialItemId, "Save as " + reservedName);
    menu.addSeparator();
    menu.addItem(loadInitialItemId, reservedName, context.core.getInitialStateFile().existsAsFile());
    menu.addSeparator();

    // The id carries the index: index 7 becomes firstPresetItemId + 7, and popupPresetMenu
    // subtracts the offset again. firstPresetItemId must therefore stay above the ids of the fixed
    // items.
    for (const auto& [name, index] : context.presetIndexByName)
        menu.addItem(index + firstPresetItemId, name, true, index == current);

    return menu;
}

void ZelsPresetActions::popupPresetMenu(bool altHeld)
{
    // Read before the menu opens, as Rename and Delete act on the preset that was current then;
    // both items are disabled when it is -1.
    const auto current = getCurrentIndex();
    auto options = juce::PopupMenu::Options().withTargetComponent(context.presetButton);
    const auto result = kp::UiServices::getInstance().showMenu(makePresetMenu(altHeld), options);

    if (result >= firstPresetItemId)
    {
        loadPresetAfterConfirmation(0, result - firstPresetItemId);
    }
    else if (result == renameItemId)
    {
        const auto name = renamePreset(current);
        // Passes the old id on with the new name, so findCurrent can still find the renamed
        // preset.
        if (name.isNotEmpty())
            context.core.setSource({}, name, getCurrentId(), true);
    }
    else if (result == deleteItemId)
    {
        if (deletePreset(current))
        {
            // The live state outlives its preset: it keeps the name, loses the id, and is marked
            // dirty because its stored copy is gone.
            context.core.setSource({}, getCurrentName(), {}, true);
            context.core.setDirty(true, true);
        }
    }
    else if (result == saveInitialItemId)
    {
        saveInitialPreset();
    }
    else if (result == restoreInitialItemId)
    {
        restoreInitialPreset();
    }
    else if (result == loadInitialItemId)
    {
        loadInitialPreset();
    }
}

// An empty string means that the user cancelled or the manager refused; popupPresetMenu then
// leaves the source alone.
juce::String ZelsPresetActions::renamePreset(int index)
{
    const auto name = askPresetName(true, context.presets.getPresetName(0, index));
    if (name.isEmpty())
        return {};

    if (!context.presets.setPresetName(0, index, name, true))
    {
        showMessage("Rename error", "Unable to rename the preset " + quoted(name));
        return {};
    }
    return name;
}

// False covers a declined question as well as a failed deletion, and the source is then left as it
// is.
bool ZelsPresetActions::deletePreset(int index)
{
    if (!askConfirmation("Delete preset",
                         "You are deleting " + quoted(context.presets.getPresetName(0, index)) +
                             ", its content will be lost. Continue?",
                         "Yes", "No"))
        return false;

    if (!context.presets.deletePreset(0, index, true))
    {
        showMessage("Delete error", "Unable to delete the preset");
        return false;
    }
    return true;
}

void ZelsPresetActions::saveAt(int bank, int position, const juce::String& name)
{
    if (!context.core.savePreset(context.presets, bank, position, name))
        showMessage("Save error", "Unable to save the preset " + quoted(name));
}

// The slot must exist before saveAt fills it. After a failed insertion nothing is saved, as the
// position could belong to another preset.
void ZelsPresetActions::insertAndSaveAt(int bank, int position, const juce::String& name)
{
    if (!context.presets.insertEmptyPreset(bank, position, true))
    {
        showMessage("Save error", "Unable to save the preset " + quoted(name));
        return;
    }
    saveAt(bank, position, name);
}

// Writes back to the preset the state came from. With the panel it is found by id, so equal names
// in several banks do not matter; otherwise the name decides. When it cannot be found,
// savePresetAs asks for a name.
void ZelsPresetActions::savePreset()
{
    if (context.usesBanksAndPresetsPanel)
    {
        int bank = 0, slot = 0;
        if (findCurrent(bank, slot))
            saveAt(bank, slot, getCurrentName());
        else
            savePresetAs();
        return;
    }

    const auto index = getCurrentIndex();
    if (index >= 0)
        saveAt(0, index, getCurrentName());
    else
        savePresetAs();
}

void ZelsPresetActions::savePresetAs()
{
    // A state with no name, or with the reserved one, is offered the current date and time as its
    // name.
    auto proposal = getCurrentName();
    if (proposal.isEmpty() || isReservedName(proposal))
        proposal = juce::Time::getCurrentTime().toString(true, true, true, false);

    const auto name = askPresetName(false, proposal);
    if (name.isEmpty())
        return;

    // findCurrent takes bank by reference and may have changed it even when it finds nothing,
    // hence the reset to 0. Without the panel it is not called and bank stays 0.
    int bank = 0, slot = 0;
    if (context.usesBanksAndPresetsPanel && !findCurrent(bank, slot))
        bank = 0;
    const auto count = context.presets.getNumPresets(bank);

    const auto& index = context.presetIndexByName;
    const auto found = index.find(name);

    // With the panel a new preset goes to the end of the current bank even when its name is taken.
    // Without it only an unknown name is appended: with 12 presets it gets slot 12.
    if (context.usesBanksAndPresetsPanel || found == index.end())
    {
        insertAndSaveAt(bank, count, name);
        return;
    }

    const auto position = found->second;
    // The map can give a name an index the bank does not reach, such as 7 with a count of 5; the
    // slot is then inserted first instead of being overwritten.
    if (position >= count)
    {
        insertAndSaveAt(bank, position, name);
        return;
    }

    // With the preference switched off the question is skipped and the preset is overwritten
    // directly.
    if (confirmsOverwritingPreset() &&
        !askConfirmation("Overwriting preset",
                         "You are overwriting " + quoted(name) +
                             ", its previous content will be lost. Continue?",
                         "Yes", "No"))
        return;

    saveAt(bank, position, name);
}

void ZelsPresetActions::saveInitialPreset()
{
    if (!askConfirmation("Overwriting " + reservedName,
                         "You are overwriting the " + reservedName +
                             ", its previous content will be lost. Continue?",
                         "Yes", "No"))
        return;

    const auto result =
        context.core.saveStateToFile(context.core.getInitialStateFile(), true, reservedName, {});
    if (result.failed())
        showMessage("Save error", result.getErrorMessage());
}

void ZelsPresetActions::restoreInitialPreset()
{
    if (!askConfirmation("Restore " + reservedName,
                         "You are restoring the " + reservedName +
                             " to its default state, its previous content will be lost. Continue?",
                         "Yes", "No"))
        return;

    juce::MemoryBlock content;
    const auto& defaultFile = context.core.getDefaultStateFile();
    // The chain stops at the first failure, so the initial file is replaced only after the default
    // one has been read. The live state is not touched; loadInitialPreset is what loads the file.
    const auto restored =
        defaultFile.existsAsFile() && defaultFile.loadFileAsData(content) &&
        kp::SafeFileWriter::replaceFileContent(context.core.getInitialStateFile(),
                                               content.getData(), content.getSize())
            .wasOk();
    if (!restored)
        showMessage("Restore error", "Unable to restore default content for initial preset");
}

void ZelsPresetActions::loadInitialPreset()
{
    if (!confirmLosingChanges("Loading a new preset will discard unsaved changes. Continue?"))
        return;

    // Reached only once unsaved changes may be dropped; the state comes from its own file, not
    // from a slot in a bank.
    const auto result =
        context.core.loadStateFromFile(context.core.getInitialStateFile(), reservedName, {});
    if (result.failed())
        showMessage("Load error", result.getErrorMessage());
}
