/*
 * Shows one numbered archive frame at a time: the constructor sets up the box, size and disabled
 * colour, and each paint then fetches currentFrame from the box afresh. A null mask means no
 * sizing here.
 */
#include "framework/ui/sprites/BoxSpriteComponent.h"

namespace kp::box
{
SpriteComponent::SpriteComponent(Box& boxToShow, Box::PreloadFrames mode) : box(boxToShow)
{
    box.preloadFrames(mode);

    if (const auto& mask = box.getHitTestImage(); !mask.image.isNull())
        setSize(mask.getWidth(), mask.getHeight());

    setColour(disabledColourId, juce::Colours::black.withAlpha(0.5f));
}

void SpriteComponent::paint(juce::Graphics& g)
{
    // Also covers an archive without frames, where no index is valid.
    if (!juce::isPositiveAndBelow(currentFrame, getNumFrames()))
        return;

    const auto& picture = box.getFrame(currentFrame);
    juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(isEnabled() ? 1.0f : findColour(disabledColourId).getFloatAlpha());
    picture.drawAt(g, 0, 0);
}

bool SpriteComponent::hitTest(int x, int y)
{
    const auto& mask = box.getHitTestImage();
    return mask.image.isNull() || mask.hitTest(x, y);
}
} // namespace kp::box
