#pragma once

#include "framework/core/parameters/ParameterAddress.h"
#include "framework/core/threads/RealtimeSafeNotifier.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace kp
{
class PluginCore;

/** One host-visible parameter that mirrors one parameter of the core's current setup.

    Threads: setValue() may come from any host thread, the audio thread included; off the
    message thread it only stores the value and raises a RealtimeSafeNotifier (no lock, no
    allocation), and the value reaches the core on the message thread at the dispatcher's next
    pass. During an offline render it is also applied at once on the rendering thread. The
    gesture bookkeeping is changed by the core on the message thread. */
class PluginAutomation : public juce::AudioProcessorParameterWithID
{
public:
    /** hostId is the parameter id the host sees; defaultValue is normalised (0..1). */
    PluginAutomation(PluginCore& core, const juce::String& hostId, const juce::String& name,
                     float defaultValue);
    ~PluginAutomation() override;

    /** True for the address of the mirrored parameter. */
    virtual bool refersTo(const ParameterAddress& address) const = 0;
    /** Message thread: gives the mirrored parameter's normalised value to the host
        (setValueNotifyingHost). */
    virtual void updateFromParameter() = 0;
    /** Message thread: the core changed the mirrored parameter. */
    virtual void parameterChanged(const ParameterAddress& address, bool changed);
    /** Applies the current value to the core's parameter; message thread, or the rendering
        thread during an offline render. */
    virtual void applyValueToCore(bool changed) = 0;
    /** Called once the core has registered this object. */
    virtual void registered() {}

    float getValue() const override { return currentValue.load(); }
    /** Any thread: the host's new normalised value. */
    void setValue(float newValue) override;
    float getDefaultValue() const override { return defaultValue; }
    float getValueForText(const juce::String& text) const override;

    /** Takes a value from the host unless the core is changing the parameter itself; changed
        says whether the value differs from the previous one. Any thread. */
    void handleValueFromHost(bool changed);

    /** Message thread, by the core's gesture operations: opens one more of the core's
        gestures on this object and returns the number open. Host values are ignored while any
        is open. */
    int openGesture() noexcept;
    /** Message thread: closes one of the core's gestures and returns the number still open;
        the next host value is then taken even when equal. */
    int closeGesture() noexcept;
    int getGestureDepth() const noexcept { return gestureDepth.load(); }

protected:
    PluginCore& getCore() const noexcept { return core; }

private:
    class ActionFromHostAsyncCaller;

    PluginCore& core;
    const float defaultValue;
    std::atomic<float> currentValue;
    std::atomic<int> gestureDepth{0};
    std::atomic<bool> gestureJustEnded{false};
    std::unique_ptr<ActionFromHostAsyncCaller> hostValueCaller;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginAutomation)
};
} // namespace kp
