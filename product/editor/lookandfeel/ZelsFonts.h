#pragma once

#include <juce_graphics/juce_graphics.h>

/** Typefaces of the global resources' store for the family's look-and-feels. Message thread. */
namespace ZelsFonts
{
/** The store's typeface of that name; null when the resources or the typeface are missing. */
juce::Typeface::Ptr getTypeface(const juce::String& name);

/** The store's typeface at the height; JUCE's default typeface when it is missing. */
juce::Font getFont(const juce::String& typefaceName, float height);
} // namespace ZelsFonts
