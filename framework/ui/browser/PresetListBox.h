#pragma once

#include "framework/ui/browser/DropTargetListBox.h"

namespace kp
{
/** The browser's preset list: preset files (".cvp") dropped on it go into the current bank
    (inserted at the drop position, or, with a fixed number of slots per bank, one file
    replacing the slot under the mouse); a preset row dragged within it moves the preset.
    Message thread only. */
class PresetListBox : public DropTargetListBox
{
public:
    PresetListBox(const juce::String& componentName, juce::ListBoxModel* model,
                  PluginPresetManagerComponent& browser);

    /** True when the user database had a fixed number of slots per bank when the list was
        built. */
    const bool fixedSlots;

    void paintOverChildren(juce::Graphics&) override;
    /** Preset files only (exactly one with fixed slots), while the user database can be
        edited. */
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    void itemDropped(const SourceDetails&) override;

protected:
    int findDropRow(juce::Point<int> position) override;

private:
    /** Whether a row of a list of the browser is being dragged. */
    bool isDraggingRow() const;
    /** Imports a preset file, telling the user when it holds no preset. */
    bool importIntoSlot(const juce::File& file, bool insert, int bank, int slot);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetListBox)
};
} // namespace kp
