#pragma once

#include "framework/ui/binders/OneShotTimer.h"
#include "framework/ui/binders/SingleParameterWidgetCarer.h"

namespace kp
{
/** Binds a slider's value (usually a ProSlider's), in normalised units (the owner gives it the range 0..1), to a
    parameter's normalised value. The slider steps as the parameter does (a switch or choice
    of n values by 1 / (n - 1), continuous ones freely); its drags are change gestures.

    Undo points: one at every mouse release on the slider, dragged or not, and one for a run of
    wheel steps 1.5 s after the last step, or at once when the mouse is pressed or leaves the
    slider before then. Message thread only. */
class ParameterSliderCarer : public SingleParameterWidgetCarer,
                             public juce::Slider::Listener,
                             public juce::MouseListener
{
public:
    static constexpr int wheelCommitDelayMs = 1500;

    /** Listens to the slider and its own mouse events (not its children's). The wheel commit
        runs on the timer given, or on a JUCE timer. */
    ParameterSliderCarer(PluginCore& core, const ParameterAddress& address, juce::Slider& slider,
                         std::unique_ptr<OneShotTimer> wheelTimer = nullptr);
    /** Stops listening and waiting; ends a drag gesture still open. */
    ~ParameterSliderCarer() override;

    juce::Slider& getSlider() const noexcept { return slider; }

    /** Sets the slider's step from the parameter's kind, keeping its range; a ProSlider also
        gets the parameter's default as its reset value, or no reset when the carer is
        inert. */
    void updateSliderRange();

    void parameterRangeChanged(PluginCore*, const ParameterAddress& address, void* sender) override;
    /** The slider's value, without notification. */
    void refreshWidget() override;
    void reconfigureWidget() override;

    void sliderValueChanged(juce::Slider*) override;
    void sliderDragStarted(juce::Slider*) override;
    void sliderDragEnded(juce::Slider*) override;

    void mouseDown(const juce::MouseEvent&) override { commitWheelEdit(); }
    void mouseUp(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override { commitWheelEdit(); }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel) override;

    /** Makes the undo point of a pending run of wheel steps. */
    void commitWheelEdit();

private:
    juce::Slider& slider;
    std::unique_ptr<OneShotTimer> wheelTimer;
    bool wheelEditPending = false;
    bool dragGestureOpen = false;
};
} // namespace kp
