#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** Adds a closed sub-path around the rectangle, clockwise from the top-left, with corners of
    the given radius where flagged and square corners elsewhere. */
void addRoundedRectangle(juce::Path&, bool topLeft, bool topRight, bool bottomRight,
                         bool bottomLeft, juce::Rectangle<float>, float cornerSize);

/** Fills that shape with the current colour or fill. */
void fillRoundedRectangle(juce::Graphics&, juce::Rectangle<float>, bool topLeft, bool topRight,
                          bool bottomRight, bool bottomLeft, float cornerSize);

/** Strokes the outline of that shape. */
void drawRoundedRectangle(juce::Graphics&, juce::Rectangle<float>, bool topLeft, bool topRight,
                          bool bottomRight, bool bottomLeft, float cornerSize, float lineThickness);
} // namespace kp
