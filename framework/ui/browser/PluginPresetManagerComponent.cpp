/*
 * Shows the user preset database as a list of banks and a list of the current bank's presets, and
 * turns clicks, keys, menus, drags and buttons into actions on them. Both lists report through
 * proxy models to this object, which tells them apart with isBankModel(). bankRows and presetRows
 * map rows to indices, presetListModel->bank is the current bank, and selectedSlotPerBank
 * remembers a slot for each bank. After an edit the manager's notifications shift these indices
 * first and rebuild the rows afterwards. The selection is kept in the core's editor properties
 * while the browser or the database is closed.
 */
#include "framework/ui/browser/PluginPresetManagerComponent.h"

#include "framework/core/processor/PluginCore.h"
#include "framework/core/resources/PluginResources.h"
#include "framework/core/setup/PluginSetup.h"
#include "framework/ui/browser/BankListBox.h"
#include "framework/ui/browser/PresetListBox.h"
#include "framework/ui/browser/PresetListBoxModel.h"
#include "framework/ui/platform/UiServices.h"
#include "framework/ui/widgets/MouseClicks.h"
#include "framework/ui/widgets/PresetDirtyIndicator.h"

namespace kp
{
namespace
{
// Keys of the selection in the core's editor properties, which outlive this component.
const juce::Identifier lastSelectedBankProperty{"lastSelectedBank"};
const juce::Identifier presetsSelectedInBanksProperty{"presetsSelectedInBanks"};

constexpr int labelHeight = 20;
constexpr int dirtyIndicatorSize = 10;
constexpr int buttonHeight = 20;
constexpr int presetListGap = 3;
constexpr int numberBoxWidth = 30;
constexpr int nameBoxLeft = 35;
constexpr int flagBoxWidth = 20;
constexpr int flagInset = 10;
constexpr float flagInnerRadius = 3.0f;
constexpr float flagOuterRadius = 6.0f;
// Two pixels more than the star's outer radius, so that a near miss still counts as a click on the
// flag.
constexpr int flagHitRadius = 8;

// The caller gets the sole pointer to the new button and must pass it on; the constructor does so
// with addComponent().
juce::Button* makeButton(const juce::String& name, const juce::String& text,
                         const juce::String& tooltip, bool isIcon)
{
    juce::Button* button = nullptr;

    if (isIcon)
        button = new juce::DrawableButton(name, juce::DrawableButton::ImageOnButtonBackground);
    else
        button = new juce::TextButton(name);

    button->setButtonText(text);
    button->setTooltip(tooltip);
    return button;
}

PluginResources* resourcesOrNull()
{
    return PluginResources::getInstance();
}
} // namespace

// The order of the steps matters: models, lists and buttons are made before the manager can notify
// this object and before updateBankList() runs, which uses them without testing the lists for
// null.
PluginPresetManagerComponent::PluginPresetManagerComponent(const juce::String& componentName,
                                                           PluginCore& pluginCore, int flags)
    : ComponentContainer(componentName, true, true), core(&pluginCore)
{
    if (auto* resources = resourcesOrNull())
    {
        // The managers are borrowed: this component registers with the user manager but deletes
        // neither.
        userManager = resources->getUserPresetManager();
        factoryManager = resources->getFactoryPresetManager();
    }

    // Defaults that a list can override, since the rows look their colours up from the list
    // towards its parents. An id plus selectedColourOffset is the colour of the same element in a
    // selected row.
    setColour(rowBackgroundColourId, juce::Colour(0x00000000));
    setColour(rowBackgroundColourId + selectedColourOffset, juce::Colour(0xff0000ff));
    setColour(rowNameTextColourId, juce::Colour(0xff000000));
    setColour(rowNameTextColourId + selectedColourOffset, juce::Colour(0xffffffff));
    setColour(rowNumberTextColourId, juce::Colour(0xff000000));
    setColour(rowNumberTextColourId + selectedColourOffset, juce::Colour(0xffffffff));
    setColour(flagClearColourId, juce::Colour(0x66808080));
    setColour(flagSetColourId, juce::Colour(0xffffa500));
    setColour(dropMarkerColourId, juce::Colour(0xffffff00));
    setColour(PresetDirtyIndicator::dotColourId, juce::Colour(0xff000000));

    // The unique pointers own the models, the raw pointers are what the rest of the code uses. The
    // delegate link brings the callbacks of both lists back to this object.
    ownedBankModel = std::make_unique<ListBoxModelProxy>();
    ownedPresetModel = std::make_unique<PresetListBoxModel>();
    bankListModel = ownedBankModel.get();
    presetListModel = ownedPresetModel.get();
    bankListModel->delegate = this;
    presetListModel->delegate = this;

    loadedPresetLabel = new juce::Label("loadedPresetLabel", "Last Loaded Preset");
    loadedPresetLabel->setTooltip("This is the name of the latest loaded preset");
    loadedPresetLabel->setInterceptsMouseClicks(true, false);
    loadedPresetLabel->setJustificationType(juce::Justification::centred);
    addComponent(loadedPresetLabel, true);

    dirtyIndicator = new PresetDirtyIndicator("presetDirtyIndicator");
    dirtyIndicator->setTooltip(
        "Indicates whether the current preset has been changed since its latest save");
    dirtyIndicator->setInterceptsMouseClicks(true, false);
    addComponent(dirtyIndicator, core->isDirty());

    bankList = new BankListBox("bankListBox", bankListModel, *this);
    addComponent(bankList, true);
    bankAddButton = makeButton("bankAddButton", "+", "Create a new empty bank",
                               (flags & bankAddButtonIsIcon) != 0);
    bankRemoveButton = makeButton("bankRemoveButton", "-", "Delete the highlighted bank",
                                  (flags & bankRemoveButtonIsIcon) != 0);

    presetList = new PresetListBox("presetListBox", presetListModel, *this);
    presetLoadButton = makeButton("presetLoadButton", "LOAD", "Load the highlighted preset", false);
    presetSaveButton = makeButton("presetSaveButton", "SAVE",
                                  "Save the current state in the highlighted slot", false);

    // Banks of a fixed size cannot grow, so they get no add button. Code that walks or lays out
    // the buttons must therefore allow for a null presetAddButton.
    if (userManager == nullptr || userManager->getPresetsPerBank() < 1)
        presetAddButton = makeButton("presetAddButton", "ADD",
                                     "Store the current state in a new preset at the end", false);

    presetClearButton =
        makeButton("presetClearButton", "X", "Clear the content of the highlighted preset",
                   (flags & clearButtonIsIcon) != 0);

    for (auto* child : std::initializer_list<juce::Component*>{
             bankAddButton, bankRemoveButton, presetList, presetLoadButton, presetSaveButton,
             presetAddButton, presetClearButton})
        if (child != nullptr)
            addComponent(child, true);

    for (auto* button : {bankAddButton, bankRemoveButton, presetLoadButton, presetSaveButton,
                         presetAddButton, presetClearButton})
        if (button != nullptr)
            button->addListener(this);

    if (userManager != nullptr)
        userManager->addListener(this);

    bankListModel->setActive(true);
    presetListModel->setActive(true);
    // Fills bankRows first, because restoreSelectionState() selects among the rows.
    updateBankList();
    restoreSelectionState();
}

PluginPresetManagerComponent::~PluginPresetManagerComponent()
{
    // Comes first, while the list selection and the manager can still be asked.
    saveSelectionState();
    bankListModel->setActive(false);
    presetListModel->setActive(false);

    // Without this the manager would go on notifying a component that no longer exists.
    if (userManager != nullptr)
        userManager->removeListener(this);

    // The list boxes still exist here and hold raw pointers to the models, so these are cleared
    // before the models are destroyed.
    bankList->setModel(nullptr);
    presetList->setModel(nullptr);
    ownedBankModel.reset();
    ownedPresetModel.reset();
}

//==============================================================================
void PluginPresetManagerComponent::resized()
{
    // In an empty area the sizes computed from width and height would turn negative.
    if (getWidth() > 0 && getHeight() > 0)
        layoutChildren();
}

// By default every bank is shown. A bank refused here gets no entry in bankRows, and from then on
// row numbers and bank indices differ.
bool PluginPresetManagerComponent::isBankShown(int)
{
    return true;
}

// By default every bank is allowed. A refused bank keeps its row, but it is not renamed by a
// repeated click and cannot be dragged, and a double click or the return key on it calls
// bankNotAllowed().
bool PluginPresetManagerComponent::isBankAllowed(int)
{
    return true;
}

// By default every slot is shown; a refused one gets no entry in presetRows.
bool PluginPresetManagerComponent::isPresetShown(int, int)
{
    return true;
}

// By default every slot is allowed. A refused slot keeps its row, but the buttons, clicks, keys
// and drags handled below do not act on it.
bool PluginPresetManagerComponent::isPresetAllowed(int, int)
{
    return true;
}

// Splits the height in two halves. At height 400 the bank list runs from 20 to 180, its buttons
// from 180 to 200, the preset list from 203 to 380 and the lower buttons from 380 to 400.
void PluginPresetManagerComponent::layoutChildren()
{
    const auto width = getWidth();
    const auto height = getHeight();
    const auto centre = height / 2;

    loadedPresetLabel->setBounds(0, 0, width - dirtyIndicatorSize, labelHeight);
    dirtyIndicator->setBounds(width - dirtyIndicatorSize, 5, dirtyIndicatorSize,
                              dirtyIndicatorSize);
    bankList->setBounds(0, labelHeight, width, centre - 2 * buttonHeight);
    bankAddButton->setBounds(0, centre - buttonHeight, width / 2, buttonHeight);
    bankRemoveButton->setBounds(width / 2, centre - buttonHeight, width / 2, buttonHeight);
    presetList->setBounds(0, centre + presetListGap, width,
                          height - centre - presetListGap - buttonHeight);

    // The button row is cut up from the right and the load button takes what is left, rounding
    // included: at width 201 with an add button, clear gets 20, add and save 60 each and load 61.
    auto row = presetList->getBounds().withY(presetList->getBottom()).withHeight(buttonHeight);
    presetClearButton->setBounds(row.removeFromRight(juce::jmin(row.getWidth(), buttonHeight)));
    const auto share = row.getWidth() / (presetAddButton != nullptr ? 3 : 2);

    if (presetAddButton != nullptr)
        presetAddButton->setBounds(row.removeFromRight(juce::jmin(row.getWidth(), share)));

    presetSaveButton->setBounds(row.removeFromRight(juce::jmin(row.getWidth(), share)));
    presetLoadButton->setBounds(row);
}

void PluginPresetManagerComponent::paintBankRow(juce::Graphics& g, int bank, int width, int height,
                                                bool selected, bool, int)
{
    const auto offset = selected ? selectedColourOffset : 0;
    g.setColour(bankList->findColour(rowBackgroundColourId + offset, true));
    g.fillRect(0, 0, width, height);
    g.setColour(bankList->findColour(rowNumberTextColourId + offset, true));
    // Shown from 1, while the index counts from 0.
    g.drawText(juce::String(bank + 1) + ".", 0, 0, numberBoxWidth, height,
               juce::Justification::centredRight, false);
    g.setColour(bankList->findColour(rowNameTextColourId + offset, true));
    g.drawText(userManager != nullptr ? userManager->getBankName(bank) : juce::String(),
               nameBoxLeft, 0, width - nameBoxLeft, height, juce::Justification::centredLeft, true);
}

void PluginPresetManagerComponent::paintPresetRow(juce::Graphics& g, int bank, int slot, int width,
                                                  int height, bool selected, bool)
{
    // Without a manager a slot counts as empty, which keeps the name and flag lookups below from
    // using a null pointer.
    const auto empty = userManager == nullptr || userManager->isPresetEmpty(bank, slot);
    const auto offset = selected ? selectedColourOffset : 0;
    const auto alpha = empty ? 0.5f : 1.0f;
    const auto nameWidth = width - nameBoxLeft - (showsPresetFlags ? flagBoxWidth : 0);

    g.setColour(presetList->findColour(rowBackgroundColourId + offset, true));
    g.fillRect(0, 0, width, height);
    g.setColour(
        presetList->findColour(rowNumberTextColourId + offset, true).withMultipliedAlpha(alpha));
    g.drawText(juce::String(slot + 1) + ".", 0, 0, numberBoxWidth, height,
               juce::Justification::centredRight, false);
    g.setColour(
        presetList->findColour(rowNameTextColourId + offset, true).withMultipliedAlpha(alpha));
    g.drawText(empty ? juce::String("<empty>") : userManager->getPresetNameRef(bank, slot),
               nameBoxLeft, 0, nameWidth, height, juce::Justification::centredLeft, true);

    if (!showsPresetFlags || empty)
        return;

    juce::Path star;
    star.addStar({(float)(width - flagInset), (float)(height / 2)}, 5, flagInnerRadius,
                 flagOuterRadius, 0.0f);
    // The lowest bit of the flag picks one of two neighbouring colour ids, so the id of the set
    // colour must directly follow flagClearColourId.
    g.setColour(
        findColour(flagClearColourId + (userManager->getPresetFlag(bank, slot) & 1), false));
    g.fillPath(star);
}

// Uses the same centre as the star in paintPresetRow(), and the two must change together. In a row
// of 200 by 20 the centre is at (190, 10): a click at (183, 10) is 7 away and hits, one at (182,
// 10) is 8 away and misses.
bool PluginPresetManagerComponent::isOverFlagMarker(juce::Point<int> position, int width,
                                                    int height)
{
    return (int)position.getDistanceFrom({width - flagInset, height / 2}) < flagHitRadius;
}

// Does nothing by default; called for a refused bank on a double click or the return key.
void PluginPresetManagerComponent::bankNotAllowed(int) {}

// Does nothing by default; called when a popup click, flag click, double click, delete key or
// return key meets a slot that isPresetAllowed() refuses.
void PluginPresetManagerComponent::presetNotAllowed(int, int) {}

//==============================================================================
void PluginPresetManagerComponent::updateBankList()
{
    // Rebuilds the rows from the manager and selects the current bank again. Without a manager
    // there are no rows.
    bankRows.clearQuick();
    const auto numBanks = userManager != nullptr ? userManager->getNumBanks() : 0;

    for (int bank = 0; bank < numBanks; ++bank)
        if (isBankShown(bank))
            bankRows.add(bank);

    // Read before the list is cleared: deselecting reports row -1 to selectedRowsChanged(), which
    // sets the current bank to -1. Selecting the row further down sets it back.
    const auto current = getCurrentBank();
    bankList->deselectAllRows();
    bankList->updateContent();
    const auto row = bankRows.indexOf(current);

    // A bank that is gone or not shown has no row, and then no bank stays selected.
    if (row >= 0)
        bankList->selectRow(row);
    else
        bankList->deselectAllRows();

    refreshEditability();
    // Called here as well, because a list whose selection did not change reports nothing and would
    // leave the presets as they were.
    updatePresetList();
}

void PluginPresetManagerComponent::updatePresetList()
{
    // Rebuilds the rows for the current bank; without a current bank or a manager the list is
    // empty.
    presetRows.clearQuick();
    const auto bank = getCurrentBank();
    const auto numPresets =
        bank >= 0 && userManager != nullptr ? userManager->getNumPresets(bank) : 0;

    for (int slot = 0; slot < numPresets; ++slot)
        if (isPresetShown(bank, slot))
            presetRows.add(slot);

    // Cleared first, so that the list does not report a stale selection as a new one.
    presetList->deselectAllRows();
    presetList->updateContent();
    // The slot remembered for this bank, or -1 if there is none or the bank has no entry yet.
    const auto slot =
        juce::isPositiveAndBelow(bank, selectedSlotPerBank.size()) ? selectedSlotPerBank[bank] : -1;
    // A remembered slot that is not shown also gives -1 and leaves the list without a selection,
    // but it stays remembered.
    const auto row = slot >= 0 ? presetRows.indexOf(slot) : -1;

    if (row >= 0)
    {
        presetList->selectRow(row);
    }
    else
    {
        presetList->deselectAllRows();

        // Without a selection the list returns to its top. A list that has no height yet has
        // nothing to scroll.
        if (presetList->getHeight() > 0)
            presetList->scrollToEnsureRowIsOnscreen(0);
    }

    presetList->repaint();
}

// Selects the preset with this id in both lists. An empty or unknown id, or a database that is not
// open, leaves the selection alone.
void PluginPresetManagerComponent::selectPreset(const juce::String& presetId)
{
    if (presetId.isEmpty() || userManager == nullptr || !userManager->isOpen())
        return;

    int bank = -1;
    int slot = -1;

    if (!userManager->findPreset(presetId.getLargeIntValue(), bank, slot))
        return;

    const auto bankRow = bankRows.indexOf(bank);

    // The preset exists but its bank has no row, so the old selection is cleared rather than left
    // pointing at another bank.
    if (bankRow < 0)
    {
        bankList->deselectAllRows();
        return;
    }

    // The bank goes first: selecting its row makes it current and rebuilds presetRows, which the
    // next step searches.
    bankList->selectRow(bankRow);
    const auto presetRow = presetRows.indexOf(slot);

    if (presetRow >= 0)
    {
        presetList->selectRow(presetRow);
        return;
    }

    presetList->deselectAllRows();
    // Remembered although it has no row now; a later updatePresetList() selects it once it is
    // shown.
    setSelectedSlot(bank, slot);
}

void PluginPresetManagerComponent::setShowsPresetFlags(bool shouldShow)
{
    showsPresetFlags = shouldShow;
    updateBankList();
}

void PluginPresetManagerComponent::saveSelectionState()
{
    auto& properties = core->getEditorProperties();

    // A closed database has no ids to give (it tells of its closing once it is closed): the
    // ids saved before stay.
    if (userManager != nullptr && userManager->isOpen())
    {
        // Preset ids are stored rather than slots, so that a preset is found again after it has
        // moved.
        juce::Array<juce::var> ids;

        // Banks without a remembered slot, and slots for which the manager gives a negative id,
        // are left out; the array therefore has no fixed relation to bank indices.
        for (int bank = selectedSlotPerBank.size(); --bank >= 0;)
            if (const auto slot = selectedSlotPerBank[bank]; slot >= 0)
                if (const auto id = userManager->getPresetId(bank, slot); id >= 0)
                    ids.add(id);

        properties.set(presetsSelectedInBanksProperty, ids);
    }

    // A row number here, where selectedRowsChanged stores a bank index: the two agree while
    // every bank is shown.
    const auto row = bankList->getSelectedRow(0);

    // With no bank selected the property is removed, so that restoreSelectionState() turns to its
    // other choices instead of a saved row.
    if (row >= 0)
        properties.set(lastSelectedBankProperty, row);
    else
        properties.remove(lastSelectedBankProperty);
}

void PluginPresetManagerComponent::restoreSelectionState()
{
    const auto numBanks = userManager != nullptr ? userManager->getNumBanks() : 0;
    selectedSlotPerBank.clearQuick();
    // One entry for each bank, -1 meaning no slot. It is filled before a bank row is selected,
    // because that makes updatePresetList() read it.
    selectedSlotPerBank.insertMultiple(0, -1, numBanks);

    const auto& properties = core->getEditorProperties();

    if (const auto* ids = properties.getVarPointer(presetsSelectedInBanksProperty);
        ids != nullptr && ids->isArray() && userManager != nullptr)
    {
        for (int i = ids->size(); --i >= 0;)
        {
            int bank = -1;
            int slot = -1;

            // The bank comes from the database, not from the saved order, so a moved preset is
            // remembered in its present bank. Ids that are no longer found are dropped. If two ids
            // now lie in one bank, the earlier one in the array wins, as the loop runs backwards.
            if (userManager->findPreset((juce::int64)(*ids)[i], bank, slot) &&
                juce::isPositiveAndBelow(bank, selectedSlotPerBank.size()))
                selectedSlotPerBank.set(bank, slot);
        }
    }

    const auto* setup = core->getSetup();

    // The saved bank comes first, then the preset that the setup was loaded from, then the first
    // row. A saved row beyond the last bank changes nothing, and the other two choices are not
    // tried.
    if (const auto* lastBank = properties.getVarPointer(lastSelectedBankProperty))
    {
        const auto row = (int)*lastBank;

        // A negative value is what selectedRowsChanged() stores when no bank is selected.
        if (row < 0)
            bankList->deselectAllRows();
        else if (row < numBanks)
            bankList->selectRow(row);
    }
    else if (setup != nullptr && setup->getSourcePresetId().isNotEmpty())
    {
        selectPreset(setup->getSourcePresetId());
    }
    else if (!bankRows.isEmpty())
    {
        bankList->selectRow(0);
    }

    loadedPresetLabel->setText(setup != nullptr ? setup->getSourcePresetName() : juce::String(),
                               juce::dontSendNotification);
}

// The current bank is kept in the preset model rather than read from the bank list, so that
// notifications can shift it before the rows are rebuilt. -1 means none.
int PluginPresetManagerComponent::getCurrentBank() const
{
    return presetListModel->bank;
}

// Read from the list, not from selectedSlotPerBank: a remembered slot without a row gives -1 here,
// so the buttons do not act on a preset that the user cannot see.
int PluginPresetManagerComponent::getSelectedSlot() const
{
    const auto row = presetList->getSelectedRow(0);
    return juce::isPositiveAndBelow(row, presetRows.size()) ? presetRows[row] : -1;
}

// A database that serves as both user and factory database counts as read-only, even if its file
// could be written.
bool PluginPresetManagerComponent::isUserDatabaseEditable() const
{
    return userManager != nullptr && userManager != factoryManager && userManager->isWritable();
}

// The guard of the editing actions. It shows the message itself, so a caller only has to return
// when it gets false.
bool PluginPresetManagerComponent::checkEditable()
{
    if (isUserDatabaseEditable())
        return true;

    alert(readOnlyTitle, readOnlyMessage);
    return false;
}

// Tells the user of a failed edit and brings the lists back in line with the database. The result
// is always false.
bool PluginPresetManagerComponent::reportFailedEdit()
{
    alert(failedEditTitle, failedEditMessage);
    // The manager rolled back and re-read the file: the rows follow what it holds now.
    updateBankList();
    return false;
}

//==============================================================================
void PluginPresetManagerComponent::presetDatabaseOpened(PresetManager&)
{
    updateBankList();
    restoreSelectionState();
    bankList->repaint();
    presetList->repaint();
}

void PluginPresetManagerComponent::presetDatabaseClosed(PresetManager&)
{
    // The manager has closed by now, so this keeps the ids saved earlier and updates the selected
    // row alone.
    saveSelectionState();
    // Emptying the lists deselects the bank, which would overwrite the saved bank.
    auto& properties = core->getEditorProperties();
    const auto savedBank = properties.getWithDefault(lastSelectedBankProperty, {});
    // Cleared before the rebuild, so that no slot of the closed database is looked up.
    selectedSlotPerBank.clear();
    updateBankList();

    // A void value means that no bank was saved. The property is removed then, not set to void,
    // because restoreSelectionState() goes by its presence and would read a void value as row 0.
    if (savedBank.isVoid())
        properties.remove(lastSelectedBankProperty);
    else
        properties.set(lastSelectedBankProperty, savedBank);

    bankList->repaint();
    presetList->repaint();
}

void PluginPresetManagerComponent::bankInserted(PresetManager&, int bank)
{
    // The new bank starts without a remembered slot. An index beyond the end of the array is cut
    // to its end.
    selectedSlotPerBank.insert(juce::jmin(bank, selectedSlotPerBank.size()), -1);
    // Shifted before the rebuild, so that updateBankList() finds the same bank at its new index:
    // with bank 2 current, an insertion at 1 makes it 3.
    followCurrentBank(indexAfterInsertion(getCurrentBank(), bank));
    updateBankList();
    bankList->repaint();
    // The new bank becomes the current one if it is shown; otherwise the former one stays
    // selected.
    selectBankRowOf(bank);

    if (bank == getCurrentBank())
        updatePresetList();
}

void PluginPresetManagerComponent::bankDeleted(PresetManager&, int bank)
{
    selectedSlotPerBank.remove(bank);
    // If the current bank itself was deleted, its index stays and now means the bank behind it. If
    // it was the last one, updateBankList() finds no row and no bank is selected.
    followCurrentBank(indexAfterRemoval(getCurrentBank(), bank));
    updateBankList();
    bankList->repaint();

    if (bank == getCurrentBank())
        updatePresetList();
}

void PluginPresetManagerComponent::bankEmptied(PresetManager&, int) {}

void PluginPresetManagerComponent::bankChanged(PresetManager&, int bank)
{
    bankList->repaintRow(bankRows.indexOf(bank));

    if (bank == getCurrentBank())
    {
        // This rebuilds the preset rows too, since the number of slots in the current bank may
        // differ now.
        updateBankList();
        presetList->repaint();
    }
}

void PluginPresetManagerComponent::bankMoved(PresetManager&, int fromBank, int toBank)
{
    // Asked before followCurrentBank() below changes the current bank.
    const auto wasCurrent = fromBank == getCurrentBank();

    // The remembered slot travels with its bank, so that the array stays in the order of the
    // banks.
    if (juce::isPositiveAndBelow(fromBank, selectedSlotPerBank.size()))
        selectedSlotPerBank.move(fromBank, toBank);

    followCurrentBank(indexAfterMove(getCurrentBank(), fromBank, toBank));

    updateBankList();
    bankList->repaint();

    if (wasCurrent)
        selectBankRowOf(toBank);
}

void PluginPresetManagerComponent::presetInserted(PresetManager&, int bank, int slot)
{
    if (bank != getCurrentBank())
        return;

    // Remembering the new slot before the rebuild is what selects the new preset:
    // updatePresetList() selects the slot it finds here.
    setSelectedSlot(bank, clampedSlot(bank, slot));
    updatePresetList();
}

void PluginPresetManagerComponent::presetDeleted(PresetManager&, int bank, int slot)
{
    if (bank != getCurrentBank())
        return;

    // A selection behind the deleted slot moves down with its preset. If the selected preset was
    // deleted, the next one takes over, or the last: of slots 0 to 4, deleting a selected 4 gives
    // 4 and is cut to 3. In a bank left empty the result is -1.
    if (juce::isPositiveAndBelow(bank, selectedSlotPerBank.size()))
        setSelectedSlot(bank,
                        clampedSlot(bank, indexAfterRemoval(selectedSlotPerBank[bank], slot)));

    updatePresetList();
}

void PluginPresetManagerComponent::presetChanged(PresetManager&, int bank, int slot)
{
    if (bank == getCurrentBank())
        presetList->repaintRow(presetRows.indexOf(slot));
}

void PluginPresetManagerComponent::presetMoved(PresetManager&, int bank, int fromSlot, int toSlot)
{
    if (bank != getCurrentBank())
        return;

    // The selection follows the preset, not the slot number.
    if (juce::isPositiveAndBelow(bank, selectedSlotPerBank.size()))
        selectedSlotPerBank.set(bank, indexAfterMove(selectedSlotPerBank[bank], fromSlot, toSlot));

    updatePresetList();
}

//==============================================================================
void PluginPresetManagerComponent::buttonClicked(juce::Button* button)
{
    const auto bank = getCurrentBank();
    const auto slot = getSelectedSlot();
    // Save, load and clear act only on a selected slot that is allowed, and otherwise do nothing.
    const auto hasAllowedSlot = bank >= 0 && slot >= 0 && isPresetAllowed(bank, slot);

    if (button == bankAddButton)
    {
        createBank(-1);
    }
    else if (button == bankRemoveButton)
    {
        const auto row = bankList->getSelectedRow(0);

        if (juce::isPositiveAndBelow(row, bankRows.size()))
            deleteBank(bankRows[row], true);
    }
    else if (button == presetSaveButton)
    {
        if (hasAllowedSlot)
            savePreset(bank, slot);
    }
    else if (button == presetAddButton)
    {
        // One past the last slot, so the preset is appended.
        if (bank >= 0)
            insertPreset(bank, userManager->getNumPresets(bank));
    }
    else if (button == presetLoadButton)
    {
        if (hasAllowedSlot)
            loadPreset(bank, slot);
    }
    else if (button == presetClearButton)
    {
        if (hasAllowedSlot)
            clearOrDeletePreset(bank, slot, true);
    }
}

int PluginPresetManagerComponent::getNumRows(juce::ListBoxModel* model)
{
    return isBankModel(model) ? bankRows.size() : presetRows.size();
}

void PluginPresetManagerComponent::paintListBoxItem(juce::ListBoxModel* model, int row,
                                                    juce::Graphics& g, int width, int height,
                                                    bool rowIsSelected)
{
    if (isBankModel(model))
    {
        const auto bank = bankRows[row];
        paintBankRow(g, bank, width, height, rowIsSelected, isBankAllowed(bank), row);
        return;
    }

    const auto bank = getCurrentBank();

    if (bank >= 0)
    {
        const auto slot = presetRows[row];
        paintPresetRow(g, bank, slot, width, height, rowIsSelected, isPresetAllowed(bank, slot));
    }
}

void PluginPresetManagerComponent::selectedRowsChanged(juce::ListBoxModel* model,
                                                       int lastRowSelected)
{
    if (isBankModel(model))
    {
        const auto bank = juce::isPositiveAndBelow(lastRowSelected, bankRows.size())
                              ? bankRows[lastRowSelected]
                              : -1;
        core->getEditorProperties().set(lastSelectedBankProperty, bank);
        // Set before updatePresetList(), which builds its rows for the bank found here.
        presetListModel->bank = bank;
        updatePresetList();
        return;
    }

    const auto bank = getCurrentBank();

    // A cleared selection, reported as a negative row, is not recorded. updatePresetList() clears
    // the list before it looks up the remembered slot, and recording -1 here would lose that slot.
    if (lastRowSelected >= 0 && bank >= 0 &&
        juce::isPositiveAndBelow(lastRowSelected, presetRows.size()))
        setSelectedSlot(bank, presetRows[lastRowSelected]);
}

void PluginPresetManagerComponent::backgroundClicked(juce::ListBoxModel* model,
                                                     const juce::MouseEvent& e)
{
    if (!isPopupMenuClick(e))
        return;

    if (isBankModel(model))
    {
        performBankBackgroundMenuItem(
            UiServices::getInstance().showMenu(createBankBackgroundMenu(), menuOptions()));
        return;
    }

    const auto bank = getCurrentBank();

    // In banks of a fixed size the empty area below the presets has no menu.
    if (bank >= 0 && !isFixedSlots())
        performPresetBackgroundMenuItem(
            bank, UiServices::getInstance().showMenu(createPresetBackgroundMenu(), menuOptions()));
}

void PluginPresetManagerComponent::listBoxItemClicked(juce::ListBoxModel* model, int row,
                                                      const juce::MouseEvent& e)
{
    // The state of the Alt key at the click is passed to the row menus and to their handlers, so
    // releasing it while the menu is open makes no difference.
    const auto inlineXml = e.mods.isAltDown();

    if (isBankModel(model))
    {
        if (!isPopupMenuClick(e) || !juce::isPositiveAndBelow(row, bankRows.size()))
            return;

        const auto bank = bankRows[row];
        // This menu answers later, when the browser may already be gone. The SafePointer is null
        // then and the choice is dropped; capturing this directly would leave a dangling pointer.
        UiServices::getInstance().showMenuAsync(
            createBankRowMenu(inlineXml), menuOptions(),
            [browser = juce::Component::SafePointer<PluginPresetManagerComponent>(this), bank,
             inlineXml](int itemId)
            {
                if (browser != nullptr)
                    browser->performBankRowMenuItem(bank, itemId, inlineXml);
            });
        return;
    }

    const auto bank = getCurrentBank();

    if (bank < 0 || !juce::isPositiveAndBelow(row, presetRows.size()))
        return;

    const auto slot = presetRows[row];

    // The mouse position is relative to the row, as the star is in paintPresetRow(), so the row's
    // visible width and height locate the marker. Empty slots are left out because no star is
    // drawn for them.
    if (showsPresetFlags && !userManager->isPresetEmpty(bank, slot) && isPlainLeftClick(e) &&
        isOverFlagMarker(e.getMouseDownPosition(), presetList->getVisibleRowWidth(),
                         presetList->getRowHeight()))
    {
        if (isPresetAllowed(bank, slot))
            togglePresetFlag(bank, slot);
        else
            presetNotAllowed(bank, slot);

        return;
    }

    if (!isPopupMenuClick(e))
        return;

    if (!isPresetAllowed(bank, slot))
    {
        presetNotAllowed(bank, slot);
        return;
    }

    performPresetRowMenuItem(bank, slot,
                             UiServices::getInstance().showMenu(
                                 createPresetRowMenu(bank, slot, inlineXml), menuOptions()),
                             inlineXml);
}

// A repeated click on a row starts renaming. Empty preset slots are left out, as they have no name
// to change.
void PluginPresetManagerComponent::listBoxItemClickedAgain(juce::ListBoxModel* model, int row)
{
    if (isBankModel(model))
    {
        if (juce::isPositiveAndBelow(row, bankRows.size()) && isBankAllowed(bankRows[row]))
            renameBank(bankRows[row]);

        return;
    }

    const auto bank = getCurrentBank();

    if (bank >= 0 && juce::isPositiveAndBelow(row, presetRows.size()) &&
        isPresetAllowed(bank, presetRows[row]) &&
        !userManager->isPresetEmpty(bank, presetRows[row]))
        renamePreset(bank, presetRows[row]);
}

void PluginPresetManagerComponent::listBoxItemDoubleClicked(juce::ListBoxModel* model, int row,
                                                            const juce::MouseEvent& e)
{
    if (isBankModel(model))
    {
        // For a bank a double click has an effect only if the bank is refused.
        if (juce::isPositiveAndBelow(row, bankRows.size()) && !isBankAllowed(bankRows[row]))
            bankNotAllowed(bankRows[row]);

        return;
    }

    const auto bank = getCurrentBank();

    if (bank < 0 || !juce::isPositiveAndBelow(row, presetRows.size()))
        return;

    const auto slot = presetRows[row];

    if (!isPresetAllowed(bank, slot))
    {
        presetNotAllowed(bank, slot);
        return;
    }

    if (!isPlainLeftClick(e))
        return;

    // The star belongs to the flag: without this test, quick clicks on it would also load the
    // preset.
    if (showsPresetFlags &&
        isOverFlagMarker(e.getMouseDownPosition(), presetList->getVisibleRowWidth(),
                         presetList->getRowHeight()))
        return;

    loadPreset(bank, slot);
}

void PluginPresetManagerComponent::deleteKeyPressed(juce::ListBoxModel* model, int lastRowSelected)
{
    if (isBankModel(model))
    {
        if (juce::isPositiveAndBelow(lastRowSelected, bankRows.size()))
            deleteBank(bankRows[lastRowSelected], true);

        return;
    }

    const auto bank = getCurrentBank();

    if (bank < 0 || !juce::isPositiveAndBelow(lastRowSelected, presetRows.size()))
        return;

    const auto slot = presetRows[lastRowSelected];

    if (isPresetAllowed(bank, slot))
        clearOrDeletePreset(bank, slot, true);
    else
        presetNotAllowed(bank, slot);
}

void PluginPresetManagerComponent::returnKeyPressed(juce::ListBoxModel* model, int lastRowSelected)
{
    if (isBankModel(model))
    {
        if (juce::isPositiveAndBelow(lastRowSelected, bankRows.size()) &&
            !isBankAllowed(bankRows[lastRowSelected]))
            bankNotAllowed(bankRows[lastRowSelected]);

        return;
    }

    const auto bank = getCurrentBank();

    if (bank < 0 || !juce::isPositiveAndBelow(lastRowSelected, presetRows.size()))
        return;

    const auto slot = presetRows[lastRowSelected];

    // Empty slots are passed over before loadPreset() is called, so loadsEmptySlots has no effect
    // on the return key, unlike on a double click.
    if (!isPresetAllowed(bank, slot))
        presetNotAllowed(bank, slot);
    else if (!userManager->isPresetEmpty(bank, slot))
        loadPreset(bank, slot);
}

// Describes a dragged row by its row number. A void result tells the list box to start no drag,
// which is how refused banks and slots stay in place.
juce::var PluginPresetManagerComponent::getDragSourceDescription(juce::ListBoxModel* model,
                                                                 const juce::SparseSet<int>& rows)
{
    // Rows of a database that cannot be edited do not move.
    if (rows.isEmpty() || !isUserDatabaseEditable())
        return {};

    // Only the first selected row is dragged. The drop maps the number back through the rows, so
    // it is a row and not a bank or slot index.
    const auto row = rows[0];

    if (isBankModel(model))
        return juce::isPositiveAndBelow(row, bankRows.size()) && isBankAllowed(bankRows[row])
                   ? juce::var(row)
                   : juce::var();

    const auto bank = getCurrentBank();
    return bank >= 0 && juce::isPositiveAndBelow(row, presetRows.size()) &&
                   isPresetAllowed(bank, presetRows[row])
               ? juce::var(row)
               : juce::var();
}

//==============================================================================
bool PluginPresetManagerComponent::isBankModel(const juce::ListBoxModel* model) const
{
    return model == bankListModel;
}

bool PluginPresetManagerComponent::isFixedSlots() const
{
    // A count above 0 means that a bank has that many slots, which are filled and cleared but
    // neither inserted nor removed.
    return userManager != nullptr && userManager->getPresetsPerBank() > 0;
}

// Leaves the selection alone if the bank has no row.
void PluginPresetManagerComponent::selectBankRowOf(int bank)
{
    const auto row = bankRows.indexOf(bank);

    if (row >= 0)
        bankList->selectRow(row);
}

void PluginPresetManagerComponent::selectPresetRowOf(int slot)
{
    const auto row = presetRows.indexOf(slot);

    if (row >= 0)
        presetList->selectRow(row);
}

// Remembers a slot for a bank. The array is first filled up with -1, because juce::Array::set()
// beyond the end would append at the wrong index: with 2 entries and bank 4, entries 2 to 4 are
// added before 4 is set.
void PluginPresetManagerComponent::setSelectedSlot(int bank, int slot)
{
    while (selectedSlotPerBank.size() <= bank)
        selectedSlotPerBank.add(-1);

    selectedSlotPerBank.set(bank, slot);
}

// Changes the current bank without touching the list's selection. The callers run updateBankList()
// next, which brings the selection into line.
void PluginPresetManagerComponent::followCurrentBank(int bank)
{
    presetListModel->bank = bank;
}

// An item at or behind the insertion point moves up by one: inserting at 2 turns 2 into 3 and
// leaves 1. No selection, -1, stays -1 even for an insertion at 0.
int PluginPresetManagerComponent::indexAfterInsertion(int index, int inserted)
{
    return index >= 0 && index >= inserted ? index + 1 : index;
}

// Removing 2 turns 3 into 2. An index equal to the removed one stays and then means the item that
// followed it, which may lie one past the end; the callers deal with that.
int PluginPresetManagerComponent::indexAfterRemoval(int index, int removed)
{
    return index > removed ? index - 1 : index;
}

// Follows one item through a move, where to is the index the moved item has afterwards. Moving 1
// to 3 turns 1 into 3, 2 into 1 and 3 into 2 and leaves 4; moving 3 to 1 turns 1 into 2. Negative
// indices mean no selection and stay.
int PluginPresetManagerComponent::indexAfterMove(int index, int from, int to)
{
    if (index < 0)
        return index;

    if (index == from)
        return to;

    if (from < index && to >= index)
        return index - 1;

    return from > index && to <= index ? index + 1 : index;
}

// Cuts a slot to the range of the bank. An empty bank has the upper limit -1, so the result there
// is -1, no slot.
int PluginPresetManagerComponent::clampedSlot(int bank, int slot) const
{
    return juce::jlimit(-1, userManager->getNumPresets(bank) - 1, slot);
}

void PluginPresetManagerComponent::refreshEditability()
{
    const auto editable = isUserDatabaseEditable();

    // The load button is not among them, because loading does not edit the database. The add
    // button may be null.
    for (auto* button :
         {bankAddButton, bankRemoveButton, presetSaveButton, presetAddButton, presetClearButton})
        if (button != nullptr)
            button->setEnabled(editable);
}
} // namespace kp
