/*
 * Adds an engine index and a type id of its own to the switch in BoolParameter, which keeps the
 * state and does the conversions. The constructor does not take the engine index, so create is the
 * route that binds the parameter as it builds it.
 */
#include "framework/core/parameters/EngineBoolParameter.h"

namespace kp
{
EngineBoolParameter::EngineBoolParameter(int hostIndex, const juce::String& id,
                                         const juce::String& name, bool defaultValue,
                                         const juce::String& offText, const juce::String& onText,
                                         const juce::String& group)
    : BoolParameter(hostIndex, id, name, defaultValue, offText, onText, group)
{
}

EngineBoolParameter* EngineBoolParameter::create(int hostIndex, const juce::String& id,
                                                 const juce::String& name, int engineIndex,
                                                 bool defaultValue, const juce::String& offText,
                                                 const juce::String& onText,
                                                 const juce::String& group)
{
    auto* parameter =
        new EngineBoolParameter(hostIndex, id, name, defaultValue, offText, onText, group);
    parameter->setEngineIndex(engineIndex);
    return parameter;
}

Parameter* EngineBoolParameter::clone() const
{
    // Without this override the inherited clone would build a plain BoolParameter, and getType on
    // the copy would return the wrong id.
    return new EngineBoolParameter(*this);
}

int EngineBoolParameter::getType() const
{
    return typeId;
}
} // namespace kp
