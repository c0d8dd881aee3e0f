#pragma once

#include "framework/core/parameters/Parameter.h"

namespace kp
{
/** A continuous plain value with a unit code that decides its display text. It has no
    normalised form, no index and no steps, and keeps any value it is given. */
class FloatParameter : public Parameter
{
public:
    /** The class's type id, returned by getType. */
    static constexpr int typeId = 3;

    /** Value and default start at defaultValue. */
    FloatParameter(int hostIndex, const juce::String& id, const juce::String& name,
                   const juce::String& unit, const juce::String& group, float defaultValue);

    Parameter* clone() const override;
    int getType() const override;
    bool isNormalisable() const override;
    bool isDiscrete() const override;

    bool setValue(float newValue) override;
    float getValue() const override;
    float getDefaultValue() const override;
    juce::String getUnit() const override;

    /** The value formatted by its unit code, e.g. "1.50 kHz", "250 ms", "-oo", "4.0:1". */
    juce::String getValueText(bool withUnit) const override;

protected:
    FloatParameter(const FloatParameter& other) = default;

    /** Stores the plain value; returns whether it differed. */
    bool storeValue(float newValue) noexcept;

private:
    juce::String unit;
    float defaultValue;
    float value;

    FloatParameter& operator=(const FloatParameter&) = delete;
    JUCE_LEAK_DETECTOR(FloatParameter)
};
} // namespace kp
