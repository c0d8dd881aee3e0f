#pragma once

#include "framework/ui/sprites/LookAndFeelBase.h"

namespace kp::box
{
/** Draws a rotary slider as the archive frame nearest its position, from the slider's
    top-left corner. Holds no pictures: every paint asks the box. Message thread only. */
class KnobLaF : public StationaryWidgetLookAndFeelBase
{
public:
    /** Asks the box to preload its frames with mode. */
    KnobLaF(Box& box, Box::PreloadFrames mode, int releaseDelaySeconds);

    /** The frame shown at a slider position 0..1 over numFrames frames. */
    static int getFrameIndex(float sliderPos, int numFrames);

    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle,
                          juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KnobLaF)
};
} // namespace kp::box
