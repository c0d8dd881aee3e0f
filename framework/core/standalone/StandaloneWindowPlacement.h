#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kp
{
/** Where a saved window rectangle goes: unchanged when it lies wholly within the union of the
    displays' user areas, otherwise moved (size kept) into the rectangle enclosing them all. */
juce::Rectangle<int> placeWithinDisplays(juce::Rectangle<int> saved,
                                         const juce::Array<juce::Rectangle<int>>& userAreas);
} // namespace kp
