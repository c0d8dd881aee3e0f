#pragma once

#include <juce_graphics/juce_graphics.h>

/** The toolbar's icons: open outlines in a 60 x 60 frame, stroked 3.5 units wide. */
namespace toolbaricons
{
inline constexpr float frameSize = 60.0f;
inline constexpr float strokeWidth = 3.5f;

inline juce::Rectangle<float> getFrame() { return {0.0f, 0.0f, frameSize, frameSize}; }

/** A stem from the centre up through the gap of an open ring. */
juce::Path makePower();
/** Chevrons pointing left, right and down. */
juce::Path makeLeftChevron();
juce::Path makeRightChevron();
juce::Path makeDownChevron();
/** Three quarters of a ring ending in an arrow head on the left (undo) or the right (redo). */
juce::Path makeUndo();
juce::Path makeRedo();
/** Three horizontal lines. */
juce::Path makeBurger();
} // namespace toolbaricons
