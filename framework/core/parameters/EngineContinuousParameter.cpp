/*
 * Holds a plain value, stored in FloatParameter, next to its normalised position, and keeps the
 * two in step through EffectRegistry. The conversions depend on the owner's engine type and the
 * engine index, so the setters refuse to work without an owner. The normalised default cannot be
 * worked out at construction either; effectAssigned fills it in once the owner is known. Changes
 * are judged by the normalised position, not by the plain value.
 */
#include "framework/core/parameters/EngineContinuousParameter.h"

#include "dsp/core/EffectRegistry.h"
#include "framework/core/setup/Effect.h"

namespace kp
{
namespace
{
constexpr float changeThreshold = 1.0e-6f;
} // namespace

EngineContinuousParameter::EngineContinuousParameter(int hostIndex, const juce::String& id,
                                                     const juce::String& name,
                                                     const juce::String& unit,
                                                     const juce::String& group, float defaultValue)
    : FloatParameter(hostIndex, id, name, unit, group, defaultValue)
{
}

EngineContinuousParameter*
EngineContinuousParameter::create(int hostIndex, const juce::String& id, const juce::String& name,
                                  int engineIndex, const juce::String& unit,
                                  const juce::String& group, float defaultValue)
{
    auto* parameter = new EngineContinuousParameter(hostIndex, id, name, unit, group, defaultValue);
    parameter->setEngineIndex(engineIndex);
    return parameter;
}

Parameter* EngineContinuousParameter::clone() const
{
    return new EngineContinuousParameter(*this);
}

int EngineContinuousParameter::getType() const
{
    return typeId;
}

bool EngineContinuousParameter::isNormalisable() const
{
    return true;
}

int EngineContinuousParameter::getEngineType() const noexcept
{
    // Needs an owner: the setters check for one before they get here, and effectAssigned relies on
    // it being set already.
    return getOwner()->getEngineType();
}

float EngineContinuousParameter::limitToRange(float value) const noexcept
{
    const auto type = getEngineType();
    const auto engineIndex = getEngineIndex();

    if (EffectRegistry::parameterTable(type) == nullptr || engineIndex < 0)
        return value;

    // The range is what the travel reaches, which includes the special ends of some curves
    // (the off value -1000, or 0 and 1000) that lie outside the row's minimum and maximum.
    const auto atStart = EffectRegistry::normalisedToValue(type, engineIndex, 0.0f);
    // The two ends are sorted below because jlimit needs the lower limit first, and a curve may
    // fall as the travel rises.
    const auto atEnd = EffectRegistry::normalisedToValue(type, engineIndex, 1.0f);
    return juce::jlimit(juce::jmin(atStart, atEnd), juce::jmax(atStart, atEnd), value);
}

bool EngineContinuousParameter::storeNormalised(float newNormalised) noexcept
{
    // The new position is stored even when the step is too small to report: moving from 0.5 to
    // 0.5000005 is kept but returns false.
    const auto changed = std::abs(normalised - newNormalised) > changeThreshold;
    normalised = newNormalised;
    return changed;
}

bool EngineContinuousParameter::setNormalisedValue(float normalisedValue)
{
    jassert(getOwner() != nullptr); // conversions need the owner's engine type

    if (getOwner() == nullptr)
        return false;

    // Before effectAssigned has run, the default is still -1, so a NaN ends up at 0 here.
    const auto x = std::isnan(normalisedValue) ? juce::jlimit(0.0f, 1.0f, defaultNormalised)
                                               : juce::jlimit(0.0f, 1.0f, normalisedValue);

    // The normalised value read back from this parameter keeps the plain value it came from:
    // converting it back would move a loaded 3.2 to 3.19999981.
    if (x == normalised)
        return false;

    // The result of storeValue is dropped on purpose of the rule above: storeNormalised alone
    // decides what counts as a change.
    storeValue(EffectRegistry::normalisedToValue(getEngineType(), getEngineIndex(), x));
    return storeNormalised(x);
}

bool EngineContinuousParameter::setValue(float newValue)
{
    jassert(getOwner() != nullptr); // conversions need the owner's engine type

    if (getOwner() == nullptr)
        return false;

    const auto value = limitToRange(std::isnan(newValue) ? getDefaultValue() : newValue);
    // The limited number itself is stored, not one converted back from the position, so a 3.2
    // within the range reads back as 3.2.
    storeValue(value);
    return storeNormalised(
        EffectRegistry::valueToNormalised(getEngineType(), getEngineIndex(), value));
}

float EngineContinuousParameter::getNormalisedValue() const
{
    return normalised;
}

float EngineContinuousParameter::getDefaultNormalisedValue() const
{
    return defaultNormalised;
}

void EngineContinuousParameter::effectAssigned()
{
    defaultNormalised =
        EffectRegistry::valueToNormalised(getEngineType(), getEngineIndex(), getDefaultValue());

    // A negative position means that none has been set yet. It then takes the default, matching
    // the plain value from construction; a position that is already set, such as one copied by
    // clone, is kept.
    if (normalised < 0.0f)
        normalised = defaultNormalised;
}
} // namespace kp
