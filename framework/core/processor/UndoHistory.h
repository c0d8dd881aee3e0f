#pragma once

#include "framework/core/processor/PluginCore.h"

namespace kp
{
/** The core's named history of whole-state snapshots (each the undo-mode state element).

    The cursor points at the snapshot that describes the current state; -1 only while the
    history is empty. There is no limit on the number of entries. Message thread only. */
class PluginCore::UndoHistory
{
public:
    UndoHistory() = default;

    /** Moves the cursor one on, drops the snapshots from there to the end (the redo branch)
        and appends the snapshot, which the history takes ownership of. */
    void push(juce::XmlElement* snapshot, const juce::String& name);

    /** Deletes every snapshot, the last first, and sets the cursor to -1. */
    void clear();

    int getCursor() const noexcept { return cursor; }
    /** Points the cursor at an existing snapshot; other indices are ignored. */
    void setCursor(int index) noexcept;

    int getNumSnapshots() const noexcept { return snapshots.size(); }
    /** The snapshot at index, or null. */
    const juce::XmlElement* getSnapshot(int index) const noexcept { return snapshots[index]; }
    /** The name of the snapshot at index, or an empty text. */
    const juce::String& getName(int index) const noexcept { return names[index]; }

    /** True when there is a snapshot before the cursor. */
    bool canUndo() const noexcept { return cursor > 0; }
    /** True when there is a snapshot after the cursor. */
    bool canRedo() const noexcept { return cursor < snapshots.size() - 1; }

private:
    int cursor = -1;
    juce::OwnedArray<juce::XmlElement> snapshots;
    juce::StringArray names;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UndoHistory)
};
} // namespace kp
