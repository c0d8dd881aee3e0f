#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
class PluginPresetManagerComponent;
class PresetManager;

/** The common part of the browser's two lists: a list box that takes files dropped from the
    system and rows dragged within itself, and marks where a drop would land.

    The drop row is a row position: 0 .. number of rows, where the number of rows means after
    the last row; -1 shows no marker. Message thread only. */
class DropTargetListBox : public juce::ListBox,
                          public juce::FileDragAndDropTarget,
                          public juce::DragAndDropTarget
{
public:
    /** Files larger than this are refused before they are read. */
    static constexpr juce::int64 maxExchangeFileBytes = 32 * 1024 * 1024;

    DropTargetListBox(const juce::String& componentName, juce::ListBoxModel* model,
                      PluginPresetManagerComponent& browser);

    int getDropRow() const noexcept { return dropRow; }

    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    /** Only rows dragged from this same list. */
    bool isInterestedInDragSource(const SourceDetails&) override;
    void itemDragMove(const SourceDetails&) override;
    void itemDragExit(const SourceDetails&) override;

    /** The insertion position at a point of the list: 0 above the first row or without rows,
        the number of rows at or below the last row, else the row whose upper half holds the
        point or the one after it; -1 (or, with clampToRows, the nearest row) when no row is
        there. */
    int insertionRowAt(juce::Point<int> position, bool clampToRows) const;
    /** The bounds of a row relative to the list; the number of rows gives an empty rectangle
        at the bottom of the last row. */
    juce::Rectangle<int> getDropRowBounds(int row) const;

    /** The file's exchange XML, or null when the file is missing, too large or not XML. */
    static std::unique_ptr<juce::XmlElement> readExchangeFile(const juce::File& file);

protected:
    /** Where a drop at the position would land. */
    virtual int findDropRow(juce::Point<int> position) = 0;
    void setDropRow(int row);
    void updateDropRow(juce::Point<int> position) { setDropRow(findDropRow(position)); }
    /** The 3-pixel line at the top of the drop row (the bottom of the last row after it). */
    void paintInsertionLine(juce::Graphics&);
    juce::Colour getDropMarkerColour() const;

    PluginPresetManagerComponent& browser;
    PresetManager* const userManager;

private:
    int dropRow = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DropTargetListBox)
};
} // namespace kp
