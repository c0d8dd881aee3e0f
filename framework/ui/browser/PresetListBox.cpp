/*
 * Turns drags over the preset list into imports or moves within the browser's current bank. While
 * something is dragged, findDropRow() picks the row and paintOverChildren() marks it. On a drop,
 * the row is translated into a slot through browser.presetRows, the edit goes to userManager, and
 * setDropRow(-1) removes the marker. Whether the bank has fixed slots decides if a file replaces a
 * slot or is inserted, but a dragged row is always inserted between others.
 */
#include "framework/ui/browser/PresetListBox.h"

#include "framework/presets/PresetManager.h"
#include "framework/ui/browser/PluginPresetManagerComponent.h"
#include "framework/ui/platform/UiServices.h"

namespace kp
{
PresetListBox::PresetListBox(const juce::String& componentName, juce::ListBoxModel* model,
                             PluginPresetManagerComponent& owner)
    : DropTargetListBox(componentName, model, owner),
      fixedSlots(owner.userManager != nullptr && owner.userManager->getPresetsPerBank() > 0)
{
}

void PresetListBox::paintOverChildren(juce::Graphics& g)
{
    const auto row = getDropRow();

    if (row < 0)
        return;

    // A line between rows announces an insertion, a frame around a row announces that its slot
    // will be replaced.
    if (isDraggingRow() || !fixedSlots)
    {
        paintInsertionLine(g);
        return;
    }

    g.setColour(getDropMarkerColour());
    g.drawRect(getRowPosition(row, true), 1);
}

bool PresetListBox::isInterestedInFileDrag(const juce::StringArray& files)
{
    if (files.isEmpty() || (fixedSlots && files.size() != 1) || !browser.isUserDatabaseEditable())
        return false;

    // One file with another extension refuses the whole drag; letter case does not matter.
    for (const auto& file : files)
        if (!file.endsWithIgnoreCase(".cvp"))
            return false;

    return true;
}

void PresetListBox::filesDropped(const juce::StringArray& files, int x, int y)
{
    updateDropRow({x, y});
    const auto bank = browser.getCurrentBank();
    const auto row = getDropRow();

    if (bank >= 0 && row >= 0 && !files.isEmpty())
    {
        // A row past the last one shown means appending, so the slot is the bank's preset count.
        auto slot = row >= browser.presetRows.size() ? userManager->getNumPresets(bank)
                                                     : browser.presetRows[row];

        if (slot >= 0 && browser.isPresetAllowed(bank, slot) && browser.checkEditable())
        {
            if (!fixedSlots)
            {
                for (const auto& path : files)
                    if (importIntoSlot(path, true, bank, slot))
                        ++slot;
            }
            else if (files.size() == 1)
            {
                // An empty slot is filled without asking, since the confirmation is evaluated only
                // for a filled one.
                if (userManager->isPresetEmpty(bank, slot) ||
                    UiServices::getInstance().confirm("Overwrite preset",
                                                      "The preset will be overwritten. Continue?",
                                                      "Yes", "No", &browser))
                    importIntoSlot(files[0], false, bank, slot);
            }
        }
    }

    setDropRow(-1);
}

bool PresetListBox::importIntoSlot(const juce::File& file, bool insert, int bank, int slot)
{
    if (userManager->importPreset(insert, bank, slot, readExchangeFile(file),
                                  file.getFileNameWithoutExtension(), true))
        return true;

    UiServices::getInstance().showMessage(
        "Invalid preset", file.getFileName() + " does not contain a valid preset for this product",
        browser.dialogParent);
    return false;
}

void PresetListBox::itemDropped(const SourceDetails& details)
{
    const int sourceRow = details.description;
    const auto& rows = browser.presetRows;
    // A description that is no valid row gives -1, and nothing is moved.
    const auto from = juce::isPositiveAndBelow(sourceRow, rows.size()) ? rows[sourceRow] : -1;
    const auto bank = browser.getCurrentBank();
    // The drag may already count as finished here: the row is found as during a row drag.
    setDropRow(insertionRowAt(details.localPosition, true));

    // The default target, used for a drop below the last row, is the slot after the last one
    // shown.
    auto to = rows.isEmpty() ? userManager->getNumPresets(bank) : rows.getLast() + 1;
    const auto row = getDropRow();

    if (row >= 0 && bank >= 0)
    {
        if (row < rows.size())
            to = rows[row];

        if (from >= 0 && to >= 0)
        {
            // The target counts slots with the dragged preset still in place. Moving down, its
            // removal shifts the target by one: slot 2 dropped before slot 5 ends at 4. Moving up,
            // from 5 to before 2, the target stays 2. Slot 2 dropped before 3 gives 2 again, so
            // nothing is moved.
            to = from < to ? to - 1 : to;

            if (to != from && browser.checkEditable() &&
                !userManager->movePreset(bank, from, to, true))
                browser.reportFailedEdit();
        }
    }

    setDropRow(-1);
}

int PresetListBox::findDropRow(juce::Point<int> position)
{
    if (fixedSlots && !isDraggingRow())
    {
        const auto row = getRowContainingPosition(position.x, position.y);
        return juce::isPositiveAndBelow(row, browser.presetRows.size()) ? row : -1;
    }

    return insertionRowAt(position, true);
}

// Only drags started inside the JUCE container count, not files dragged in from outside, which is
// how the two kinds are told apart.
bool PresetListBox::isDraggingRow() const
{
    const auto* container = juce::DragAndDropContainer::findParentDragContainerFor(&browser);
    return container != nullptr && container->isDragAndDropActive();
}
} // namespace kp
