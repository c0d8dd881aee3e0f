/*
 * Keeps a chosen position in a list of labels as an index and converts it to and from plain and
 * normalised floats. The float setters turn their input into an index and end in setIndex, which
 * limits it, stores it and reports a change. Texts are looked up in the same list, so the list's
 * size sets the range, the number of steps and the normalised spacing.
 */
#include "framework/core/parameters/DiscreteParameter.h"

namespace kp
{
namespace
{
// With five choices, index 3 gives 3 / 4 = 0.75. The early case also avoids dividing by zero when
// there is a single choice.
float normalisedPosition(int index, int numSteps) noexcept
{
    return numSteps <= 1 ? 0.5f : (float)index / (float)(numSteps - 1);
}
} // namespace

DiscreteParameter::DiscreteParameter(int hostIndex, const juce::String& id,
                                     const juce::String& name, int defaultIndex_,
                                     const juce::StringArray& choices_, const juce::String& group)
    : Parameter(hostIndex, id, name, group), choices(choices_), defaultIndex(0), index(0)
{
    jassert(juce::isPositiveAndBelow(defaultIndex_, choices.size()));
    // limitIndex reads choices, which the initialiser list has already filled.
    defaultIndex = limitIndex(defaultIndex_);
    index = defaultIndex;
}

Parameter* DiscreteParameter::clone() const
{
    return new DiscreteParameter(*this);
}

int DiscreteParameter::getType() const
{
    return typeId;
}

bool DiscreteParameter::isNormalisable() const
{
    return true;
}

bool DiscreteParameter::isDiscrete() const
{
    return true;
}

int DiscreteParameter::limitIndex(int i) const noexcept
{
    // The inner jmax keeps the upper limit at 0 for an empty list, where size() - 1 would be -1
    // and fall below the lower limit.
    return juce::jlimit(0, juce::jmax(0, choices.size() - 1), i);
}

bool DiscreteParameter::setNormalisedValue(float normalisedValue)
{
    const auto n = choices.size();

    if (n <= 1)
        return setIndex(0);

    // Caught before the cast below: a NaN passes through jlimit, and converting it to int is
    // undefined.
    if (std::isnan(normalisedValue))
        return setIndex(defaultIndex);

    const auto x = juce::jlimit(0.0f, 1.0f, normalisedValue);
    // Adding 0.5 and truncating rounds to the nearest index, as x is not negative. With five
    // choices, 0.6 gives 2.4 + 0.5 = 2.9, so index 2.
    return setIndex((int)(x * (float)(n - 1) + 0.5f));
}

bool DiscreteParameter::setValue(float newValue)
{
    if (std::isnan(newValue))
        return setIndex(defaultIndex);

    // Limited while still a float, so that a huge input cannot overflow the conversion to int.
    const auto v = juce::jlimit(0.0f, (float)juce::jmax(0, choices.size() - 1), newValue);
    return setIndex((int)(v + 0.5f));
}

bool DiscreteParameter::setIndex(int newIndex)
{
    const auto limited = limitIndex(newIndex);
    // Compared after limiting: with five choices, setting 9 while index 4 is chosen returns false.
    const auto changed = index != limited;
    index = limited;
    return changed;
}

float DiscreteParameter::getNormalisedValue() const
{
    return normalisedPosition(getIndex(), getNumSteps());
}

float DiscreteParameter::getValue() const
{
    return (float)index;
}

int DiscreteParameter::getIndex() const
{
    return index;
}

int DiscreteParameter::getNumSteps() const
{
    return choices.size();
}

float DiscreteParameter::getDefaultNormalisedValue() const
{
    return normalisedPosition(defaultIndex, choices.size());
}

float DiscreteParameter::getDefaultValue() const
{
    return (float)defaultIndex;
}

int DiscreteParameter::getDefaultIndex() const
{
    return defaultIndex;
}

juce::String DiscreteParameter::getValueText(bool) const
{
    return getTextForIndex(getIndex());
}

juce::String DiscreteParameter::getTextForIndex(int i) const
{
    return choices[i];
}
} // namespace kp
