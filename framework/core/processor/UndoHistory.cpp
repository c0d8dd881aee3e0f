/*
 * Keeps undo snapshots and their names in step at equal indices, with a cursor on the current
 * entry, or -1 after clearing.
 */
#include "framework/core/processor/UndoHistory.h"

namespace kp
{
void PluginCore::UndoHistory::push(juce::XmlElement* snapshot, const juce::String& name)
{
    ++cursor;

    // With three entries and the cursor moved from 0 to 1, two are dropped and the new one lands
    // at index 1.
    while (snapshots.size() > cursor)
        snapshots.removeLast();

    names.removeRange(cursor, names.size() - cursor);
    snapshots.add(snapshot);
    names.add(name);
}

void PluginCore::UndoHistory::clear()
{
    while (!snapshots.isEmpty())
        snapshots.removeLast();

    names.clear();
    cursor = -1;
}

void PluginCore::UndoHistory::setCursor(int index) noexcept
{
    if (juce::isPositiveAndBelow(index, snapshots.size()))
        cursor = index;
}
} // namespace kp
