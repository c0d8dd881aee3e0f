/*
 * Turns a slider position into a frame number and draws that frame, dimmed when the slider is
 * disabled.
 */
#include "framework/ui/sprites/KnobLaF.h"

namespace kp::box
{
KnobLaF::KnobLaF(Box& boxToDraw, Box::PreloadFrames mode, int releaseDelaySeconds)
    : StationaryWidgetLookAndFeelBase(boxToDraw, releaseDelaySeconds)
{
    box.preloadFrames(mode);
}

int KnobLaF::getFrameIndex(float sliderPos, int numFrames)
{
    if (numFrames == 1)
        return 0;

    // Adding 0.5 before truncation rounds to the nearest frame: 0.26 over 11 frames gives 2.6 +
    // 0.5 = 3.1, so frame 3.
    return (int)(sliderPos * (float)(numFrames - 1) + 0.5f);
}

void KnobLaF::drawRotarySlider(juce::Graphics& g, int, int, int, int, float sliderPos, float, float,
                               juce::Slider& slider)
{
    const auto& picture = box.getFrame(getFrameIndex(sliderPos, box.getNumFrames()));
    juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(getOpacity(slider));
    picture.drawAt(g, 0, 0);
}
} // namespace kp::box
