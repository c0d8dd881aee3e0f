/*
 * Gives archive-drawn widgets a shared hit test and disabled opacity, and settles on destruction
 * what happens to the box's frames.
 */
#include "framework/ui/sprites/LookAndFeelBase.h"

namespace kp::box
{
LookAndFeelBase::LookAndFeelBase(Box& boxToDraw, int releaseDelay)
    : box(boxToDraw), releaseDelaySeconds(releaseDelay)
{
    setColour(disabledColourId, juce::Colours::black.withAlpha(0.5f));
}

LookAndFeelBase::~LookAndFeelBase()
{
    if (releaseDelaySeconds < 0 || !box.hasPictures())
        return;

    // Immediate release needs no message loop, but a timer does, so at shutdown, once the
    // MessageManager is gone, no delayed release is started.
    if (releaseDelaySeconds == 0)
        box.releaseUnusedFrames();
    else if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        box.getReleaseTimer().startTimer(releaseDelaySeconds * 1000);
}

bool LookAndFeelBase::hitTest(juce::Component&, int x, int y)
{
    const auto& mask = box.getHitTestImage();
    return mask.image.isNull() || mask.hitTest(x, y);
}

float LookAndFeelBase::getOpacity(juce::Component& component)
{
    return component.isEnabled() ? 1.0f : component.findColour(disabledColourId).getFloatAlpha();
}
} // namespace kp::box
