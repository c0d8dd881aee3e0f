/*
 * Turns drops on the bank list into edits of the user database. During a drag the base class keeps
 * the drop row and this class paints a line there; a drop computes the row again, converts it to a
 * bank index with getDropBank(), runs the edit and clears the row. Files go by their extension to
 * dropBankFiles() or dropPresetFiles(), and a dragged row ends in moveBank(). Rows and bank
 * indices are kept apart, because browser.bankRows can leave banks out.
 */
#include "framework/ui/browser/BankListBox.h"

#include "framework/presets/PresetManager.h"
#include "framework/ui/browser/PluginPresetManagerComponent.h"
#include "framework/ui/platform/UiServices.h"

#include <vector>

namespace kp
{
BankListBox::BankListBox(const juce::String& componentName, juce::ListBoxModel* model,
                         PluginPresetManagerComponent& owner)
    : DropTargetListBox(componentName, model, owner)
{
}

void BankListBox::paintOverChildren(juce::Graphics& g)
{
    if (getDropRow() >= 0)
        paintInsertionLine(g);
}

bool BankListBox::isInterestedInFileDrag(const juce::StringArray& files)
{
    if (files.isEmpty() || !browser.isUserDatabaseEditable())
        return false;

    // The first file sets the extension, dot included, that the others must share, so a mix of
    // both kinds is refused.
    const auto extension = files[0].fromLastOccurrenceOf(".", true, false);

    if (!extension.equalsIgnoreCase(".cvb") && !extension.equalsIgnoreCase(".cvp"))
        return false;

    for (const auto& file : files)
        if (!file.endsWithIgnoreCase(extension))
            return false;

    return true;
}

void BankListBox::filesDropped(const juce::StringArray& files, int x, int y)
{
    updateDropRow({x, y});
    const auto bank = getDropBank();

    if (bank >= 0 && !files.isEmpty() && browser.checkEditable())
    {
        const auto kind = files[0].fromLastOccurrenceOf(".", false, false);

        if (kind.equalsIgnoreCase("cvb"))
            dropBankFiles(files, bank);
        else if (kind.equalsIgnoreCase("cvp"))
            dropPresetFiles(files, bank);
        else
            UiServices::getInstance().showMessage("Invalid file",
                                                  juce::File(files[0]).getFileName() +
                                                      " is neither a bank nor a preset file",
                                                  browser.dialogParent);
    }

    // Reached whether or not the drop led to an edit, so that the marker goes away.
    setDropRow(-1);
}

void BankListBox::dropBankFiles(const juce::StringArray& files, int bank)
{
    for (const auto& path : files)
    {
        const juce::File file(path);

        // The position advances only after an import that worked: a good, a bad and a good file
        // dropped at 2 become banks 2 and 3.
        if (userManager->importBank(bank, readExchangeFile(file), {}, true))
            ++bank;
        else
            UiServices::getInstance().showMessage(
                "Invalid bank",
                file.getFileName() + " does not contain a valid bank for this product",
                browser.dialogParent);
    }
}

void BankListBox::dropPresetFiles(const juce::StringArray& files, int bank)
{
    const auto presetsPerBank = userManager->getPresetsPerBank();
    const auto insert = presetsPerBank < 1;
    // A fixed bank size caps the files tried: with 100 slots and 120 files the first 100 are read,
    // and a later file does not stand in for a skipped one.
    const auto count =
        presetsPerBank > 0 && presetsPerBank < files.size() ? presetsPerBank : files.size();
    // Every file is read and checked before the bank is made, so that files of which none
    // holds a preset leave the database as it was.
    std::vector<PresetManager::PresetData> presets;

    for (int i = 0; i < count; ++i)
    {
        const juce::File file(files[i]);

        if (auto data = userManager->parsePresetXml(readExchangeFile(file),
                                                    file.getFileNameWithoutExtension()))
        {
            presets.push_back(std::move(*data));
            continue;
        }

        // Abort ends the reading only; the presets gathered so far still go into the new bank.
        if (!UiServices::getInstance().confirm(
                "Invalid preset",
                file.getFullPathName().quoted() +
                    "\ndoes not contain a valid preset for this product and will be skipped",
                "Continue with next file", "Abort", browser.dialogParent))
            break;
    }

    if (presets.empty())
        return;

    if (!userManager->insertBank(bank, "New bank", {}, true))
    {
        browser.reportFailedEdit();
        return;
    }

    // Slots count the gathered presets, not the files, so skipped files leave no gaps.
    for (int slot = 0; slot < (int)presets.size(); ++slot)
    {
        if (!userManager->storePresetData(insert, bank, slot, presets[(size_t)slot], true))
        {
            browser.reportFailedEdit();
            return;
        }
    }
}

void BankListBox::itemDropped(const SourceDetails& details)
{
    updateDropRow(details.localPosition);
    // The description is the row number given out by the browser's getDragSourceDescription().
    const int sourceRow = details.description;
    const auto from = juce::isPositiveAndBelow(sourceRow, browser.bankRows.size())
                          ? browser.bankRows[sourceRow]
                          : -1;
    const auto target = getDropBank();

    if (from >= 0)
    {
        // Taking the bank out moves those behind it down by one: bank 1 dropped in front of bank 4
        // goes to index 3, bank 4 dropped in front of bank 1 goes to 1. A drop on either edge of
        // its own row gives to == from and moves nothing.
        const auto to = from < target ? target - 1 : target;

        if (to >= 0 && to != from && browser.checkEditable() &&
            !userManager->moveBank(from, to, true))
            browser.reportFailedEdit();
    }

    setDropRow(-1);
}

int BankListBox::findDropRow(juce::Point<int> position)
{
    return insertionRowAt(position, false);
}

int BankListBox::getDropBank() const
{
    const auto row = getDropRow();

    if (row < 0)
        return -1;

    // After the last row means behind the last bank, even if that one has no row.
    return row < browser.bankRows.size() ? browser.bankRows[row] : userManager->getNumBanks();
}
} // namespace kp
