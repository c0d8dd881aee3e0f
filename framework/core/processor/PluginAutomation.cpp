/*
 * Carries normalised values from the host to the core's parameter. setValue() stores the value,
 * handleValueFromHost() decides whether it counts, and applyValueToCore() runs directly on the
 * message thread or, from other threads, through the notifier. While a gesture is open that path
 * is closed, because the core itself is then changing the parameter.
 */
#include "framework/core/processor/PluginAutomation.h"

#include "framework/core/processor/PluginCore.h"

namespace kp
{
/** Carries host values that arrive off the message thread to it. */
class PluginAutomation::ActionFromHostAsyncCaller : public RealtimeSafeNotifier
{
public:
    explicit ActionFromHostAsyncCaller(PluginAutomation& owner) : automation(owner) {}

    // Only raises the flag: an unchanged value that follows a changed one must not cancel the
    // change still waiting.
    void addChanged(bool changed) noexcept
    {
        if (changed)
            pendingChanged.store(true);
    }

    // The flag is cleared before the value is applied, so a change arriving meanwhile stays marked
    // for the next delivery.
    void handleNotification() override
    {
        automation.applyValueToCore(pendingChanged.exchange(false));
    }

private:
    PluginAutomation& automation;
    std::atomic<bool> pendingChanged{false};
};

PluginAutomation::PluginAutomation(PluginCore& owner, const juce::String& hostId,
                                   const juce::String& name, float defaultNormalisedValue)
    : juce::AudioProcessorParameterWithID(juce::ParameterID(hostId, 0), name), core(owner),
      defaultValue(defaultNormalisedValue), currentValue(defaultNormalisedValue),
      hostValueCaller(std::make_unique<ActionFromHostAsyncCaller>(*this))
{
}

PluginAutomation::~PluginAutomation()
{
    hostValueCaller.reset();
}

void PluginAutomation::parameterChanged(const ParameterAddress&, bool)
{
    updateFromParameter();
}

void PluginAutomation::setValue(float newValue)
{
    const auto changed = newValue != currentValue.exchange(newValue);
    handleValueFromHost(changed);
}

float PluginAutomation::getValueForText(const juce::String& text) const
{
    return (float)text.getDoubleValue();
}

void PluginAutomation::handleValueFromHost(bool changed)
{
    if (gestureDepth.load() > 0)
        return;

    // Taken and cleared in one step, so only the first value after a gesture passes without a
    // change.
    const auto ended = gestureJustEnded.exchange(false);

    if (!ended && !changed)
        return;

    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr &&
        !juce::MessageManager::existsAndIsCurrentThread())
    {
        hostValueCaller->addChanged(changed);
        hostValueCaller->notify();

        // An offline render may not wait for the message thread. The pending delivery still
        // comes and applies the same value again, which then changes nothing.
        if (core.getProcessorForCallbacks()->isNonRealtime())
        {
            juce::Thread::yield();

            if (hostValueCaller->isPending())
                applyValueToCore(changed);
        }

        return;
    }

    applyValueToCore(changed);
}

int PluginAutomation::openGesture() noexcept
{
    return ++gestureDepth;
}

int PluginAutomation::closeGesture() noexcept
{
    // A close without a matching open stays at 0; a negative depth would absorb the next
    // openGesture().
    const auto depth = juce::jmax(0, gestureDepth.load() - 1);
    gestureDepth.store(depth);
    gestureJustEnded.store(true);
    return depth;
}
} // namespace kp
