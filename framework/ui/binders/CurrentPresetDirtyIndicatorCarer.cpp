/*
 * Shows or hides the indicator from the core's dirty flag, read afresh at every refresh, so the
 * carer keeps no copy that could go stale.
 */
#include "framework/ui/binders/CurrentPresetDirtyIndicatorCarer.h"

namespace kp
{
CurrentPresetDirtyIndicatorCarer::CurrentPresetDirtyIndicatorCarer(PluginCore& core,
                                                                   juce::Component& indicatorToCare)
    : PluginWidgetCarer(core), indicator(indicatorToCare)
{
}

void CurrentPresetDirtyIndicatorCarer::refreshWidget()
{
    indicator.setVisible(getCore().isDirty());
}
} // namespace kp
