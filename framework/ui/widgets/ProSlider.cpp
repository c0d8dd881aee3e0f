/*
 * Layers modifier-dependent drag speed, snapping, a reset click, a hidden pointer and value
 * inversion over juce::Slider. Each drag event first refreshes the snap bypass flag and the
 * sensitivity, then lets the base class turn the movement into a value through the overridden
 * conversions and snapValue. The callbacks for drag start and end switch unbounded pointer
 * movement on and off.
 */
#include "framework/ui/widgets/ProSlider.h"

namespace kp
{
namespace
{
juce::MouseInputSource* getMouseSource()
{
    return juce::Desktop::getInstance().getMouseSource(0);
}

bool anyHeld(const juce::ModifierKeys& mods, int flags)
{
    return (mods.getRawFlags() & flags) != 0;
}
} // namespace

bool ProSlider::SnapZone::contains(double value) const
{
    // Compared at single precision, so that a value a hair off an included end still hits
    // it, and an end such as 0.45 that no float holds is still reached.
    const auto a = (float)value;
    const auto low = (float)start;
    const auto high = (float)end;
    // A zone whose start equals its end holds nothing unless an end is included; then it matches
    // that single value.
    return (low < a && a < high) || (includeStart && a == low) || (includeEnd && a == high);
}

ProSlider::ProSlider(const juce::String& name, const Options& options)
    : juce::Slider(name), snapBypassModifiers(options.snapBypassModifiers),
      resetModifiers(options.resetModifiers), fineDragModifiers(options.fineDragModifiers),
      dragSensitivity(getMouseDragSensitivity()),
      hideCursorWhileDragging(options.hideCursorWhileDragging),
      restoreMousePosition(options.restoreMousePosition), inverted(options.inverted)
{
    hitAreaMode = askLookAndFeel;
    // The false keeps held modifier keys from swapping the slider into velocity mode, which leaves
    // them free for fine drag and snap bypass.
    setVelocityModeParameters(1.0, 1, 0.0, false, juce::ModifierKeys::ctrlAltCommandModifiers);
    copyProperties(*this, options.properties);

    setRange(options.minimum, options.maximum, options.interval);
    setSliderStyle(options.sliderStyle);
    setIncDecButtonsMode(options.incDecButtonsMode);
    setSliderSnapsToMousePosition(options.snapsToMousePosition);
    setTextBoxStyle(options.textBoxPosition, options.textBoxReadOnly, options.textBoxWidth,
                    options.textBoxHeight);

    if (options.lookAndFeel != nullptr)
        setLookAndFeel(options.lookAndFeel);

    setColours(*this, options.colours);

    // Only the member changes here; mouseDrag passes it on to the base slider.
    if (options.dragSensitivity > 0)
        dragSensitivity = options.dragSensitivity;
}

void ProSlider::addSnapZone(double snapValue, double zoneStart, double zoneEnd, bool includeStart,
                            bool includeEnd)
{
    snapZones.add({snapValue, includeStart, zoneStart, includeEnd, zoneEnd});
}

void ProSlider::setResetValue(double value)
{
    resetValue = value;
    resetEnabled = true;
}

void ProSlider::setResetEnabled(bool enabled)
{
    resetEnabled = enabled;
}

bool ProSlider::hitTest(int x, int y)
{
    return juce::Component::hitTest(x, y) && SettableHitArea::hitTest(x, y);
}

void ProSlider::mouseDrag(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;

    snapSuppressed = anyHeld(e.mods, snapBypassModifiers);

    // More pixels for the whole range means finer movement: 200 becomes 2000 while a fine-drag
    // modifier is held.
    const auto wanted =
        anyHeld(e.mods, fineDragModifiers) ? dragSensitivity * fineDragFactor : dragSensitivity;
    if (getMouseDragSensitivity() != wanted)
        setMouseDragSensitivity(wanted);

    juce::Slider::mouseDrag(e);
}

void ProSlider::mouseUp(const juce::MouseEvent& e)
{
    if (isEnabled())
    {
        // Button flags are stripped before an exact comparison, so a set of shift alone rejects
        // shift plus alt, and 0 accepts only a click without modifier keys.
        if (resetEnabled && e.mouseWasClicked() && e.mods.isLeftButtonDown() &&
            e.mods.withoutMouseButtons().getRawFlags() == resetModifiers)
            setValue(resetValue, juce::sendNotificationSync);

        if (hideCursorWhileDragging)
            if (auto* source = getMouseSource())
                source->enableUnboundedMouseMovement(false);
    }

    juce::Slider::mouseUp(e);
}

void ProSlider::startedDragging()
{
    juce::Slider::startedDragging();

    if (!hideCursorWhileDragging)
        return;

    if (auto* source = getMouseSource())
    {
        source->enableUnboundedMouseMovement(true, false);
        // Kept relative to the slider, so that if it moves during the drag the pointer still
        // returns to the same spot on it.
        dragStartPosition = getLocalPoint(nullptr, source->getScreenPosition());
    }
}

void ProSlider::stoppedDragging()
{
    juce::Slider::stoppedDragging();

    if (!hideCursorWhileDragging)
        return;

    if (auto* source = getMouseSource())
    {
        // This must come before the pointer is placed, because ending unbounded movement can
        // itself reposition it.
        source->enableUnboundedMouseMovement(false);

        if (restoreMousePosition)
            source->setScreenPosition(localPointToGlobal(dragStartPosition));
    }
}

// This and valueToProportionOfLength must mirror together to stay inverses. On an inverted linear
// range of 0 to 10, proportion 0.2 gives 8, and 8 gives back 0.2.
double ProSlider::proportionOfLengthToValue(double proportion)
{
    return juce::Slider::proportionOfLengthToValue(inverted ? 1.0 - proportion : proportion);
}

double ProSlider::valueToProportionOfLength(double value)
{
    const auto proportion = juce::Slider::valueToProportionOfLength(value);
    return inverted ? 1.0 - proportion : proportion;
}

double ProSlider::snapValue(double attemptedValue, DragMode dragMode)
{
    // The bypass counts only for drags; with notDragging the zones apply whatever the flag last
    // held.
    if (snapZones.isEmpty() || (dragMode != notDragging && snapSuppressed))
        return attemptedValue;

    for (const auto& zone : snapZones)
        if (zone.contains(attemptedValue))
            return zone.snapValue;

    return attemptedValue;
}
} // namespace kp
