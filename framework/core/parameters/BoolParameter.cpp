/*
 * Keeps an on/off state as one bool and presents it as a float, an index or a text. The float and
 * index setters reduce their input to a bool and pass it to setBoolValue, the one place that
 * writes the state after construction and reports whether it changed. The getters convert back
 * from that bool, so plain and normalised values are the same number. The default is held apart
 * and stays as constructed.
 */
#include "framework/core/parameters/BoolParameter.h"

namespace kp
{
namespace
{
constexpr float onThreshold = 0.5f;

float toFloat(bool b) noexcept
{
    return b ? 1.0f : 0.0f;
}
} // namespace

BoolParameter::BoolParameter(int hostIndex, const juce::String& id, const juce::String& name,
                             bool defaultValue_, const juce::String& offText_,
                             const juce::String& onText_, const juce::String& group)
    : Parameter(hostIndex, id, name, group), offText(offText_), onText(onText_),
      defaultValue(defaultValue_), value(defaultValue_)
{
}

BoolParameter* BoolParameter::create(int hostIndex, const juce::String& id,
                                     const juce::String& name, bool defaultValue,
                                     const juce::String& offText, const juce::String& onText,
                                     const juce::String& group)
{
    return new BoolParameter(hostIndex, id, name, defaultValue, offText, onText, group);
}

Parameter* BoolParameter::clone() const
{
    // The copy takes the current value along with the default, so the clone of a switch that is on
    // starts on.
    return new BoolParameter(*this);
}

int BoolParameter::getType() const
{
    return typeId;
}

bool BoolParameter::isNormalisable() const
{
    return true;
}

bool BoolParameter::isDiscrete() const
{
    return true;
}

bool BoolParameter::setBoolValue(bool newValue)
{
    // Compared before the write, since the old value is gone afterwards. A switch that is already
    // on returns false for setValue(0.7f), because only the resulting state counts.
    const auto changed = value != newValue;
    value = newValue;
    return changed;
}

bool BoolParameter::setNormalisedValue(float normalisedValue)
{
    return setBoolValue(normalisedValue >= onThreshold);
}

bool BoolParameter::setValue(float newValue)
{
    return setBoolValue(newValue >= onThreshold);
}

bool BoolParameter::setIndex(int index)
{
    return setBoolValue(index != 0);
}

bool BoolParameter::getBoolValue() const
{
    return value;
}

float BoolParameter::getNormalisedValue() const
{
    return toFloat(value);
}

float BoolParameter::getValue() const
{
    return toFloat(value);
}

int BoolParameter::getIndex() const
{
    return value ? 1 : 0;
}

int BoolParameter::getNumSteps() const
{
    return 2;
}

bool BoolParameter::getDefaultBoolValue() const
{
    return defaultValue;
}

float BoolParameter::getDefaultNormalisedValue() const
{
    return toFloat(defaultValue);
}

float BoolParameter::getDefaultValue() const
{
    return toFloat(defaultValue);
}

int BoolParameter::getDefaultIndex() const
{
    return defaultValue ? 1 : 0;
}

juce::String BoolParameter::getValueText(bool) const
{
    return value ? onText : offText;
}

juce::String BoolParameter::getTextForIndex(int index) const
{
    return index == 1 ? onText : offText;
}
} // namespace kp
