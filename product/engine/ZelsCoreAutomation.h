#pragma once

#include "framework/core/processor/PluginAutomation.h"
#include "product/engine/ZelsCore.h"

/** The host-visible mirror of one parameter of the core's current setup, with the host id "za"
    followed by the parameter's id.

    Threads: as kp::PluginAutomation; values reach the core on the message thread (or on the
    rendering thread of an offline render, then without notifying the core's listeners). */
class ZelsCore::Automation : public kp::PluginAutomation
{
public:
    /** The prefix of every host id. */
    static constexpr const char* hostIdPrefix = "za";

    /** Named after the parameter's display name, with its default normalised value. Message
        thread, while the core has its setup. */
    Automation(kp::PluginCore& core, const kp::ParameterAddress& address);

    /** Same effect index and exactly the same id. */
    bool refersTo(const kp::ParameterAddress& other) const override;
    /** Sends the setup's normalised value to the host. */
    void updateFromParameter() override;
    /** Sets the setup parameter to the automation's value; the listeners are told only on the
        message thread (or without a message manager). */
    void applyValueToCore(bool changed) override;

private:
    const kp::ParameterAddress address;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Automation)
};
