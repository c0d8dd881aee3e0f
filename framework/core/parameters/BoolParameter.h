#pragma once

#include "framework/core/parameters/Parameter.h"

namespace kp
{
/** An off/on switch with a text for each state (index 0 and 1). Plain and normalised values
    are 0 or 1; any number from 0.5 up switches it on. */
class BoolParameter : public Parameter
{
public:
    /** The class's type id, returned by getType. */
    static constexpr int typeId = 4;

    BoolParameter(int hostIndex, const juce::String& id, const juce::String& name,
                  bool defaultValue, const juce::String& offText, const juce::String& onText,
                  const juce::String& group);

    /** A new parameter that the caller owns. */
    static BoolParameter* create(int hostIndex, const juce::String& id, const juce::String& name,
                                 bool defaultValue, const juce::String& offText,
                                 const juce::String& onText, const juce::String& group);

    Parameter* clone() const override;
    int getType() const override;
    bool isNormalisable() const override;
    bool isDiscrete() const override;

    bool setBoolValue(bool newValue) override;
    /** On from 0.5 up; a NaN switches it off. */
    bool setNormalisedValue(float normalisedValue) override;
    /** On from 0.5 up; a NaN switches it off. */
    bool setValue(float newValue) override;
    /** On for any index but 0. */
    bool setIndex(int index) override;

    bool getBoolValue() const override;
    float getNormalisedValue() const override;
    float getValue() const override;
    int getIndex() const override;
    int getNumSteps() const override;

    bool getDefaultBoolValue() const override;
    float getDefaultNormalisedValue() const override;
    float getDefaultValue() const override;
    int getDefaultIndex() const override;

    /** The on or off text; there is no unit. */
    juce::String getValueText(bool withUnit) const override;
    /** The on text for 1, the off text for anything else. */
    juce::String getTextForIndex(int index) const override;

protected:
    BoolParameter(const BoolParameter& other) = default;

private:
    juce::String offText;
    juce::String onText;
    bool defaultValue;
    bool value;

    BoolParameter& operator=(const BoolParameter&) = delete;
    JUCE_LEAK_DETECTOR(BoolParameter)
};
} // namespace kp
