/*
 * Wraps a button click in a change gesture of the parameter. The mouse press opens the gesture and
 * the release closes it and makes the undo point, with gestureOpen pairing the two.
 */
#include "framework/ui/binders/ParameterButtonCarerBase.h"

namespace kp
{
ParameterButtonCarerBase::ParameterButtonCarerBase(PluginCore& core,
                                                   const ParameterAddress& address,
                                                   juce::Button& buttonToCare)
    : SingleParameterWidgetCarer(core, address), button(buttonToCare)
{
    button.addListener(this);
    button.addMouseListener(this, false);
}

ParameterButtonCarerBase::~ParameterButtonCarerBase()
{
    button.removeMouseListener(this);
    button.removeListener(this);

    // Destroyed between press and release, the carer would otherwise leave the core with a gesture
    // that nobody ends.
    if (gestureOpen)
        getCore().endParameterChangeGesture(getAddress(), true);
}

void ParameterButtonCarerBase::mouseDown(const juce::MouseEvent&)
{
    if (!button.isEnabled() || isInert())
        return;

    getCore().beginParameterChangeGesture(getAddress(), true);
    gestureOpen = true;
}

void ParameterButtonCarerBase::mouseUp(const juce::MouseEvent&)
{
    if (!gestureOpen)
        return;

    gestureOpen = false;
    // The undo point follows the gesture's end, when the click has already changed the parameter.
    getCore().endParameterChangeGesture(getAddress(), true);
    makeUndoPoint(getCore(), getAddress());
}
} // namespace kp
