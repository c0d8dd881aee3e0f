#pragma once

#include "framework/core/parameters/BoolParameter.h"

namespace kp
{
/** A switch that the setup sends to its engine as exactly 0 or 1. */
class EngineBoolParameter : public BoolParameter
{
public:
    /** The class's type id, returned by getType. */
    static constexpr int typeId = 5;

    EngineBoolParameter(int hostIndex, const juce::String& id, const juce::String& name,
                        bool defaultValue, const juce::String& offText, const juce::String& onText,
                        const juce::String& group);

    /** A new parameter bound to the engine's parameter engineIndex; the caller owns it. */
    static EngineBoolParameter* create(int hostIndex, const juce::String& id,
                                       const juce::String& name, int engineIndex, bool defaultValue,
                                       const juce::String& offText, const juce::String& onText,
                                       const juce::String& group);

    Parameter* clone() const override;
    int getType() const override;

private:
    EngineBoolParameter(const EngineBoolParameter& other) = default;

    EngineBoolParameter& operator=(const EngineBoolParameter&) = delete;
    JUCE_LEAK_DETECTOR(EngineBoolParameter)
};
} // namespace kp
