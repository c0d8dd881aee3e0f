/*
 * Writes the parameter's value text into the label and, when asked to, shows the label just during
 * gestures. The core's begin and end calls keep a count of open gestures, which decides the
 * visibility.
 */
#include "framework/ui/binders/ParameterDisplayCarer.h"

#include "framework/core/parameters/Parameter.h"

namespace kp
{
ParameterDisplayCarer::ParameterDisplayCarer(PluginCore& core, const ParameterAddress& address,
                                             juce::Label& labelToCare)
    : SingleParameterWidgetCarer(core, address), label(labelToCare)
{
}

void ParameterDisplayCarer::refreshWidget()
{
    // Without a parameter the label keeps its last text.
    if (const auto* parameter = findParameter())
        label.setText(parameter->getValueText(appendsUnit), juce::dontSendNotification);
}

void ParameterDisplayCarer::parameterGestureBegan(PluginCore*, const ParameterAddress& address)
{
    if (!concerns(address))
        return;

    if (showsOnlyWhileChanging && gestureCount >= 0)
        showLabel(true);

    ++gestureCount;
}

void ParameterDisplayCarer::parameterGestureEnded(PluginCore*, const ParameterAddress& address)
{
    if (!concerns(address))
        return;

    // Overlapping gestures are counted: with two open, the first end leaves 1 and the label stays,
    // the second leaves 0 and hides it.
    --gestureCount;

    if (showsOnlyWhileChanging)
        showLabel(gestureCount > 0);
}

void ParameterDisplayCarer::showLabel(bool shouldShow)
{
    label.setVisible(shouldShow);

    // False brings the label forward without taking the keyboard focus.
    if (shouldShow)
        label.toFront(false);
}
} // namespace kp
