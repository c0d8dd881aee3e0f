#pragma once

#include <juce_graphics/juce_graphics.h>

// Drawing steps shared by the pictures, all in logical pixels.
namespace artwork
{
enum class Weight
{
    regular,
    semibold,
    bold
};

/** Loads the faces the legends are set in; false when a file does not load. */
bool loadTypefaces(const juce::File& regular, const juce::File& semibold, const juce::File& bold);

juce::Font font(float height, Weight weight, float tracking = 0.0f);

/** Legend text filled into the surface: a dark edge above, a faint light edge below. */
void drawLegend(juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                juce::Justification justification, const juce::Font& font, juce::Colour ink);

/** Horizontal streaks of brushed metal over base. */
void fillBrushed(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour base, int seed);

/** Glossy enamel: a soft top light over base with fine speckle. */
void fillEnamel(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour base, int seed);

/** A bright top edge and a dark bottom edge, as a plate's bevel. */
void drawBevel(juce::Graphics& g, juce::Rectangle<float> area, float depth, bool raised);

/** A chrome slotted screw head. */
void drawScrew(juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle);

/** A blurred shadow of the path. */
void drawShadow(juce::Graphics& g, const juce::Path& path, juce::Point<int> offset, int radius,
                float alpha);

/** A circle of polished metal lit from the top left. */
void fillChrome(juce::Graphics& g, juce::Point<float> centre, float radius);

/** The point at radius from centre at angle (radians, 0 = up, clockwise). */
juce::Point<float> polar(juce::Point<float> centre, float radius, float angle);
} // namespace artwork
