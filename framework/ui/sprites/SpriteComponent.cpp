/*
 * Paints the current frame from a private copy of the frame list, so later changes to the caller's
 * list do not show here.
 */
#include "framework/ui/sprites/SpriteComponent.h"

namespace kp
{
SpriteComponent::SpriteComponent(const juce::String& name, const SpriteFrames& framesToShow,
                                 int initialFrame)
    : AbstractSpriteComponent(name), frames(framesToShow)
{
    // Runs after frames is initialised, because getNumFrames reads that member.
    setFrame(initialFrame);
}

void SpriteComponent::paint(juce::Graphics& g)
{
    frames.drawFrame(g, currentFrame, isEnabled());
}

void SpriteComponent::mouseUp(const juce::MouseEvent& event)
{
    juce::Component::mouseUp(event);
}

void SpriteComponent::mouseWheelMove(const juce::MouseEvent& event,
                                     const juce::MouseWheelDetails& wheel)
{
    juce::Component::mouseWheelMove(event, wheel);
}
} // namespace kp
