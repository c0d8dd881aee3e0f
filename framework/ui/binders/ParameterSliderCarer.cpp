/*
 * Carries values both ways between slider and parameter, and groups the user's edits. Slider
 * changes go to the core at once, drags open and close a gesture, and core changes come back
 * through refreshWidget. Undo points take a separate path: the mouse release makes one directly,
 * while wheel steps set a pending flag that commitWheelEdit clears, called by the timer, a mouse
 * press or the mouse leaving.
 */
#include "framework/ui/binders/ParameterSliderCarer.h"

#include "framework/ui/binders/ParameterKind.h"
#include "framework/ui/widgets/ProSlider.h"

namespace kp
{
ParameterSliderCarer::ParameterSliderCarer(PluginCore& core, const ParameterAddress& address,
                                           juce::Slider& sliderToCare,
                                           std::unique_ptr<OneShotTimer> timer)
    : SingleParameterWidgetCarer(core, address), slider(sliderToCare),
      wheelTimer(timer != nullptr ? std::move(timer) : OneShotTimer::createJuceTimer())
{
    wheelTimer->onExpiry = [this] { commitWheelEdit(); };
    updateSliderRange();
    slider.addListener(this);
    slider.addMouseListener(this, false);
}

ParameterSliderCarer::~ParameterSliderCarer()
{
    slider.removeMouseListener(this);
    slider.removeListener(this);
    // A wheel run still pending is dropped here without an undo point.
    wheelTimer->stop();

    if (dragGestureOpen)
        getCore().endParameterChangeGesture(getAddress(), true);
}

void ParameterSliderCarer::updateSliderRange()
{
    const auto min = slider.getMinimum();
    const auto max = slider.getMaximum();
    auto* proSlider = dynamic_cast<ProSlider*>(&slider);

    if (isInert())
    {
        // A step of 0 lets the slider move freely; there is no parameter to take a step or reset
        // value from.
        slider.setRange(min, max, 0.0);

        if (proSlider != nullptr)
            proSlider->setResetEnabled(false);

        return;
    }

    const auto* parameter = findParameter();

    if (parameter == nullptr)
        return;

    const auto type = parameter->getType();

    if (parameterKind::isSwitch(type) || parameterKind::isChoice(type))
    {
        // A single value would divide by zero: it gets a free slider.
        const auto steps = parameter->getNumSteps();
        // With a range of 0 to 1, a switch of two values steps by 1, and five choices step by 1 /
        // 4 = 0.25, stopping at 0, 0.25, 0.5, 0.75 and 1.
        slider.setRange(min, max, steps > 1 ? (max - min) / (steps - 1) : 0.0);
    }
    else if (parameterKind::isContinuous(type))
    {
        slider.setRange(min, max, 0.0);
    }

    if (proSlider != nullptr)
        proSlider->setResetValue(parameter->getDefaultNormalisedValue());
}

void ParameterSliderCarer::parameterRangeChanged(PluginCore*, const ParameterAddress& changed,
                                                 void*)
{
    if (!concerns(changed))
        return;

    refresh();
    updateSliderRange();
}

void ParameterSliderCarer::refreshWidget()
{
    // A notification would call sliderValueChanged and send the value back to the core as if the
    // user had moved the slider.
    if (const auto* parameter = findParameter())
        slider.setValue(parameter->getNormalisedValue(), juce::dontSendNotification);
}

void ParameterSliderCarer::reconfigureWidget()
{
    refresh();
    updateSliderRange();
}

void ParameterSliderCarer::sliderValueChanged(juce::Slider*)
{
    if (!isInert())
        getCore().setParameterNormalisedValue(getAddress(), (float)slider.getValue(), true,
                                              nullptr);
}

void ParameterSliderCarer::sliderDragStarted(juce::Slider*)
{
    // A second start while a gesture is open is ignored, so one end is enough to close it.
    if (isInert() || dragGestureOpen)
        return;

    getCore().beginParameterChangeGesture(getAddress(), true);
    dragGestureOpen = true;
}

void ParameterSliderCarer::sliderDragEnded(juce::Slider*)
{
    if (isInert() || !dragGestureOpen)
        return;

    dragGestureOpen = false;
    getCore().endParameterChangeGesture(getAddress(), true);
}

void ParameterSliderCarer::mouseUp(const juce::MouseEvent&)
{
    // JUCE runs the slider's own mouseUp before its listeners', so a drag has already ended its
    // gesture by now.
    if (!isInert())
        makeUndoPoint(getCore(), getAddress());
}

void ParameterSliderCarer::mouseWheelMove(const juce::MouseEvent&,
                                          const juce::MouseWheelDetails& wheel)
{
    // An event without movement neither starts a run nor prolongs one.
    if (wheel.deltaX == 0.0f && wheel.deltaY == 0.0f)
        return;

    wheelEditPending = true;
    // Starting again replaces the pending call: steps at 0, 1 and 2 s give one commit at 3.5 s.
    wheelTimer->start(wheelCommitDelayMs);
}

void ParameterSliderCarer::commitWheelEdit()
{
    // Presses and exits come here without wheel steps too, and must make no undo point then.
    if (!wheelEditPending)
        return;

    // Needed when a press or exit commits early, as the timer is still running then.
    wheelTimer->stop();

    if (!isInert())
        makeUndoPoint(getCore(), getAddress());

    // Cleared for an inert carer as well, so the run is not committed later.
    wheelEditPending = false;
}
} // namespace kp
