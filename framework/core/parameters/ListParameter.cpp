/*
 * Turns plain values into choice indices and back: setValue finds the nearest entry and passes its
 * index to setIndex, while the getters look a value up by index. The labels go to the base class;
 * the values stay here, in the same order.
 */
#include "framework/core/parameters/ListParameter.h"

#include <algorithm>

namespace kp
{
void ListParameter::Choices::add(const juce::String& label, float value)
{
    add(Choice{label, value});
}

ListParameter::ListParameter(int hostIndex, const juce::String& id, const juce::String& name,
                             int defaultIndex, const juce::StringArray& labels,
                             const juce::Array<float>& values_, const juce::String& group)
    : DiscreteParameter(hostIndex, id, name, defaultIndex, labels, group), values(values_)
{
    jassert(labels.size() == values.size());
}

Parameter* ListParameter::clone() const
{
    return new ListParameter(*this);
}

int ListParameter::getType() const
{
    return typeId;
}

bool ListParameter::setValue(float newValue)
{
    if (std::isnan(newValue))
        return setIndex(getDefaultIndex());

    return setIndex(findNearestIndex(newValue));
}

int ListParameter::findNearestIndex(float value) const noexcept
{
    const auto n = values.size();

    // An empty array has no lowest or highest entry to dereference below.
    if (n < 2)
        return 0;

    const auto [lowest, highest] = std::minmax_element(values.begin(), values.end());
    // Clamping keeps infinite input usable: unclamped, it would be equally far from every entry
    // and pick index 0.
    const auto v = juce::jlimit(*lowest, *highest, value);

    auto best = 0;
    auto bestDistance = std::abs(v - values.getUnchecked(0));

    // The strict comparison on a downward scan settles ties: with values 0, 1, 2 and input 1.5,
    // index 2 is met first and the equally distant index 1 does not replace it.
    for (auto i = n - 1; i >= 1; --i)
    {
        const auto distance = std::abs(v - values.getUnchecked(i));

        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }

    return best;
}

float ListParameter::getValue() const
{
    return values[getIndex()];
}

float ListParameter::getDefaultValue() const
{
    return values[getDefaultIndex()];
}
} // namespace kp
