#pragma once

#include "framework/ui/binders/ParameterMenuCarerBase.h"

namespace kp
{
/** A menu of a discrete parameter's choices (item id = index + 1, the current one ticked);
    choosing one sets the parameter's index. Message thread only. */
class ParameterValueMenuCarer : public ParameterMenuCarerBase
{
public:
    ParameterValueMenuCarer(PluginCore& core, const ParameterAddress& address,
                            juce::Button& button);

protected:
    void fillMenu(juce::PopupMenu& menu) override;
    /** True only when the chosen index differs from the current one, so choosing the current
        item makes no undo point. */
    bool applyMenuResult(int itemId) override;
};
} // namespace kp
