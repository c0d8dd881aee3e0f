/*
 * Builds a closed path for a rectangle with four separate corner radii and fills it on request.
 * The path walks the corners clockwise, and the straight edges arise by themselves, since each arc
 * or sharp corner is joined to the end of the one before.
 */
#include "product/editor/brox/RoundedRectangleWithRadii.h"

namespace brox
{
void addRoundedRectangleWithRadii(juce::Path& path, juce::Rectangle<float> area, float topLeft,
                                  float topRight, float bottomLeft, float bottomRight)
{
    // In a 100 by 40 area the limit is 20, so a radius of 30 becomes 20 and two arcs on one side
    // cannot overlap.
    const auto limit = juce::jmin(area.getWidth() / 2.0f, area.getHeight() / 2.0f);
    const auto halfPi = juce::MathConstants<float>::halfPi;

    struct Corner
    {
        float radius;
        juce::Point<float> point;
        /** From the corner towards the arc's centre, per unit of radius. */
        juce::Point<float> inwards;
    };
    // Clockwise order, so bottomRight comes before bottomLeft, unlike in the parameter list. The
    // angle computed from the index below depends on it.
    const Corner corners[] = {
        {topLeft, area.getTopLeft(), {1.0f, 1.0f}},
        {topRight, area.getTopRight(), {-1.0f, 1.0f}},
        {bottomRight, area.getBottomRight(), {-1.0f, -1.0f}},
        {bottomLeft, area.getBottomLeft(), {1.0f, -1.0f}},
    };

    for (int i = 0; i < 4; ++i)
    {
        const auto& corner = corners[i];
        const auto radius = juce::jmin(corner.radius, limit);
        const auto first = i == 0;

        if (radius <= 0.0f)
        {
            if (first)
                path.startNewSubPath(corner.point);
            else
                path.lineTo(corner.point);
            continue;
        }

        const auto centre = corner.point + corner.inwards * radius;
        // JUCE measures arc angles clockwise from twelve o'clock: the top-left arc runs from -90
        // to 0 degrees, the top-right one from 0 to 90.
        const auto from = -halfPi + (float)i * halfPi;
        path.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, from, from + halfPi, first);
    }

    path.closeSubPath();
}

void fillRoundedRectangleWithRadii(juce::Graphics& g, juce::Colour colour,
                                   juce::Rectangle<float> area, float topLeft, float topRight,
                                   float bottomLeft, float bottomRight)
{
    juce::Path path;
    addRoundedRectangleWithRadii(path, area, topLeft, topRight, bottomLeft, bottomRight);
    juce::Graphics::ScopedSaveState state(g);
    g.setColour(colour);
    g.fillPath(path);
}
} // namespace brox
