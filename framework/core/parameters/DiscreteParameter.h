#pragma once

#include "framework/core/parameters/Parameter.h"

namespace kp
{
/** A choice among labelled steps; its plain value is the index as a float. Indexes are kept
    within the choices: setters limit them to 0..n-1, and a NaN gives the default index. */
class DiscreteParameter : public Parameter
{
public:
    /** The class's type id, returned by getType. */
    static constexpr int typeId = 6;

    DiscreteParameter(int hostIndex, const juce::String& id, const juce::String& name,
                      int defaultIndex, const juce::StringArray& choices,
                      const juce::String& group);

    Parameter* clone() const override;
    int getType() const override;
    bool isNormalisable() const override;
    bool isDiscrete() const override;

    /** Index = x * (n - 1) rounded; index 0 with one choice. */
    bool setNormalisedValue(float normalisedValue) override;
    /** Index = the value rounded. */
    bool setValue(float newValue) override;
    bool setIndex(int newIndex) override;

    /** index / (n - 1); 0.5 with one choice. */
    float getNormalisedValue() const override;
    float getValue() const override;
    int getIndex() const override;
    /** The number of choices. */
    int getNumSteps() const override;

    float getDefaultNormalisedValue() const override;
    float getDefaultValue() const override;
    int getDefaultIndex() const override;

    /** The current choice's label; there is no unit. */
    juce::String getValueText(bool withUnit) const override;
    /** The label of a choice, empty outside the choices. */
    juce::String getTextForIndex(int index) const override;

protected:
    DiscreteParameter(const DiscreteParameter& other) = default;

    /** The index limited to the choices (0 when there are none). */
    int limitIndex(int index) const noexcept;

private:
    juce::StringArray choices;
    int defaultIndex;
    int index;

    DiscreteParameter& operator=(const DiscreteParameter&) = delete;
    JUCE_LEAK_DETECTOR(DiscreteParameter)
};
} // namespace kp
