// The browser's actions on banks and presets, and the boxes and file dialogs they use.

#include "framework/core/preferences/PreferencesSet.h"
#include "framework/core/processor/PluginCore.h"
#include "framework/core/resources/PluginResources.h"
#include "framework/core/setup/PluginSetup.h"
#include "framework/core/util/SafeFileWriter.h"
#include "framework/ui/browser/BankListBox.h"
#include "framework/ui/browser/PluginPresetManagerComponent.h"
#include "framework/ui/browser/PresetListBox.h"
#include "framework/ui/platform/UiServices.h"

namespace kp
{
namespace
{
// Null when there are no resources, so callers test the result and fall back to a default.
PreferencesSet* getPreferences()
{
    auto* resources = PluginResources::getInstance();
    return resources != nullptr ? resources->getPreferencesSet() : nullptr;
}

// Removes what a file name may not contain. A name of which nothing is left gives the fallback, so
// that an export does not propose a bare extension.
juce::String legalFileNameOr(const juce::String& name, const juce::String& fallback)
{
    const auto legal = juce::File::createLegalFileName(name);
    return legal.isEmpty() ? fallback : legal;
}
} // namespace

void PluginPresetManagerComponent::alert(const juce::String& title, const juce::String& message)
{
    UiServices::getInstance().showMessage(title, message, dialogParent);
}

bool PluginPresetManagerComponent::ask(const juce::String& title, const juce::String& message)
{
    return UiServices::getInstance().confirm(title, message, "Yes", "No", dialogParent);
}

// Asks for a name, with the current value of name as the proposed text. Returns false on cancel
// and leaves name as it was; otherwise name holds the trimmed answer, which is not tested for
// being empty.
bool PluginPresetManagerComponent::promptForName(juce::String& name, bool isNew, bool isPreset)
{
    const juce::String kind = isPreset ? "preset" : "bank";
    const auto title = (isNew ? "New " : "Rename ") + kind;
    const auto message =
        juce::String("Enter a ") + (isNew ? "name for the new " : "new name for the ") + kind;
    // The dialog edits a copy, so a cancelled one cannot change the caller's name.
    auto text = name;

    if (!UiServices::getInstance().promptForText(title, message, text, dialogParent))
        return false;

    name = text.trim();
    return true;
}

//==============================================================================
void PluginPresetManagerComponent::createBank(int insertPosition)
{
    juce::String name("New bank");

    if (checkEditable() && promptForName(name, true, false) &&
        !userManager->insertBank(insertPosition, name, {}, true))
        reportFailedEdit();
}

// Copies a factory bank into the user database by way of XML. Nothing happens, and nothing is
// reported, when createFactoryBankXml() has no bank to give.
void PluginPresetManagerComponent::createBankFromFactory(int insertPosition, int factoryBank)
{
    if (!checkEditable())
        return;

    if (auto xml = createFactoryBankXml(factoryBank))
        if (!userManager->importBank(insertPosition, std::move(xml), {}, true))
            reportFailedEdit();
}

void PluginPresetManagerComponent::renameBank(int bank)
{
    auto name = userManager->getBankName(bank);

    if (checkEditable() && promptForName(name, false, false) &&
        !userManager->setBankName(bank, name, true))
        reportFailedEdit();
}

// Deletes a bank, after a question if confirm is set. The database is tested for being editable
// first, so the user is not asked about a deletion that would then be refused.
void PluginPresetManagerComponent::deleteBank(int bank, bool confirm)
{
    if (!checkEditable())
        return;

    if (confirm && !ask("Delete bank",
                        "Do you really want to delete this bank? This operation cannot be undone"))
        return;

    if (!userManager->deleteBank(bank, true))
        reportFailedEdit();
}

// Puts the bank on the clipboard and, for a cut, deletes it afterwards. A bank that yields no XML
// is not deleted. A cut in a read-only database still copies; checkEditable() then tells the user
// why the bank stays.
void PluginPresetManagerComponent::copyBank(bool cut, int bank)
{
    const auto xml = userManager->createBankXml(userManager->getBankId(bank), false);

    if (xml == nullptr)
        return;

    UiServices::getInstance().setClipboardText(xml->toString());

    if (cut && checkEditable() && !userManager->deleteBank(bank, true))
        reportFailedEdit();
}

void PluginPresetManagerComponent::pasteBank(int insertPosition)
{
    if (!checkEditable())
        return;

    // Text that is not XML arrives at importBank() as null. Whatever makes the import return false
    // leads to the same message.
    if (!userManager->importBank(
            insertPosition, juce::parseXML(UiServices::getInstance().getClipboardText()), {}, true))
        alert("Invalid bank", "The clipboard content is not a valid bank for this product");
}

void PluginPresetManagerComponent::importBankFromFile(int insertPosition)
{
    if (!checkEditable())
        return;

    // The dialog returns an empty File when nothing was chosen, which ends the import without a
    // message.
    const auto file = chooseFileToOpen("*.cvb");

    if (file == juce::File())
        return;

    if (!userManager->importBank(insertPosition, DropTargetListBox::readExchangeFile(file), {},
                                 true))
        alert("Invalid bank", "The file does not contain a valid bank for this product");

    // A negative insert position selects the last row instead: with 5 rows, row 4.
    bankList->selectRow(insertPosition >= 0 ? insertPosition : bankRows.size() - 1);
}

void PluginPresetManagerComponent::exportBankToFile(int bank, bool inlineXml)
{
    exportToFile(legalFileNameOr(userManager->getBankName(bank), "Untitled"), "cvb",
                 userManager->createBankXml(userManager->getBankId(bank), inlineXml));
}

// Replaces a bank with a factory bank. The import takes the bank's own index and so pushes the
// user's bank one further, which is the one then deleted: restoring bank 3 imports at 3 and
// deletes 4.
void PluginPresetManagerComponent::restoreBankFromFactory(int bank, int factoryBank)
{
    if (!checkEditable())
        return;

    // An empty bank has nothing to lose and is replaced without a question.
    if (!userManager->isBankEmpty(bank, false) &&
        !ask("Restore bank", "The current content of this bank will be entirely replaced with "
                             "factory presets. Continue?"))
        return;

    // Made before the database is touched, so that a missing factory bank leaves the user's bank
    // alone.
    auto xml = createFactoryBankXml(factoryBank);

    if (xml == nullptr)
        return;

    // The factory bank goes in first and the user's bank is deleted only once it is there, so
    // that a refused import loses nothing.
    if (!userManager->importBank(bank, std::move(xml), {}, true) ||
        !userManager->deleteBank(bank + 1, true))
        reportFailedEdit();
}

//==============================================================================
juce::String PluginPresetManagerComponent::proposedPresetName(int slot) const
{
    const auto* setup = core->getSetup();
    const auto name = setup != nullptr ? setup->getSourcePresetName() : juce::String();
    // Slots count from 0 but are shown from 1: slot 4 without a source name proposes "New preset
    // 5".
    return name.isNotEmpty() ? name : "New preset " + juce::String(slot + 1);
}

// Loads a slot into the core. The test for an empty slot comes first, so the user is not asked
// about unsaved changes for a load that will not happen; the question itself needs both a dirty
// core and a core that wants it asked.
void PluginPresetManagerComponent::loadPreset(int bank, int slot)
{
    if (userManager->isPresetEmpty(bank, slot) && !loadsEmptySlots)
        return;

    if (core->isDirty() && core->shouldConfirmLosingChanges() &&
        !ask("Unsaved changes", "Loading a new preset will discard unsaved changes. Continue?"))
        return;

    const auto result = core->loadPreset(*userManager, bank, slot);

    if (result.failed())
        alert("Warning", result.getErrorMessage());

    // Runs after a warning as well; only the two early returns above skip it.
    if (onPresetLoaded)
        onPresetLoaded(bank, slot);
}

// Saves the core's state into a slot. An empty slot asks for a name, starting from the proposed
// one. A used slot keeps its name and may ask before it is overwritten. onPresetSaved is called
// only after the save has worked.
void PluginPresetManagerComponent::savePreset(int bank, int slot)
{
    if (!checkEditable())
        return;

    auto name = proposedPresetName(slot);

    if (userManager->isPresetEmpty(bank, slot))
    {
        if (!promptForName(name, true, true))
            return;
    }
    else
    {
        const auto* preferences = getPreferences();
        const auto* setup = core->getSetup();
        // True when the slot holds the preset that the current setup came from; saving over it
        // needs no question. The ids are compared as strings, the form in which the setup keeps
        // its own.
        const auto isLoadedPreset =
            setup != nullptr &&
            juce::String(userManager->getPresetId(bank, slot)) == setup->getSourcePresetId();

        // Without preferences the question is asked, as if the setting were on. ask() stands last,
        // so the box opens only if the tests before it call for it.
        if ((preferences == nullptr ||
             (bool)preferences->getValue(PreferencesSet::confirmOverwritingPresetId)) &&
            !isLoadedPreset &&
            !ask("Overwriting preset",
                 "You are overwriting this preset, its previous content will be lost. Continue?"))
            return;

        name = userManager->getPresetName(bank, slot);
    }

    if (!core->savePreset(*userManager, bank, slot, name))
    {
        reportFailedEdit();
        return;
    }

    if (onPresetSaved)
        onPresetSaved(bank, slot);
}

// Adds a preset in two steps: an empty slot is inserted, then the core's state is saved into it. A
// slot equal to the number of presets appends, which is how the add button uses it.
void PluginPresetManagerComponent::insertPreset(int bank, int slot)
{
    auto name = proposedPresetName(slot);

    if (!checkEditable() || !promptForName(name, true, true))
        return;

    if (!userManager->insertEmptyPreset(bank, slot, true))
    {
        reportFailedEdit();
        return;
    }

    if (!core->savePreset(*userManager, bank, slot, name))
    {
        // Takes the slot just inserted out again, so that a failed save leaves no empty preset
        // behind. This comes before reportFailedEdit(), which rebuilds the rows from what the
        // manager then holds.
        userManager->removePreset(bank, slot, true, true);
        reportFailedEdit();
        return;
    }

    if (onPresetSaved)
        onPresetSaved(bank, slot);
}

void PluginPresetManagerComponent::renamePreset(int bank, int slot)
{
    auto name = userManager->getPresetName(bank, slot);

    if (checkEditable() && promptForName(name, false, true) &&
        !userManager->setPresetName(bank, slot, name, true))
        reportFailedEdit();
}

// In banks of a fixed size a preset is emptied and its slot stays; in others the slot goes too,
// and the presets behind it move down by one index.
void PluginPresetManagerComponent::clearOrDeletePreset(int bank, int slot, bool confirm)
{
    if (isFixedSlots())
        clearPreset(bank, slot, confirm);
    else
        deletePreset(bank, slot, confirm);
}

void PluginPresetManagerComponent::clearPreset(int bank, int slot, bool confirm)
{
    if (!checkEditable())
        return;

    if (confirm && !ask("Clear preset", "Do you really want to clear this preset? This operation "
                                        "cannot be undone"))
        return;

    if (!userManager->clearPreset(bank, slot, true))
        reportFailedEdit();
}

void PluginPresetManagerComponent::deletePreset(int bank, int slot, bool confirm)
{
    if (!checkEditable())
        return;

    if (confirm && !ask("Delete preset", "Do you really want to delete this preset? This "
                                         "operation cannot be undone"))
        return;

    // The slots of a fixed-size bank are not removed: such a call gives the failure message
    // without reaching removePreset().
    if (isFixedSlots() || !userManager->removePreset(bank, slot, true, true))
        reportFailedEdit();
}

// Puts a preset on the clipboard and, for a cut, takes it out of the bank. A cut in a read-only
// database still copies before checkEditable() refuses the rest.
void PluginPresetManagerComponent::copyPreset(bool cut, int bank, int slot)
{
    auto& services = UiServices::getInstance();

    if (userManager->isPresetEmpty(bank, slot))
    {
        // An empty slot empties the clipboard, so that a paste afterwards does not bring in an
        // older copy. A cut ends here too, as there is nothing to take out.
        services.setClipboardText({});
        return;
    }

    if (const auto xml = userManager->createPresetXml(bank, slot, false))
        services.setClipboardText(xml->toString());

    if (!cut || !checkEditable())
        return;

    // The same choice between clearing and removing as in clearOrDeletePreset(), but a cut asks no
    // question.
    const auto removed = isFixedSlots() ? userManager->clearPreset(bank, slot, true)
                                        : userManager->removePreset(bank, slot, true, true);

    if (!removed)
        reportFailedEdit();
}

// With fixed slots the paste replaces what the slot holds, and asks first if it is not empty.
// Otherwise a new slot is inserted at the position and nothing is overwritten, so there is no
// question.
void PluginPresetManagerComponent::pastePreset(int bank, int slot)
{
    if (!checkEditable())
        return;

    auto xml = juce::parseXML(UiServices::getInstance().getClipboardText());

    if (isFixedSlots() && !userManager->isPresetEmpty(bank, slot) &&
        !ask("Replacing preset",
             "You are replacing this preset, its previous content will be lost. Continue?"))
        return;

    if (!userManager->importPreset(!isFixedSlots(), bank, slot, std::move(xml), {}, true))
        alert("Invalid preset", "The clipboard content is not a valid preset for this product");
}

void PluginPresetManagerComponent::importPresetFromFile(int bank, int slot)
{
    if (!checkEditable())
        return;

    // The file is chosen before the question about replacing, so cancelling the dialog asks
    // nothing more.
    const auto file = chooseFileToOpen("*.cvp");

    if (file == juce::File())
        return;

    if (isFixedSlots() && !userManager->isPresetEmpty(bank, slot) &&
        !ask("Replacing preset",
             "You are replacing this preset, its previous content will be lost. Continue?"))
        return;

    if (!userManager->importPreset(!isFixedSlots(), bank, slot,
                                   DropTargetListBox::readExchangeFile(file),
                                   file.getFileNameWithoutExtension(), true))
        alert("Invalid preset", "The file does not contain a valid preset for this product");

    // A negative bank or slot selects the last row. The bank goes first, since selecting another
    // bank rebuilds presetRows, whose size the next line may need.
    bankList->selectRow(bank >= 0 ? bank : bankRows.size() - 1);
    presetList->selectRow(slot >= 0 ? slot : presetRows.size() - 1);
}

void PluginPresetManagerComponent::exportPresetToFile(int bank, int slot, bool inlineXml)
{
    exportToFile(legalFileNameOr(userManager->getPresetName(bank, slot), "Untitled"), "cvp",
                 userManager->createPresetXml(bank, slot, inlineXml));
}

void PluginPresetManagerComponent::togglePresetFlag(int bank, int slot)
{
    // The XOR flips the lowest bit and keeps the others: 0 becomes 1, 1 becomes 0, 6 becomes 7.
    // paintPresetRow() shows that same bit.
    if (checkEditable() &&
        !userManager->setPresetFlag(bank, slot, userManager->getPresetFlag(bank, slot) ^ 1, true))
        reportFailedEdit();
}

//==============================================================================
std::unique_ptr<juce::XmlElement>
PluginPresetManagerComponent::createFactoryBankXml(int factoryBank) const
{
    // A missing or closed factory database gives null, which the callers take as nothing to do.
    if (factoryManager == nullptr || !factoryManager->isOpen())
        return nullptr;

    return factoryManager->createBankXml(factoryManager->getBankId(factoryBank), false);
}

// The folder in which a file dialog starts: the one used last if it still exists, else the
// desktop, else the home folder.
juce::File PluginPresetManagerComponent::getDialogFolder() const
{
    if (const auto* preferences = getPreferences())
    {
        const auto path = preferences->getValue(PreferencesSet::lastDialogDirectoryId).toString();

        // The text is tested for an absolute path first, since juce::File expects one when it is
        // made from a string.
        if (juce::File::isAbsolutePath(path) && juce::File(path).isDirectory())
            return juce::File(path);
    }

    // The desktop folder of the freedesktop settings need not exist.
    const auto desktop = juce::File::getSpecialLocation(juce::File::userDesktopDirectory);
    return desktop.isDirectory() ? desktop
                                 : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

// Stores the folder of the chosen file, not the file, for the next getDialogFolder(). Without
// preferences nothing is remembered.
void PluginPresetManagerComponent::rememberDialogFolder(const juce::File& chosen)
{
    if (auto* preferences = getPreferences())
        preferences->setValue(PreferencesSet::lastDialogDirectoryId,
                              chosen.getParentDirectory().getFullPathName(), true, false);
}

// Returns an empty File on cancel; the remembered folder then stays as it was.
juce::File PluginPresetManagerComponent::chooseFileToOpen(const juce::String& pattern)
{
    const auto file =
        UiServices::getInstance().browseForFileToOpen("Choose file", getDialogFolder(), pattern);

    if (file != juce::File())
        rememberDialogFolder(file);

    return file;
}

// Asks for a destination and writes the XML there. Null XML returns before the dialog opens, so
// callers can pass on what the manager gave them without testing it.
void PluginPresetManagerComponent::exportToFile(const juce::String& name,
                                                const juce::String& extension,
                                                std::unique_ptr<juce::XmlElement> xml)
{
    if (xml == nullptr)
        return;

    const auto file = UiServices::getInstance().chooseFileToSave(
        "Choose destination file", getDialogFolder().getChildFile(name + "." + extension),
        "*." + extension, extension, dialogParent);

    if (file == juce::File())
        return;

    rememberDialogFolder(file);
    // Converted to UTF-8 once and kept in a variable: the writer gets a pointer into this text,
    // and its size counts bytes, not characters.
    const auto text = xml->toString().toStdString();
    const auto written = SafeFileWriter::replaceFileContent(file, text.data(), text.size());

    if (written.failed())
        alert("Save error", written.getErrorMessage());
}
} // namespace kp
