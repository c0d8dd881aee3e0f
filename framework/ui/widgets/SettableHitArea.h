#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** A mixin that narrows the clickable area of the component it is mixed into: the whole
    component, a rectangle, a circle, or whatever the component's look-and-feel says when
    that look-and-feel is itself a SettableHitArea.

    The owner sets the mode and geometry directly. Message thread only.
*/
class SettableHitArea
{
public:
    enum Mode
    {
        wholeComponent = 0,
        askLookAndFeel = 1,
        rectangle = 2,
        circle = 3
    };

    virtual ~SettableHitArea() = default;

    /** Whether the point, in the component's local coordinates, lies in the area. A mode
        other than the four above hits everywhere. */
    bool hitTest(int x, int y) const;

    /** The centre of the area in local coordinates, for placing value pop-ups over the
        clickable part of a control; (0, 0) when the mixin belongs to no component. */
    juce::Point<float> getHitAreaCentre() const;

    int hitAreaMode = wholeComponent;
    juce::Rectangle<int> hitRectangle;
    juce::Point<float> hitCircleCentre;
    float hitCircleRadiusSquared = 0.0f;

private:
    const juce::Component* getOwnerComponent() const;
    const SettableHitArea* getLookAndFeelArea() const;
    bool ownAreaContains(int x, int y) const;
};
} // namespace kp
