/*
 * Measures the area a component's children cover and sizes the component to it.
 */
#include "framework/ui/widgets/ChildrenBounds.h"

namespace kp
{
juce::Rectangle<int> getChildrenBounds(const juce::Component& component, bool includeInvisible)
{
    juce::Rectangle<int> bounds;

    for (int i = component.getNumChildComponents(); --i >= 0;)
    {
        const auto* child = component.getChildComponent(i);

        if (!includeInvisible && !child->isVisible())
            continue;

        const auto childBounds = child->getBounds();

        if (childBounds.getWidth() <= 0 || childBounds.getHeight() <= 0)
            continue;

        // The first child that counts replaces the empty start value; later ones extend it.
        bounds = bounds.isEmpty() ? childBounds : bounds.getUnion(childBounds);
    }

    return bounds;
}

void setSizeToFitChildren(juce::Component& component, bool includeInvisible,
                          bool repeatLeftMarginAtRight, bool repeatTopMarginAtBottom)
{
    const auto r = getChildrenBounds(component, includeInvisible);
    // A child at x 10 with width 100 gives 110, or 120 with the margin repeated. Children starting
    // at or left of 0 add no margin.
    const auto width = r.getRight() + (repeatLeftMarginAtRight && r.getX() > 0 ? r.getX() : 0);
    const auto height = r.getBottom() + (repeatTopMarginAtBottom && r.getY() > 0 ? r.getY() : 0);
    // Children wholly left of or above the origin would give negative sizes.
    component.setSize(juce::jmax(0, width), juce::jmax(0, height));
}
} // namespace kp
