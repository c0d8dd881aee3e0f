/*
 * Hands painting to the delegate, passing the component itself so one delegate can serve several.
 */
#include "framework/ui/widgets/PaintableComponent.h"

namespace kp
{
PaintableComponent::PaintableComponent(const juce::String& name) : juce::Component(name) {}

void PaintableComponent::paint(juce::Graphics& g)
{
    if (paintDelegate != nullptr)
        paintDelegate->paintComponent(this, g);
}
} // namespace kp
