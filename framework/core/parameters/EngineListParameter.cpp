/*
 * Binds a ListParameter to an engine parameter and gives it a type id of its own. create splits
 * the choices into a label list and a value list for the constructor, which passes them to the
 * base and sets the engine index itself, so direct construction binds the parameter too.
 */
#include "framework/core/parameters/EngineListParameter.h"

namespace kp
{
EngineListParameter::EngineListParameter(int hostIndex, const juce::String& id,
                                         const juce::String& name, int engineIndex,
                                         int defaultIndex, const juce::StringArray& labels,
                                         const juce::Array<float>& values,
                                         const juce::String& group)
    : ListParameter(hostIndex, id, name, defaultIndex, labels, values, group)
{
    setEngineIndex(engineIndex);
}

EngineListParameter* EngineListParameter::create(int hostIndex, const juce::String& id,
                                                 const juce::String& name, int engineIndex,
                                                 int defaultIndex,
                                                 const ListParameter::Choices& choices,
                                                 const juce::String& group)
{
    juce::StringArray labels;
    juce::Array<float> values;

    // Both lists grow in the same pass, so position i in each belongs to the same choice. Skipping
    // an entry in just one would pair later labels with the wrong values.
    for (const auto& choice : choices)
    {
        labels.add(choice.label);
        values.add(choice.value);
    }

    return new EngineListParameter(hostIndex, id, name, engineIndex, defaultIndex, labels, values,
                                   group);
}

Parameter* EngineListParameter::clone() const
{
    return new EngineListParameter(*this);
}

int EngineListParameter::getType() const
{
    return typeId;
}
} // namespace kp
