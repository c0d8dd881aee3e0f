#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zeltest
{
/** The X display of $DISPLAY as tests that look at the screen use it, through a connection
    kept open for the life of the process. Without a display the functions do nothing. */
namespace testDisplay
{
/** What the screen shows in the area (all of it when the area is empty); an invalid image
    without a display or outside the screen. */
juce::Image captureScreen(juce::Rectangle<int> area = {});

/** Moves the pointer to the screen position at once, as a user's move does. */
void movePointer(juce::Point<int> position);
} // namespace testDisplay
} // namespace zeltest
