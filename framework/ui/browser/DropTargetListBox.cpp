/*
 * Tracks where a drag would land in a list. Move events pass their point through updateDropRow()
 * to the derived class's findDropRow(); setDropRow() stores the answer, and a drag that leaves the
 * list resets it to -1. insertionRowAt() and getDropRowBounds() hold the geometry that derived
 * classes share, in coordinates relative to the list, so a scrolled list needs no correction.
 */
#include "framework/ui/browser/DropTargetListBox.h"

#include "framework/ui/browser/PluginPresetManagerComponent.h"

namespace kp
{
DropTargetListBox::DropTargetListBox(const juce::String& componentName, juce::ListBoxModel* model,
                                     PluginPresetManagerComponent& owner)
    : juce::ListBox(componentName, model), browser(owner), userManager(owner.userManager)
{
}

void DropTargetListBox::fileDragMove(const juce::StringArray&, int x, int y)
{
    updateDropRow({x, y});
}

void DropTargetListBox::fileDragExit(const juce::StringArray&)
{
    setDropRow(-1);
}

bool DropTargetListBox::isInterestedInDragSource(const SourceDetails& details)
{
    return details.sourceComponent.get() == this;
}

void DropTargetListBox::itemDragMove(const SourceDetails& details)
{
    updateDropRow(details.localPosition);
}

void DropTargetListBox::itemDragExit(const SourceDetails&)
{
    setDropRow(-1);
}

int DropTargetListBox::insertionRowAt(juce::Point<int> position, bool clampToRows) const
{
    const auto rows = getModel() != nullptr ? getModel()->getNumRows() : 0;

    if (position.y < 0 || rows < 1)
        return 0;

    if (position.y >= getRowPosition(rows - 1, true).getBottom())
        return rows;

    auto row = getRowContainingPosition(position.x, position.y);

    // The point is neither above nor below the rows here, so a miss means that it lies beside
    // them.
    if (row < 0 && !clampToRows)
        return -1;

    row = juce::jlimit(0, rows - 1, row);
    const auto bounds = getRowPosition(row, true);
    // The half of the row decides: for row 2 at y 40 with height 20, y 45 gives 2 and y 55 gives
    // 3.
    return bounds.getY() + bounds.getHeight() / 2 < position.y ? row + 1 : row;
}

juce::Rectangle<int> DropTargetListBox::getDropRowBounds(int row) const
{
    const auto rows = getModel() != nullptr ? getModel()->getNumRows() : 0;

    if (row >= rows && rows > 0)
        return getRowPosition(rows - 1, true)
            .withY(getRowPosition(rows - 1, true).getBottom())
            .withHeight(0);

    return getRowPosition(row, true);
}

std::unique_ptr<juce::XmlElement> DropTargetListBox::readExchangeFile(const juce::File& file)
{
    if (!file.existsAsFile() || file.getSize() > maxExchangeFileBytes)
        return nullptr;

    return juce::parseXML(file);
}

void DropTargetListBox::setDropRow(int row)
{
    // Drag moves come in quick succession; one that stays at the same row costs no repaint.
    if (row == dropRow)
        return;

    dropRow = row;
    repaint();
}

void DropTargetListBox::paintInsertionLine(juce::Graphics& g)
{
    const auto y = getDropRowBounds(dropRow).getY();
    g.setColour(getDropMarkerColour());
    // Starts one pixel above the edge, so that the line straddles the border between two rows.
    g.fillRect(0, y - 1, getWidth(), 3);
}

juce::Colour DropTargetListBox::getDropMarkerColour() const
{
    return findColour(PluginPresetManagerComponent::dropMarkerColourId, true);
}
} // namespace kp
