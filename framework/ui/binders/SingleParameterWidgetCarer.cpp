/*
 * Keeps a widget in step with one parameter: notifications about the state, the value and the
 * range are filtered here, and those that pass end in the base class's refresh(). After a state
 * load findParameter() decides, for the other two concerns().
 */
#include "framework/ui/binders/SingleParameterWidgetCarer.h"

#include "framework/core/setup/PluginSetup.h"

namespace kp
{
SingleParameterWidgetCarer::SingleParameterWidgetCarer(PluginCore& core,
                                                       const ParameterAddress& parameterAddress)
    : PluginWidgetCarer(core), address(parameterAddress)
{
}

void SingleParameterWidgetCarer::stateLoaded(PluginCore*, int)
{
    if (findParameter() != nullptr)
        refresh();
}

void SingleParameterWidgetCarer::parameterChanged(PluginCore*, const ParameterAddress& changed,
                                                  void*)
{
    if (concerns(changed))
        refresh();
}

void SingleParameterWidgetCarer::parameterRangeChanged(PluginCore*, const ParameterAddress& changed,
                                                       void*)
{
    if (concerns(changed))
        refresh();
}

void SingleParameterWidgetCarer::reconfigureWidget()
{
    refresh();
}

Parameter* SingleParameterWidgetCarer::findParameter() const
{
    // An empty id ends the search before the core or its setup is asked.
    if (isInert())
        return nullptr;

    // The setup is fetched anew on each call and no Parameter pointer is kept, so replacing the
    // setup leaves nothing stale here.
    auto* setup = getCore().getSetup();
    return setup != nullptr ? setup->findParameter(address) : nullptr;
}

bool SingleParameterWidgetCarer::concerns(const ParameterAddress& changed) const noexcept
{
    return !isInert() && changed == address;
}
} // namespace kp
