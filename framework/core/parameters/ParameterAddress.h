#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Names one parameter of a setup: the index of its effect within the setup and its id. */
struct ParameterAddress
{
    /** Effect 0, the parameter with that id. */
    explicit ParameterAddress(const juce::String& id) : parameterId(id) {}

    bool operator==(const ParameterAddress& other) const noexcept
    {
        return effectIndex == other.effectIndex && parameterId == other.parameterId;
    }

    bool operator!=(const ParameterAddress& other) const noexcept { return !(*this == other); }

    int effectIndex = 0;
    juce::String parameterId;
};
} // namespace kp
