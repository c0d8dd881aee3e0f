/*
 * Checks a saved window rectangle against the displays' areas and, if it sticks out, clamps each
 * axis on its own.
 */
#include "StandaloneWindowPlacement.h"

namespace kp
{
juce::Rectangle<int> placeWithinDisplays(juce::Rectangle<int> saved,
                                         const juce::Array<juce::Rectangle<int>>& userAreas)
{
    if (userAreas.isEmpty())
        return saved;

    juce::RectangleList<int> union_;
    juce::Rectangle<int> bounds = userAreas.getFirst();
    for (const auto& area : userAreas)
    {
        union_.addWithoutMerging(area);
        bounds = bounds.getUnion(area);
    }

    if (union_.containsRectangle(saved))
        return saved;

    const auto clampStart = [](int start, int size, int boundsStart, int boundsSize)
    {
        // With bounds from 0 to 1920, an 800 wide window saved at 2500 moves to 1120. One wider
        // than the bounds starts at their left edge, as the outer jmax wins.
        return juce::jmax(boundsStart,
                          juce::jmin(start, boundsStart + juce::jmax(0, boundsSize - size)));
    };
    return saved.withPosition(
        clampStart(saved.getX(), saved.getWidth(), bounds.getX(), bounds.getWidth()),
        clampStart(saved.getY(), saved.getHeight(), bounds.getY(), bounds.getHeight()));
}
} // namespace kp
