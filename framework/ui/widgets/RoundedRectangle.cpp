/*
 * Builds a closed outline whose corners are rounded or square independently, then fills or strokes
 * it. Both drawing calls share one path builder, which walks the sides in order and puts either a
 * quarter arc or a plain point at each corner.
 */
#include "framework/ui/widgets/RoundedRectangle.h"

namespace kp
{
namespace
{
using juce::MathConstants;

/** A quarter arc around the centre, swept from -pi/2 to 0 of an ellipse turned by rotation. */
void addCorner(juce::Path& path, float centreX, float centreY, float radius, float rotation)
{
    // The final false continues the current sub-path, so the arc joins the edge before it instead
    // of opening a new shape.
    path.addCentredArc(centreX, centreY, radius, radius, rotation, -MathConstants<float>::halfPi,
                       0.0f, false);
}

juce::Path roundedRectangle(juce::Rectangle<float> r, bool topLeft, bool topRight, bool bottomRight,
                            bool bottomLeft, float cornerSize)
{
    juce::Path path;
    addRoundedRectangle(path, topLeft, topRight, bottomRight, bottomLeft, r, cornerSize);
    return path;
}
} // namespace

void addRoundedRectangle(juce::Path& path, bool topLeft, bool topRight, bool bottomRight,
                         bool bottomLeft, juce::Rectangle<float> rect, float cornerSize)
{
    const auto x = rect.getX();
    const auto y = rect.getY();
    const auto w = rect.getWidth();
    const auto h = rect.getHeight();
    // The radius is not clamped: where both corners of a side are rounded, it must not exceed half
    // that side, or the edge between them runs backwards.
    const auto r = cornerSize;

    if (topLeft)
    {
        path.startNewSubPath(x, y + r);
        // JUCE measures angles clockwise from the top, so the unrotated arc runs from the left
        // side to the top edge; each later corner adds a quarter turn.
        addCorner(path, x + r, y + r, r, 0.0f);
    }
    else
    {
        path.startNewSubPath(x, y);
    }

    if (topRight)
    {
        // For a rectangle at (0, 0), 100 wide with radius 10, the edge stops at x = 90 and the arc
        // ends at (100, 10).
        path.lineTo(x + w - r, y);
        addCorner(path, x + w - r, y + r, r, MathConstants<float>::halfPi);
    }
    else
    {
        path.lineTo(x + w, y);
    }

    if (bottomRight)
    {
        path.lineTo(x + w, y + h - r);
        addCorner(path, x + w - r, y + h - r, r, MathConstants<float>::pi);
    }
    else
    {
        path.lineTo(x + w, y + h);
    }

    if (bottomLeft)
    {
        path.lineTo(x + r, y + h);
        addCorner(path, x + r, y + h - r, r, 1.5f * MathConstants<float>::pi);
    }
    else
    {
        path.lineTo(x, y + h);
    }

    path.closeSubPath();
}

void fillRoundedRectangle(juce::Graphics& g, juce::Rectangle<float> r, bool topLeft, bool topRight,
                          bool bottomRight, bool bottomLeft, float cornerSize)
{
    g.fillPath(roundedRectangle(r, topLeft, topRight, bottomRight, bottomLeft, cornerSize));
}

void drawRoundedRectangle(juce::Graphics& g, juce::Rectangle<float> r, bool topLeft, bool topRight,
                          bool bottomRight, bool bottomLeft, float cornerSize, float lineThickness)
{
    // The stroke is centred on the outline, so half the thickness falls outside the rectangle.
    g.strokePath(roundedRectangle(r, topLeft, topRight, bottomRight, bottomLeft, cornerSize),
                 juce::PathStrokeType(lineThickness));
}
} // namespace kp
