#pragma once

#include "framework/ui/binders/SingleParameterWidgetCarer.h"

namespace kp
{
/** Shows a parameter's value text in a label, with its unit unless told otherwise. With
    show-only-while-changing set, the label is visible (and in front) only while a change
    gesture of the parameter is open. Message thread only. */
class ParameterDisplayCarer : public SingleParameterWidgetCarer
{
public:
    ParameterDisplayCarer(PluginCore& core, const ParameterAddress& address, juce::Label& label);

    void setAppendsUnit(bool shouldAppendUnit) noexcept { appendsUnit = shouldAppendUnit; }
    void setShowsOnlyWhileChanging(bool shouldShowOnlyWhileChanging) noexcept
    {
        showsOnlyWhileChanging = shouldShowOnlyWhileChanging;
    }

    /** The label's text, without notification. */
    void refreshWidget() override;
    void parameterGestureBegan(PluginCore*, const ParameterAddress& address) override;
    void parameterGestureEnded(PluginCore*, const ParameterAddress& address) override;

private:
    void showLabel(bool shouldShow);

    juce::Label& label;
    bool appendsUnit = true;
    bool showsOnlyWhileChanging = false;
    /** Gestures of the parameter begun and not ended. */
    int gestureCount = 0;
};
} // namespace kp
