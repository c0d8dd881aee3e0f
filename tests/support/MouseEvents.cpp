/*
 * Builds a juce::MouseEvent from a spec, filling pressure, orientation, rotation and tilt with
 * JUCE's defaults; the component is passed as both event component and original component, so the
 * positions count as relative to it.
 */
#include "MouseEvents.h"

namespace zeltest
{
juce::MouseEvent makeMouseEvent(juce::Component& component, const MouseEventSpec& spec)
{
    return {juce::Desktop::getInstance().getMainMouseSource(),
            spec.position,
            juce::ModifierKeys(spec.modifierFlags),
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &component,
            &component,
            spec.eventTime,
            spec.mouseDownPosition,
            spec.mouseDownTime,
            spec.numberOfClicks,
            spec.wasDragged};
}
} // namespace zeltest
