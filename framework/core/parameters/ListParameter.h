#pragma once

#include "framework/core/parameters/DiscreteParameter.h"

namespace kp
{
/** A choice among labelled values; its plain value is the chosen value, and a plain value
    selects the choice with the nearest value. */
class ListParameter : public DiscreteParameter
{
public:
    /** The class's type id, returned by getType. */
    static constexpr int typeId = 8;

    /** One labelled value. */
    struct Choice
    {
        juce::String label;
        float value = 0.0f;
    };

    /** The labelled values of a list, in order. */
    class Choices : public juce::Array<Choice>
    {
    public:
        using juce::Array<Choice>::add;

        /** Appends one labelled value. */
        void add(const juce::String& label, float value);
    };

    /** labels and values hold one entry per choice. */
    ListParameter(int hostIndex, const juce::String& id, const juce::String& name, int defaultIndex,
                  const juce::StringArray& labels, const juce::Array<float>& values,
                  const juce::String& group);

    Parameter* clone() const override;
    int getType() const override;

    /** Selects the choice whose value is nearest; on a tie the first choice wins, otherwise
        the last of the tied ones. Values beyond the list's range select its end. */
    bool setValue(float newValue) override;
    float getValue() const override;
    float getDefaultValue() const override;

protected:
    ListParameter(const ListParameter& other) = default;

private:
    int findNearestIndex(float value) const noexcept;

    juce::Array<float> values;

    ListParameter& operator=(const ListParameter&) = delete;
    JUCE_LEAK_DETECTOR(ListParameter)
};
} // namespace kp
