#pragma once

#include "framework/core/parameters/FloatParameter.h"

namespace kp
{
/** A continuous value of a DSP engine parameter. Plain and normalised values convert through
    the effect registry's row for the owner's engine type and the engine index, so conversions
    need an owner. Plain values are limited to the row's range and normalised values to 0..1;
    a NaN gives the default. */
class EngineContinuousParameter : public FloatParameter
{
public:
    /** The class's type id, returned by getType. */
    static constexpr int typeId = 2;

    /** The normalised values are unknown (-1) until an effect takes the parameter. */
    EngineContinuousParameter(int hostIndex, const juce::String& id, const juce::String& name,
                              const juce::String& unit, const juce::String& group,
                              float defaultValue);

    /** A new parameter bound to the engine's parameter engineIndex; the caller owns it. */
    static EngineContinuousParameter* create(int hostIndex, const juce::String& id,
                                             const juce::String& name, int engineIndex,
                                             const juce::String& unit, const juce::String& group,
                                             float defaultValue);

    Parameter* clone() const override;
    int getType() const override;
    bool isNormalisable() const override;

    /** Changed when the normalised value moved by more than 1e-6; the current normalised value
        leaves the plain value as it is. */
    bool setNormalisedValue(float normalisedValue) override;
    /** Changed when the normalised value moved by more than 1e-6. */
    bool setValue(float newValue) override;
    float getNormalisedValue() const override;
    float getDefaultNormalisedValue() const override;

    /** Learns the default normalised value from the owner's engine type. */
    void effectAssigned() override;

private:
    EngineContinuousParameter(const EngineContinuousParameter& other) = default;

    int getEngineType() const noexcept;
    /** The value within the values that the travel 0..1 reaches; unchanged for an unknown
        engine type. */
    float limitToRange(float value) const noexcept;
    bool storeNormalised(float newNormalised) noexcept;

    float defaultNormalised = -1.0f;
    float normalised = -1.0f;

    EngineContinuousParameter& operator=(const EngineContinuousParameter&) = delete;
    JUCE_LEAK_DETECTOR(EngineContinuousParameter)
};
} // namespace kp
