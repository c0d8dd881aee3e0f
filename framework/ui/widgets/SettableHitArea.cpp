/*
 * Decides whether a point is a hit and where the clickable area's centre lies, using this object's
 * mode and geometry or those of the component's look-and-feel. Delegation goes one step only: for
 * hits, a look-and-feel area that is itself set to askLookAndFeel restricts nothing.
 */
#include "framework/ui/widgets/SettableHitArea.h"

namespace kp
{
namespace
{
juce::Point<float> centreOf(const juce::Component* component)
{
    if (component == nullptr)
        return {};

    return component->getLocalBounds().toFloat().getCentre();
}
} // namespace

const juce::Component* SettableHitArea::getOwnerComponent() const
{
    // The mixin does not derive from juce::Component, so a cast across the complete object finds
    // the component it is mixed into, or null if there is none.
    return dynamic_cast<const juce::Component*>(this);
}

const SettableHitArea* SettableHitArea::getLookAndFeelArea() const
{
    if (auto* component = getOwnerComponent())
        return dynamic_cast<const SettableHitArea*>(&component->getLookAndFeel());

    return nullptr;
}

bool SettableHitArea::ownAreaContains(int x, int y) const
{
    switch (hitAreaMode)
    {
        case rectangle:
            return hitRectangle.contains(x, y);
        case circle:
        {
            const auto dx = (float)x - hitCircleCentre.x;
            const auto dy = (float)y - hitCircleCentre.y;
            // Comparing squares avoids a square root: radius 5 is stored as 25, and an offset of
            // (3, 4) still counts as inside.
            return dx * dx + dy * dy <= hitCircleRadiusSquared;
        }
        default:
            return true;
    }
}

bool SettableHitArea::hitTest(int x, int y) const
{
    if (hitAreaMode != askLookAndFeel)
        return ownAreaContains(x, y);

    auto* lookAndFeelArea = getLookAndFeelArea();

    if (lookAndFeelArea == nullptr || lookAndFeelArea->hitAreaMode == askLookAndFeel)
        return true;

    return lookAndFeelArea->ownAreaContains(x, y);
}

juce::Point<float> SettableHitArea::getHitAreaCentre() const
{
    switch (hitAreaMode)
    {
        case wholeComponent:
            return centreOf(getOwnerComponent());
        case askLookAndFeel:
        {
            auto* lookAndFeelArea = getLookAndFeelArea();

            if (lookAndFeelArea == nullptr)
                return centreOf(getOwnerComponent());

            // Answered with this component's bounds, since a look-and-feel that is not a component
            // has no owner to measure and would yield (0, 0).
            if (lookAndFeelArea->hitAreaMode == wholeComponent)
                return centreOf(getOwnerComponent());

            if (lookAndFeelArea->hitAreaMode == askLookAndFeel)
                return {};

            return lookAndFeelArea->getHitAreaCentre();
        }
        case rectangle:
            return hitRectangle.toFloat().getCentre();
        case circle:
            return hitCircleCentre;
        default:
            return {};
    }
}
} // namespace kp
