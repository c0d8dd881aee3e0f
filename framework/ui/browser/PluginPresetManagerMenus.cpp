// The browser's pop-up menus: the backgrounds of the two lists, a bank row and a preset row.
// Items that would edit a database that must not be written are disabled.

#include "framework/ui/browser/PluginPresetManagerComponent.h"
#include "framework/ui/platform/UiServices.h"

namespace kp
{
namespace
{
// Item ids of the background menus and the preset row menu.
constexpr int pasteItem = 1;
// The background menus share these ids: both offer paste and import, and only the bank list's menu
// uses the two create ids.
constexpr int importItem = 2;
constexpr int createItem = 3;
// Factory bank n gets the id 4 + n, so bank 2 is item 6. The range has no upper end, so this must
// stay the highest id of the background menus.
constexpr int createFromFactoryItem = 4; // + factory bank

// These ids overlap the background ones (1 is also pasteItem), which works because each menu's
// result goes to its own perform method. They start at 1 because JUCE returns 0 for a dismissed
// menu.
constexpr int presetRenameItem = 1;
constexpr int presetCopyItem = 2;
constexpr int presetCutItem = 3;
constexpr int presetPasteItem = 4;
constexpr int presetLoadItem = 5;
constexpr int presetSaveItem = 6;
constexpr int presetInsertItem = 7;
constexpr int presetDeleteItem = 8;
constexpr int presetImportItem = 9;
constexpr int presetExportItem = 10;

juce::String exportItemText(bool inlineXml)
{
    return inlineXml ? "Export to file (inline XML)" : "Export to file";
}

// Any text enables the paste items; whether it describes a bank or a preset is not checked here.
bool clipboardHasText()
{
    return UiServices::getInstance().getClipboardText().isNotEmpty();
}
} // namespace

juce::PopupMenu::Options PluginPresetManagerComponent::menuOptions() const
{
    juce::PopupMenu::Options options;
    // Zero or a negative height leaves the item height to the look and feel.
    return popupMenuItemHeight > 0 ? options.withStandardItemHeight(popupMenuItemHeight) : options;
}

juce::PopupMenu PluginPresetManagerComponent::prepareMenu() const
{
    juce::PopupMenu menu;
    // Submenus are also built through this method, so they get the same look as the menu that
    // holds them. Without a dedicated menu look, the browser's own is used.
    menu.setLookAndFeel(popupMenuLookAndFeel != nullptr ? popupMenuLookAndFeel : &getLookAndFeel());
    return menu;
}

bool PluginPresetManagerComponent::factoryHasBanks() const
{
    // The order matters: the manager is asked for its banks only once it exists and is open.
    return factoryManager != nullptr && factoryManager->isOpen() &&
           factoryManager->getNumBanks() > 0;
}

// Lists the factory banks under the ids baseId + bank, and the matching perform method subtracts
// the same base to get the bank back. Call it only after factoryHasBanks() returned true, since
// factoryManager is used here without a null check. emptyBankId matters only with withEmptyBank.
juce::PopupMenu PluginPresetManagerComponent::createFactoryBankMenu(int baseId, bool withEmptyBank,
                                                                    int emptyBankId)
{
    auto menu = prepareMenu();

    if (withEmptyBank)
    {
        menu.addItem(emptyBankId, "Empty bank");
        menu.addSeparator();
    }

    // A factory bank that is not allowed stays in the list, but disabled.
    for (int bank = 0; bank < factoryManager->getNumBanks(); ++bank)
        menu.addItem(baseId + bank,
                     (withEmptyBank ? "From factory bank: " : "") +
                         factoryManager->getBankName(bank),
                     factoryManager->isBankAllowed(bank));

    return menu;
}

//==============================================================================
juce::PopupMenu PluginPresetManagerComponent::createBankBackgroundMenu()
{
    const auto editable = isUserDatabaseEditable();
    auto menu = prepareMenu();

    // With factory banks the create entry becomes a submenu, where "Empty bank" carries the same
    // id as the plain entry, so the perform method need not know which form was shown.
    if (factoryHasBanks())
        menu.addSubMenu("Create new...",
                        createFactoryBankMenu(createFromFactoryItem, true, createItem), editable);
    else
        menu.addItem(createItem, "Create new", editable);

    menu.addItem(importItem, "Import from file", editable);
    menu.addSeparator();
    menu.addItem(pasteItem, "Paste", editable && clipboardHasText());
    return menu;
}

// Passes -1 in place of a bank, as no row was clicked. The id 0 of a dismissed menu matches no
// branch. The factory range is tested last and the base subtracted: item 6 creates from factory
// bank 2.
void PluginPresetManagerComponent::performBankBackgroundMenuItem(int itemId)
{
    if (itemId == pasteItem)
        pasteBank(-1);
    else if (itemId == importItem)
        importBankFromFile(-1);
    else if (itemId == createItem)
        createBank(-1);
    else if (itemId >= createFromFactoryItem)
        createBankFromFactory(-1, itemId - createFromFactoryItem);
}

juce::PopupMenu PluginPresetManagerComponent::createPresetBackgroundMenu()
{
    const auto editable = isUserDatabaseEditable();
    auto menu = prepareMenu();
    menu.addItem(importItem, "Import from file", editable);
    menu.addSeparator();
    menu.addItem(pasteItem, "Paste", editable && clipboardHasText());
    return menu;
}

// The bank comes from the caller, while the slot is -1 because the click hit no row.
void PluginPresetManagerComponent::performPresetBackgroundMenuItem(int bank, int itemId)
{
    if (itemId == importItem)
        importPresetFromFile(bank, -1);
    else if (itemId == pasteItem)
        pastePreset(bank, -1);
}

//==============================================================================
juce::PopupMenu PluginPresetManagerComponent::createBankRowMenu(bool inlineXml)
{
    const auto editable = isUserDatabaseEditable();
    // Asked once, so that the create and restore entries of one menu agree.
    const auto hasFactoryBanks = factoryHasBanks();
    auto menu = prepareMenu();

    menu.addItem(bankRenameItem, "Rename", editable);
    menu.addSeparator();

    if (hasFactoryBanks)
        menu.addSubMenu("Create new...",
                        createFactoryBankMenu(bankCreateFromFactoryItem, true, bankCreateItem),
                        editable);
    else
        menu.addItem(bankCreateItem, "Create new", editable);

    menu.addItem(bankDeleteItem, "Delete", editable);

    // Restoring needs a factory bank as its source, so there is no "Empty bank" entry and the id 0
    // passed for it goes unused. Without factory banks the whole entry is left out.
    if (hasFactoryBanks)
        menu.addSubMenu("Restore from factory bank...",
                        createFactoryBankMenu(bankRestoreFromFactoryItem, false, 0), editable);

    menu.addSeparator();
    // Copy and export only read the bank, so they stay enabled when the database cannot be edited.
    menu.addItem(bankCopyItem, "Copy");
    menu.addItem(bankCutItem, "Cut", editable);
    menu.addItem(bankPasteItem, "Paste", editable && clipboardHasText());
    menu.addSeparator();
    menu.addItem(bankImportItem, "Import from file", editable);
    menu.addItem(bankExportItem, exportItemText(inlineXml));
    return menu;
}

void PluginPresetManagerComponent::performBankRowMenuItem(int bank, int itemId, bool inlineXml)
{
    // Runs the action only when the bank is allowed, and otherwise calls bankNotAllowed(). It
    // wraps the actions that use the clicked bank's content or name: rename, copy, cut, export and
    // restore.
    const auto guarded = [this, bank](auto&& action)
    {
        if (isBankAllowed(bank))
            action();
        else
            bankNotAllowed(bank);
    };

    switch (itemId)
    {
        // The menu was dismissed without a choice.
        case 0:
            return;
        case bankRenameItem:
            return guarded([&] { renameBank(bank); });
        case bankCreateItem:
            return createBank(bank);
        case bankDeleteItem:
            return deleteBank(bank, true);
        case bankCopyItem:
            return guarded([&] { copyBank(false, bank); });
        case bankCutItem:
            return guarded([&] { copyBank(true, bank); });
        case bankPasteItem:
            return pasteBank(bank);
        case bankImportItem:
            return importBankFromFile(bank);
        case bankExportItem:
            return guarded([&] { exportBankToFile(bank, inlineXml); });
        // The factory entries are ranges of ids, which case labels cannot express, so they are
        // sorted out below.
        default:
            break;
    }

    // The higher range is tested first, because a restore id would also pass the create test. This
    // relies on the restore ids starting above the last create id, that is, above
    // bankCreateFromFactoryItem plus the highest factory bank index.
    if (itemId >= bankRestoreFromFactoryItem)
        guarded([&] { restoreBankFromFactory(bank, itemId - bankRestoreFromFactoryItem); });
    else if (itemId >= bankCreateFromFactoryItem)
        createBankFromFactory(bank, itemId - bankCreateFromFactoryItem);
}

// An item is enabled by up to three conditions: the database can be edited, the slot holds a
// preset, and the clipboard has text. The user database must be present, as userManager is asked
// about the slot directly.
juce::PopupMenu PluginPresetManagerComponent::createPresetRowMenu(int bank, int slot,
                                                                  bool inlineXml)
{
    const auto editable = isUserDatabaseEditable();
    const auto filled = !userManager->isPresetEmpty(bank, slot);
    // Without fixed slots a bank can grow and shrink, which decides between inserting and deleting
    // slots or only clearing them.
    const auto anySize = !isFixedSlots();
    auto menu = prepareMenu();

    menu.addItem(presetRenameItem, "Rename", editable && filled);
    menu.addSeparator();
    menu.addItem(presetLoadItem, "Load", filled);
    // Saving needs no filled slot, as an empty one can receive the preset; loading needs a filled
    // slot but no editable database.
    menu.addItem(presetSaveItem, "Save", editable);

    if (anySize)
        menu.addItem(presetInsertItem, "Insert", editable);

    // A bank of any size can lose an empty slot too, so "Delete" needs no preset in it. With fixed
    // slots the entry only empties the slot, so it is disabled when there is nothing to clear.
    menu.addItem(presetDeleteItem, anySize ? "Delete" : "Clear", editable && (anySize || filled));
    menu.addSeparator();
    menu.addItem(presetCopyItem, "Copy", filled);
    menu.addItem(presetCutItem, "Cut", editable && filled);
    menu.addItem(presetPasteItem, "Paste", editable && clipboardHasText());
    menu.addSeparator();
    menu.addItem(presetImportItem, "Import from file", editable);
    menu.addItem(presetExportItem, exportItemText(inlineXml), filled);
    return menu;
}

void PluginPresetManagerComponent::performPresetRowMenuItem(int bank, int slot, int itemId,
                                                            bool inlineXml)
{
    // A dismissed menu gives 0, which reaches the default case and does nothing.
    switch (itemId)
    {
        case presetRenameItem:
            return renamePreset(bank, slot);
        case presetLoadItem:
            return loadPreset(bank, slot);
        case presetSaveItem:
            return savePreset(bank, slot);
        case presetInsertItem:
            return insertPreset(bank, slot);
        case presetDeleteItem:
            return clearOrDeletePreset(bank, slot, true);
        case presetCopyItem:
            // The first argument tells a copy (false) from a cut (true).
            return copyPreset(false, bank, slot);
        case presetCutItem:
            return copyPreset(true, bank, slot);
        case presetPasteItem:
            return pastePreset(bank, slot);
        case presetImportItem:
            return importPresetFromFile(bank, slot);
        case presetExportItem:
            return exportPresetToFile(bank, slot, inlineXml);
        default:
            break;
    }
}
} // namespace kp
