/*
 * Applies sets of colours and properties to a component, adding or overwriting entries and leaving
 * those not named untouched.
 */
#include "framework/ui/widgets/ComponentOptions.h"

namespace kp
{
void setColours(juce::Component& component, const ColourMap& colours)
{
    for (const auto& [id, colour] : colours)
        component.setColour(id, colour);
}

void copyProperties(juce::Component& component, const juce::NamedValueSet& properties)
{
    for (const auto& property : properties)
        component.getProperties().set(property.name, property.value);
}
} // namespace kp
