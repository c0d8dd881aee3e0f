#pragma once

#include "framework/ui/binders/PluginWidgetCarer.h"

namespace kp
{
/** Binds an undo or a redo button to the core's undo history: enabled while there is a
    snapshot before (undo) or after (redo) the cursor; a click moves the cursor there and loads
    that snapshot. Message thread only. */
class UndoRedoButtonCarer : public PluginWidgetCarer, public juce::Button::Listener
{
public:
    UndoRedoButtonCarer(PluginCore& core, juce::Button& button, bool isRedo);
    ~UndoRedoButtonCarer() override;

    void undoHistoryChanged(PluginCore*) override { refresh(); }
    void stateLoaded(PluginCore*, int) override { refresh(); }

    /** The button's enabled state. */
    void refreshWidget() override;
    /** Steps through the history and loads the snapshot reached (a failed load is not
        shown). */
    void buttonClicked(juce::Button*) override;

private:
    bool canStep() const;

    juce::Button& button;
    const bool redo;
};
} // namespace kp
