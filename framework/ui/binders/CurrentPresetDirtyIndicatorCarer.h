#pragma once

#include "framework/ui/binders/PluginWidgetCarer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** Shows a component (the modified-preset dot) exactly while the core's state differs from the
    last loaded or saved preset. Message thread only. */
class CurrentPresetDirtyIndicatorCarer : public PluginWidgetCarer
{
public:
    CurrentPresetDirtyIndicatorCarer(PluginCore& core, juce::Component& indicator);

    /** A load that changes the flag tells of it itself. */
    void stateLoaded(PluginCore*, int) override {}
    void dirtyChanged(PluginCore*) override { refresh(); }
    /** The indicator's visibility. */
    void refreshWidget() override;

private:
    juce::Component& indicator;
};
} // namespace kp
