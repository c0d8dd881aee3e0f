#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

namespace kp
{
/** Colours by JUCE colour id, applied in ascending id order. */
using ColourMap = std::map<int, juce::Colour>;

/** Sets every colour of the map on the component. */
void setColours(juce::Component&, const ColourMap&);

/** Copies every property of the set into the component's properties. */
void copyProperties(juce::Component&, const juce::NamedValueSet&);
} // namespace kp
