#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** The window property that marks a modal dialog with its id (an int). */
extern const juce::Identifier modalIdProperty;

/** Marks the window with the modal id. */
void setModalId(juce::Component& window, int id);

/** Ends the top-most modal component with the result, when there is one. */
void exitCurrentModalState(int result);

/** Ends every modal component with the result, top-most first. */
void exitAllModalStates(int result);

/** Whether the component's window is the one that takes the keys: the component or one of
    its children has the keyboard focus, or its top-level peer is focused. */
bool isInKeyWindow(const juce::Component&);
} // namespace kp
