/*
 * Ties the carer's lifetime to its place among the core's listeners, and gives the carers one
 * shared way to make undo points.
 */
#include "framework/ui/binders/PluginWidgetCarer.h"

#include "framework/core/setup/PluginSetup.h"

namespace kp
{
PluginWidgetCarer::PluginWidgetCarer(PluginCore& coreToFollow) : core(coreToFollow)
{
    core.addListener(this);
}

PluginWidgetCarer::~PluginWidgetCarer()
{
    core.removeListener(this);
}

void PluginWidgetCarer::makeUndoPoint(PluginCore& core, const ParameterAddress& address)
{
    // A core that makes its own points at gesture ends would otherwise record the same edit twice.
    if (core.hasUndoPointOnGestureEnd() || core.getStateLoadDepth() > 0)
        return;

    auto* setup = core.getSetup();
    auto* parameter = setup != nullptr ? setup->findParameter(address) : nullptr;

    if (parameter != nullptr)
        core.pushUndoPoint(parameter->getName());
}
} // namespace kp
