#pragma once

#include "framework/presets/PresetManager.h"
#include "framework/ui/container/ComponentContainer.h"
#include "framework/ui/widgets/ListBoxModelProxy.h"

#include <functional>
#include <memory>

namespace kp
{
class BankListBox;
class PluginCore;
class PresetDirtyIndicator;
class PresetListBox;
class PresetListBoxModel;

/** The banks-and-presets browser: the banks of the user preset database in one list, the
    presets of the selected bank in a second, the name of the last loaded preset, a dirty dot
    and buttons under each list. Buttons, keys, clicks, menus and drops edit the user database
    with notification; the browser follows every change as the database's listener.

    It remembers the selected bank and the selected preset of every bank in the core's editor
    properties ("lastSelectedBank", "presetsSelectedInBanks"), so that a browser built later
    starts where this one stopped.

    Boxes, prompts, choosers, menus and the clipboard go through UiServices. A user database
    that is closed, read-only or the factory database itself is never written: its editing
    buttons and menu items are disabled and other edits (keys, drops) are refused with a
    message. A database edit that fails leaves the lists as they were and says so.

    Products derive from it to change the layout and the row painters. Message thread only. */
class PluginPresetManagerComponent : public ComponentContainer,
                                     public PresetManager::Listener,
                                     public juce::Button::Listener,
                                     public ListBoxModelProxy::Delegate
{
public:
    /** Constructor flags: these buttons are icon buttons (the owner sets their images). */
    static constexpr int clearButtonIsIcon = 1;
    static constexpr int bankAddButtonIsIcon = 2;
    static constexpr int bankRemoveButtonIsIcon = 4;

    /** Colours set on the browser; the id of a selected row's colour is the plain id plus
        selectedColourOffset. */
    enum ColourIds
    {
        rowBackgroundColourId = 0x20002310,
        rowNameTextColourId = 0x20002320,
        rowNumberTextColourId = 0x20002328,
        flagClearColourId = 0x20002389,
        flagSetColourId = 0x2000238a,
        dropMarkerColourId = 0x20002400
    };
    static constexpr int selectedColourOffset = 0x20;

    /** Alert shown when an edit is asked of a database that must not be written. */
    static constexpr const char* readOnlyTitle = "Read-only presets";
    static constexpr const char* readOnlyMessage =
        "These presets are read-only: they cannot be changed.";
    /** Alert shown when the database refused an edit. */
    static constexpr const char* failedEditTitle = "Preset database error";
    static constexpr const char* failedEditMessage =
        "The preset database could not be changed. Nothing was modified.";

    /** Builds the children, follows the user database and restores the selection. */
    PluginPresetManagerComponent(const juce::String& componentName, PluginCore& core, int flags);
    /** Saves the selection, then stops following the database. */
    ~PluginPresetManagerComponent() override;

    std::function<void(int bank, int slot)> onPresetLoaded;
    std::function<void(int bank, int slot)> onPresetSaved;
    /** The database shown and edited (the global user database); not owned. */
    PresetManager* userManager = nullptr;
    /** Source of the factory banks (the global factory database); not owned, never written. */
    PresetManager* factoryManager = nullptr;
    PluginCore* core = nullptr;
    /** Associated component of every box; null = none. */
    juce::Component* dialogParent = nullptr;
    /** Look-and-feel of the pop-up menus; null = the browser's own. */
    juce::LookAndFeel* popupMenuLookAndFeel = nullptr;
    juce::Label* loadedPresetLabel = nullptr;
    PresetDirtyIndicator* dirtyIndicator = nullptr;
    BankListBox* bankList = nullptr;
    ListBoxModelProxy* bankListModel = nullptr;
    juce::Button* bankAddButton = nullptr;
    juce::Button* bankRemoveButton = nullptr;
    PresetListBox* presetList = nullptr;
    PresetListBoxModel* presetListModel = nullptr;
    juce::Button* presetLoadButton = nullptr;
    juce::Button* presetSaveButton = nullptr;
    /** Null when the user database has a fixed number of slots per bank. */
    juce::Button* presetAddButton = nullptr;
    juce::Button* presetClearButton = nullptr;
    bool showsPresetFlags = true;
    /** Standard item height of the pop-up menus; -1 = the look-and-feel's. */
    int popupMenuItemHeight = -1;
    /** Per bank index: the selected slot, -1 = none. */
    juce::Array<int> selectedSlotPerBank;
    /** Visible bank row -> bank index. */
    juce::Array<int> bankRows;
    /** Visible preset row -> slot index of the current bank. */
    juce::Array<int> presetRows;
    /** Whether loading an empty slot loads a fresh setup's state (else it does nothing). */
    bool loadsEmptySlots = false;

    //==============================================================================
    /** Lays the children out when the browser has a size. */
    void resized() override;
    virtual bool isBankShown(int bank);
    virtual bool isBankAllowed(int bank);
    virtual bool isPresetShown(int bank, int slot);
    virtual bool isPresetAllowed(int bank, int slot);
    virtual void layoutChildren();
    virtual void paintBankRow(juce::Graphics&, int bank, int width, int height, bool selected,
                              bool allowed, int row);
    virtual void paintPresetRow(juce::Graphics&, int bank, int slot, int width, int height,
                                bool selected, bool allowed);
    /** Whether a point of a preset row (width x height) lies on its flag marker. */
    virtual bool isOverFlagMarker(juce::Point<int> positionInRow, int width, int height);
    virtual void bankNotAllowed(int bank);
    virtual void presetNotAllowed(int bank, int slot);

    void presetDatabaseOpened(PresetManager&) override;
    void presetDatabaseClosed(PresetManager&) override;
    void bankInserted(PresetManager&, int bank) override;
    void bankDeleted(PresetManager&, int bank) override;
    void bankEmptied(PresetManager&, int bank) override;
    void bankChanged(PresetManager&, int bank) override;
    void bankMoved(PresetManager&, int fromBank, int toBank) override;
    void presetInserted(PresetManager&, int bank, int slot) override;
    void presetDeleted(PresetManager&, int bank, int slot) override;
    void presetChanged(PresetManager&, int bank, int slot) override;
    void presetMoved(PresetManager&, int bank, int fromSlot, int toSlot) override;

    void buttonClicked(juce::Button*) override;

    int getNumRows(juce::ListBoxModel*) override;
    void paintListBoxItem(juce::ListBoxModel*, int row, juce::Graphics&, int width, int height,
                          bool rowIsSelected) override;
    void selectedRowsChanged(juce::ListBoxModel*, int lastRowSelected) override;
    void backgroundClicked(juce::ListBoxModel*, const juce::MouseEvent&) override;
    void listBoxItemClicked(juce::ListBoxModel*, int row, const juce::MouseEvent&) override;
    void listBoxItemClickedAgain(juce::ListBoxModel*, int row) override;
    void listBoxItemDoubleClicked(juce::ListBoxModel*, int row, const juce::MouseEvent&) override;
    void deleteKeyPressed(juce::ListBoxModel*, int lastRowSelected) override;
    void returnKeyPressed(juce::ListBoxModel*, int lastRowSelected) override;
    juce::var getDragSourceDescription(juce::ListBoxModel*,
                                       const juce::SparseSet<int>& rows) override;

    //==============================================================================
    void updateBankList();
    void updatePresetList();
    /** Selects the bank and the slot of a preset id (decimal text); unknown ids do nothing. */
    void selectPreset(const juce::String& presetId);
    void setShowsPresetFlags(bool);
    void saveSelectionState();
    void restoreSelectionState();

    /** The bank the preset list shows, -1 = none. */
    int getCurrentBank() const;
    /** The slot of the preset list's first selected row, -1 = none. */
    int getSelectedSlot() const;
    /** Whether edits of the user database are possible: it is open, writable and not the
        factory database. */
    bool isUserDatabaseEditable() const;
    /** False, after telling the user, when the user database must not be edited. */
    bool checkEditable();
    /** Tells the user that the database refused an edit; returns false. */
    bool reportFailedEdit();

    //==============================================================================
    // Actions; bank, slot and insert positions are indices, an insert position of -1 appends.
    /** The name prompt; true on "OK" with the trimmed text in name. */
    bool promptForName(juce::String& name, bool isNew, bool isPreset);
    void createBank(int insertPosition);
    void createBankFromFactory(int insertPosition, int factoryBank);
    void renameBank(int bank);
    void deleteBank(int bank, bool confirm);
    void copyBank(bool cut, int bank);
    void pasteBank(int insertPosition);
    void importBankFromFile(int insertPosition);
    void exportBankToFile(int bank, bool inlineXml);
    void restoreBankFromFactory(int bank, int factoryBank);
    void loadPreset(int bank, int slot);
    void savePreset(int bank, int slot);
    void insertPreset(int bank, int slot);
    void renamePreset(int bank, int slot);
    void clearOrDeletePreset(int bank, int slot, bool confirm);
    void clearPreset(int bank, int slot, bool confirm);
    void deletePreset(int bank, int slot, bool confirm);
    void copyPreset(bool cut, int bank, int slot);
    void pastePreset(int bank, int slot);
    void importPresetFromFile(int bank, int slot);
    void exportPresetToFile(int bank, int slot, bool inlineXml);
    /** Flips flag bit 0 of a filled slot. */
    void togglePresetFlag(int bank, int slot);

    /** Item ids of the bank row menu. */
    enum BankMenuItemId
    {
        bankRenameItem = 1,
        bankCreateItem,
        bankDeleteItem,
        bankCopyItem,
        bankCutItem,
        bankPasteItem,
        bankImportItem,
        bankExportItem,
        bankCreateFromFactoryItem = 0x10000, // + factory bank
        bankRestoreFromFactoryItem = 0x20000 // + factory bank
    };

    /** The menus of the lists' backgrounds, a bank row and a preset row, and what their item
        ids do. */
    juce::PopupMenu createBankBackgroundMenu();
    void performBankBackgroundMenuItem(int itemId);
    juce::PopupMenu createPresetBackgroundMenu();
    void performPresetBackgroundMenuItem(int bank, int itemId);
    juce::PopupMenu createBankRowMenu(bool inlineXml);
    void performBankRowMenuItem(int bank, int itemId, bool inlineXml);
    juce::PopupMenu createPresetRowMenu(int bank, int slot, bool inlineXml);
    void performPresetRowMenuItem(int bank, int slot, int itemId, bool inlineXml);

private:
    bool isBankModel(const juce::ListBoxModel* model) const;
    bool isFixedSlots() const;
    void selectBankRowOf(int bank);
    void selectPresetRowOf(int slot);
    /** Sets a bank's selected slot, growing the array for a bank past its end. */
    void setSelectedSlot(int bank, int slot);
    int clampedSlot(int bank, int slot) const;
    /** Where the current bank is after another bank was inserted, deleted or moved: the
        browser stays on the same bank when others change under it. */
    void followCurrentBank(int bank);
    static int indexAfterInsertion(int index, int inserted);
    static int indexAfterRemoval(int index, int removed);
    static int indexAfterMove(int index, int from, int to);
    void refreshEditability();
    juce::PopupMenu::Options menuOptions() const;
    juce::PopupMenu prepareMenu() const;
    /** The factory banks as menu items (ids base + bank), or an empty menu when the factory
        database has none. */
    juce::PopupMenu createFactoryBankMenu(int baseId, bool withEmptyBank, int emptyBankId);
    bool factoryHasBanks() const;
    std::unique_ptr<juce::XmlElement> createFactoryBankXml(int factoryBank) const;
    /** Where a file dialog starts, and the folder it remembers after a choice. */
    juce::File getDialogFolder() const;
    void rememberDialogFolder(const juce::File& chosen);
    juce::File chooseFileToOpen(const juce::String& pattern);
    void exportToFile(const juce::String& name, const juce::String& extension,
                      std::unique_ptr<juce::XmlElement> xml);
    void alert(const juce::String& title, const juce::String& message);
    bool ask(const juce::String& title, const juce::String& message);
    juce::String proposedPresetName(int slot) const;

    std::unique_ptr<ListBoxModelProxy> ownedBankModel;
    std::unique_ptr<PresetListBoxModel> ownedPresetModel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginPresetManagerComponent)
};
} // namespace kp
