#pragma once

#include <juce_graphics/juce_graphics.h>

namespace brox
{
/** Adds a closed rectangle whose corners have their own radii (each limited to half the
    shorter side; 0 or less is a sharp corner), visited clockwise from the top-left. */
void addRoundedRectangleWithRadii(juce::Path& path, juce::Rectangle<float> area, float topLeft,
                                  float topRight, float bottomLeft, float bottomRight);

/** Fills such a rectangle in the colour, leaving the graphics state as it was. */
void fillRoundedRectangleWithRadii(juce::Graphics& g, juce::Colour colour,
                                   juce::Rectangle<float> area, float topLeft, float topRight,
                                   float bottomLeft, float bottomRight);
} // namespace brox
