/*
 * Gives the inherited banks-and-presets browser its own colours, fonts, button faces and
 * two-column layout. Any inherited list, button or label may be absent, so the pointers are
 * checked before use. The constructor styles the widgets, layoutChildren places them, and the row
 * painters choose a font and a height before leaving the drawing to the base class. The destructor
 * takes back the looks given to the buttons and scroll bars.
 */
#include "product/editor/toolbar/PresetManagerComponent.h"

#include "framework/core/resources/PluginResources.h"
#include "framework/ui/browser/BankListBox.h"
#include "framework/ui/browser/PresetListBox.h"
#include "framework/ui/resources/StuffRepository.h"
#include "framework/ui/widgets/PresetDirtyIndicator.h"
#include "product/editor/lookandfeel/ZelsColours.h"
#include "product/editor/lookandfeel/ZelsFonts.h"
#include "product/editor/lookandfeel/ZelsPopupMenuLookAndFeel.h"

namespace
{
constexpr float fontHeight = 18.0f;
constexpr float buttonTextHeightRatio = 7.0f / 12.0f;
constexpr int trashEdgeIndent = 5;
constexpr int columnGap = 5;
const juce::String labelTypeface = "Myriad Pro Semibold";
const juce::String rowTypeface = "Myriad Pro Regular";
const juce::String trashDrawable = "/vector/trash";

// The button may be null or of another kind: the cast then gives null and nothing happens.
void showTrash(juce::Button* button)
{
    auto* drawableButton = dynamic_cast<juce::DrawableButton*>(button);
    auto* resources = kp::PluginResources::getInstance();
    auto* store = resources != nullptr ? resources->getStuffRepository() : nullptr;
    auto* trash = store != nullptr ? store->getDrawable(trashDrawable) : nullptr;

    if (drawableButton == nullptr)
        return;
    drawableButton->setEdgeIndent(trashEdgeIndent);
    // If a step of the lookup above found nothing, the button keeps the images it has.
    if (trash != nullptr)
        drawableButton->setImages(trash);
}
} // namespace

PresetManagerComponent::PresetManagerComponent(kp::PluginCore& pluginCore)
    : kp::PluginPresetManagerComponent("PresetManagerComponent", pluginCore, styleFlags),
      rowFont(ZelsFonts::getFont(rowTypeface, fontHeight))
{
    scrollBarLookAndFeel.thumbInsets = juce::BorderSize<int>(1);
    // White at alpha 26 of 255, about a tenth, under the pointer, and at 51, a fifth, while held
    // down.
    scrollBarLookAndFeel.setColour(brox::FlatScrollBarLookAndFeel::thumbOverColourId,
                                   juce::Colour(0x1affffff));
    scrollBarLookAndFeel.setColour(brox::FlatScrollBarLookAndFeel::thumbDownColourId,
                                   juce::Colour(0x33ffffff));
    scrollBarLookAndFeel.setColour(juce::ScrollBar::thumbColourId, ZelsColours::button);

    for (auto* label : {&banksLabel, &presetsLabel})
        styleLabel(*label);

    setColour(dropMarkerColourId, ZelsColours::buttonOn);
    setColour(rowBackgroundColourId, ZelsColours::button);
    // The colour for a selected row has the plain id plus selectedColourOffset, so background and
    // texts are each set as a pair.
    setColour(rowBackgroundColourId + selectedColourOffset, ZelsColours::buttonOn);
    setColour(rowNameTextColourId, ZelsColours::text);
    setColour(rowNumberTextColourId, ZelsColours::text);
    setColour(rowNameTextColourId + selectedColourOffset, ZelsColours::textOn);
    setColour(rowNumberTextColourId + selectedColourOffset, ZelsColours::textOn);

    buttonLookAndFeel.setTextHeightRatio(buttonTextHeightRatio);
    popupMenuLookAndFeel = ZelsPopupMenuLookAndFeel::getInstance();
    setShowsPresetFlags(false);

    // The casts give both pointers one common type, without which the braced list would not
    // compile.
    for (auto* hidden : {static_cast<juce::Component*>(loadedPresetLabel),
                         static_cast<juce::Component*>(dirtyIndicator)})
        if (hidden != nullptr)
        {
            hidden->setSize(0, 0);
            hidden->setVisible(false);
        }

    for (auto* list : {static_cast<juce::ListBox*>(bankList), static_cast<juce::ListBox*>(presetList)})
        if (list != nullptr)
            styleList(*list);

    if (bankAddButton != nullptr)
        bankAddButton->setButtonText("ADD");
    showTrash(bankRemoveButton);
    showTrash(presetClearButton);

    // Runs over the same list as the destructor, so a button added to getStyledButtons is both
    // given the look and freed from it.
    for (auto* button : getStyledButtons())
        button->setLookAndFeel(&buttonLookAndFeel);
}

// JUCE needs a look to outlive the components using it, so the widgets are detached while both
// still exist.
PresetManagerComponent::~PresetManagerComponent()
{
    for (auto* button : getStyledButtons())
        button->setLookAndFeel(nullptr);
    for (auto* list : {static_cast<juce::ListBox*>(bankList), static_cast<juce::ListBox*>(presetList)})
        if (list != nullptr)
            list->getVerticalScrollBar().setLookAndFeel(nullptr);
}

juce::Array<juce::Button*> PresetManagerComponent::getStyledButtons() const
{
    juce::Array<juce::Button*> buttons;
    for (auto* button : {bankAddButton, bankRemoveButton, presetLoadButton, presetSaveButton,
                         presetClearButton})
        if (button != nullptr)
            buttons.add(button);
    return buttons;
}

void PresetManagerComponent::styleLabel(juce::Label& label)
{
    label.setFont(ZelsFonts::getFont(labelTypeface, fontHeight));
    label.setColour(juce::Label::textColourId, ZelsColours::text);
    addAndMakeVisible(label);
}

void PresetManagerComponent::styleList(juce::ListBox& list)
{
    list.setRowHeight(rowHeight);
    list.setColour(juce::ListBox::backgroundColourId, juce::Colour(0xff000000));
    list.getViewport()->setScrollBarThickness(scrollBarThickness);
    list.getVerticalScrollBar().setLookAndFeel(&scrollBarLookAndFeel);
}

void PresetManagerComponent::layoutChildren()
{
    const auto width = getWidth(), height = getHeight();
    // A width of 498 gives half 249: the banks column covers 0 to 244, the gap 5 pixels, and the
    // presets column 249 to 498. An odd width gives its spare pixel to the presets.
    const auto half = width / 2, left = half - columnGap, right = width - half;
    // The extra 1 leaves a one-pixel line between the lists and the button row.
    const auto listHeight = juce::jmax(0, height - labelHeight - buttonRowHeight - 1);
    const auto rowY = height - buttonRowHeight;

    banksLabel.setBounds(0, 0, left, labelHeight);
    presetsLabel.setBounds(half, 0, right, labelHeight);
    if (bankList != nullptr)
        bankList->setBounds(0, labelHeight, left, listHeight);
    if (presetList != nullptr)
        presetList->setBounds(half, labelHeight, right, listHeight);

    // The remove button is a square at the column's right end, narrower only if the column is. The
    // add button takes the rest, less a one-pixel gap.
    const auto t = juce::jmin(left, buttonRowHeight);
    if (bankRemoveButton != nullptr)
        bankRemoveButton->setBounds(left - t, rowY, t, buttonRowHeight);
    if (bankAddButton != nullptr)
        bankAddButton->setBounds(0, rowY, juce::jmax(0, left - t - 1), buttonRowHeight);

    // Clear is a square at the right end; save and load share what is left. With right 249, width
    // 498 and a button row 24 high, g is 1, r is 224 and l is 111. Clear then starts at 474, save
    // covers 362 to 473 and load 249 to 361, with one pixel between neighbours.
    const auto t2 = juce::jmin(right, buttonRowHeight);
    // When clear fills the whole column the difference is 0, so g, r and l all become 0, and save
    // and load get no width.
    const auto g = right - t2 > 0 ? 1 : right - t2;
    const auto r = right - t2 - g;
    const auto l = juce::jmin(r, (r - 1) / 2);
    if (presetClearButton != nullptr)
        presetClearButton->setBounds(width - t2, rowY, t2, buttonRowHeight);
    if (presetSaveButton != nullptr)
        presetSaveButton->setBounds(width - t2 - g - l, rowY, l, buttonRowHeight);
    if (presetLoadButton != nullptr)
        presetLoadButton->setBounds(half, rowY, r - l > 0 ? r - l - 1 : 0, buttonRowHeight);
}

void PresetManagerComponent::paintBankRow(juce::Graphics& g, int bank, int width, int height,
                                          bool selected, bool allowed, int row)
{
    // Set before the call, so that it is the current font when the base class draws.
    g.setFont(rowFont);
    // One pixel less in height keeps the base class off the row's last line, where the list's
    // black background separates the rows.
    kp::PluginPresetManagerComponent::paintBankRow(g, bank, width, height - 1, selected, allowed,
                                                   row);
}

void PresetManagerComponent::paintPresetRow(juce::Graphics& g, int bank, int slot, int width,
                                            int height, bool selected, bool allowed)
{
    g.setFont(rowFont);
    // Shortened by the same pixel as a bank row, so the lines of the two lists match.
    kp::PluginPresetManagerComponent::paintPresetRow(g, bank, slot, width, height - 1, selected,
                                                     allowed);
}
