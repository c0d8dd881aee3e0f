/*
 * Adds an engine index and a type id of its own to the choice in DiscreteParameter, which keeps
 * the index within its list and converts it. The constructor does not take the engine index, so
 * create sets it right after construction.
 */
#include "framework/core/parameters/EngineDiscreteParameter.h"

namespace kp
{
EngineDiscreteParameter::EngineDiscreteParameter(int hostIndex, const juce::String& id,
                                                 const juce::String& name, int defaultIndex,
                                                 const juce::StringArray& choices,
                                                 const juce::String& group)
    : DiscreteParameter(hostIndex, id, name, defaultIndex, choices, group)
{
}

// engineIndex and defaultIndex are neighbouring ints, so swapping them still compiles: the first
// picks the engine's parameter, the second the initial choice.
EngineDiscreteParameter* EngineDiscreteParameter::create(int hostIndex, const juce::String& id,
                                                         const juce::String& name, int engineIndex,
                                                         int defaultIndex,
                                                         const juce::StringArray& choices,
                                                         const juce::String& group)
{
    auto* parameter =
        new EngineDiscreteParameter(hostIndex, id, name, defaultIndex, choices, group);
    parameter->setEngineIndex(engineIndex);
    return parameter;
}

Parameter* EngineDiscreteParameter::clone() const
{
    return new EngineDiscreteParameter(*this);
}

int EngineDiscreteParameter::getType() const
{
    return typeId;
}
} // namespace kp
