/*
 * Builds the toolbar icons as juce::Path outlines from fixed coordinates in the 60 x 60 frame. The
 * chevrons go through a helper that joins points, undo and redo through one that sweeps part of a
 * ring and adds an arrow head. A new path is made on every call and no state is kept.
 */
#include "product/editor/toolbar/ToolbarIcons.h"

namespace toolbaricons
{
namespace
{
constexpr float centre = 30.0f;
constexpr float pi = juce::MathConstants<float>::pi;

// Needs at least one point: the first is read before the loop tests for the end.
juce::Path makePolyline(std::initializer_list<juce::Point<float>> points)
{
    juce::Path path;
    auto point = points.begin();
    path.startNewSubPath(*point);

    while (++point != points.end())
        path.lineTo(*point);

    return path;
}

/** The ring from one angle to the other, then a closed arrow head pointing down whose tip lies
    4 units below the ring's end. */
juce::Path makeTurningArrow(float fromRadians, float toRadians)
{
    constexpr float radius = 16.0f, head = 4.0f;

    juce::Path path;
    path.addCentredArc(centre, centre, radius, radius, 0.0f, fromRadians, toRadians, true);
    const auto end = path.getCurrentPosition();
    path.startNewSubPath(end.x - head, end.y);
    path.lineTo(end.x, end.y + head);
    path.lineTo(end.x + head, end.y);
    path.closeSubPath();
    return path;
}
} // namespace

juce::Path makePower()
{
    constexpr float radius = 20.0f;

    juce::Path path;
    path.startNewSubPath(centre, centre);
    path.lineTo(centre, 5.0f);
    // JUCE measures arc angles clockwise from twelve o'clock, so the ring runs from 30 to 330
    // degrees and leaves a gap of 60 degrees for the stem.
    path.addCentredArc(centre, centre, radius, radius, 0.0f, pi / 6.0f, 11.0f * pi / 6.0f, true);
    return path;
}

juce::Path makeLeftChevron()
{
    return makePolyline({{35.0f, 12.0f}, {22.0f, 30.0f}, {35.0f, 48.0f}});
}

juce::Path makeRightChevron()
{
    return makePolyline({{25.0f, 12.0f}, {38.0f, 30.0f}, {25.0f, 48.0f}});
}

juce::Path makeDownChevron()
{
    return makePolyline({{19.0f, 20.0f}, {30.0f, 40.0f}, {41.0f, 20.0f}});
}

juce::Path makeUndo()
{
    // Sweeps from the bottom over the right and the top to the left, ending at (14, 30) with the
    // tip at (14, 34).
    return makeTurningArrow(pi, -pi / 2.0f);
}

juce::Path makeRedo()
{
    return makeTurningArrow(-pi, pi / 2.0f);
}

juce::Path makeBurger()
{
    juce::Path path;

    for (const auto y : {15.0f, 30.0f, 45.0f})
    {
        path.startNewSubPath(12.0f, y);
        path.lineTo(48.0f, y);
    }

    return path;
}
} // namespace toolbaricons
