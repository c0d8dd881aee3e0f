#pragma once

#include "framework/core/parameters/DiscreteParameter.h"

namespace kp
{
/** A choice that the setup sends to its engine as its index. */
class EngineDiscreteParameter : public DiscreteParameter
{
public:
    /** The class's type id, returned by getType. */
    static constexpr int typeId = 7;

    EngineDiscreteParameter(int hostIndex, const juce::String& id, const juce::String& name,
                            int defaultIndex, const juce::StringArray& choices,
                            const juce::String& group);

    /** A new parameter bound to the engine's parameter engineIndex; the caller owns it. */
    static EngineDiscreteParameter* create(int hostIndex, const juce::String& id,
                                           const juce::String& name, int engineIndex,
                                           int defaultIndex, const juce::StringArray& choices,
                                           const juce::String& group);

    Parameter* clone() const override;
    int getType() const override;

private:
    EngineDiscreteParameter(const EngineDiscreteParameter& other) = default;

    EngineDiscreteParameter& operator=(const EngineDiscreteParameter&) = delete;
    JUCE_LEAK_DETECTOR(EngineDiscreteParameter)
};
} // namespace kp
