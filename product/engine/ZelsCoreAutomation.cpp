/*
 * Ties one parameter of the core's setup to a host automation in both directions.
 * updateFromParameter reads the setup and pushes the value to the host, while applyValueToCore
 * carries the host's value back through the core. The stored address picks the parameter for both.
 */
#include "product/engine/ZelsCoreAutomation.h"

#include "framework/core/setup/PluginSetup.h"

ZelsCore::Automation::Automation(kp::PluginCore& core, const kp::ParameterAddress& mirrored)
    : kp::PluginAutomation(core, hostIdPrefix + mirrored.parameterId,
                           core.getSetup()->getParameterName(mirrored),
                           core.getSetup()->getParameterDefaultNormalisedValue(mirrored)),
      address(mirrored)
{
}

bool ZelsCore::Automation::refersTo(const kp::ParameterAddress& other) const
{
    return other.effectIndex == address.effectIndex && other.parameterId == address.parameterId;
}

void ZelsCore::Automation::updateFromParameter()
{
    setValueNotifyingHost(getCore().getSetup()->getParameterNormalisedValue(address));
}

void ZelsCore::Automation::applyValueToCore(bool)
{
    // getInstanceWithoutCreating only looks for a message manager. getInstance would create one as
    // a side effect of this test.
    const auto notify = juce::MessageManager::getInstanceWithoutCreating() == nullptr ||
                        juce::MessageManager::existsAndIsCurrentThread();
    getCore().setParameterNormalisedValue(address, getValue(), notify, nullptr);
}
