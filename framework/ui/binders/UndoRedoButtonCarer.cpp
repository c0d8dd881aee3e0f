/*
 * Turns clicks on one button into steps through the core's undo history. canStep() both sets the
 * enabled state and guards the click, so the two follow one condition.
 */
#include "framework/ui/binders/UndoRedoButtonCarer.h"

#include "framework/core/processor/UndoHistory.h"

namespace kp
{
UndoRedoButtonCarer::UndoRedoButtonCarer(PluginCore& core, juce::Button& buttonToCare, bool isRedo)
    : PluginWidgetCarer(core), button(buttonToCare), redo(isRedo)
{
    button.addListener(this);
}

UndoRedoButtonCarer::~UndoRedoButtonCarer()
{
    // The button is held by reference and must still exist here.
    button.removeListener(this);
}

void UndoRedoButtonCarer::refreshWidget()
{
    button.setEnabled(canStep());
}

void UndoRedoButtonCarer::buttonClicked(juce::Button*)
{
    if (!canStep())
        return;

    auto& history = getCore().getUndoHistory();
    // The cursor moves first and the snapshot is then looked up at its new place: from 3, undo
    // asks for 2 and redo for 4.
    history.setCursor(history.getCursor() + (redo ? 1 : -1));

    if (const auto* snapshot = history.getSnapshot(history.getCursor()))
        getCore().setStateFromXml(*snapshot, PluginCore::undoStateMode);
}

bool UndoRedoButtonCarer::canStep() const
{
    const auto& history = getCore().getUndoHistory();
    return redo ? history.getNumSnapshots() > 0 && history.canRedo() : history.canUndo();
}
} // namespace kp
