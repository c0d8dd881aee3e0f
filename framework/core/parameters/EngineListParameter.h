#pragma once

#include "framework/core/parameters/ListParameter.h"

namespace kp
{
/** A list choice that the setup sends to its engine as the chosen value. */
class EngineListParameter : public ListParameter
{
public:
    /** The class's type id, returned by getType. */
    static constexpr int typeId = 9;

    /** labels and values hold one entry per choice. */
    EngineListParameter(int hostIndex, const juce::String& id, const juce::String& name,
                        int engineIndex, int defaultIndex, const juce::StringArray& labels,
                        const juce::Array<float>& values, const juce::String& group);

    /** A new parameter bound to the engine's parameter engineIndex; the caller owns it. */
    static EngineListParameter* create(int hostIndex, const juce::String& id,
                                       const juce::String& name, int engineIndex, int defaultIndex,
                                       const ListParameter::Choices& choices,
                                       const juce::String& group);

    Parameter* clone() const override;
    int getType() const override;

private:
    EngineListParameter(const EngineListParameter& other) = default;

    EngineListParameter& operator=(const EngineListParameter&) = delete;
    JUCE_LEAK_DETECTOR(EngineListParameter)
};
} // namespace kp
