/*
 * Paints a filled circle whose diameter is the smaller side, and shifts it along the longer side
 * by the justification flags, with left and top as the fallback.
 */
#include "framework/ui/widgets/PresetDirtyIndicator.h"

namespace kp
{
PresetDirtyIndicator::PresetDirtyIndicator(const juce::String& name) : juce::Component(name) {}

void PresetDirtyIndicator::setJustification(juce::Justification newJustification)
{
    justification = newJustification;
    repaint();
}

void PresetDirtyIndicator::paint(juce::Graphics& g)
{
    const auto width = (float)getWidth();
    const auto height = (float)getHeight();
    const auto diameter = juce::jmin(width, height);
    auto x = 0.0f;
    auto y = 0.0f;

    // In a 30 by 10 area the dot is 10 wide, so centring gives x = 10 and right gives x = 20.
    if (justification.testFlags(juce::Justification::horizontallyCentred))
        x += (width - diameter) * 0.5f;
    else if (justification.testFlags(juce::Justification::right))
        x += width - diameter;

    if (justification.testFlags(juce::Justification::verticallyCentred))
        y += (height - diameter) * 0.5f;
    else if (justification.testFlags(juce::Justification::bottom))
        y += height - diameter;

    g.setColour(findColour(dotColourId, true));
    g.fillEllipse(x, y, diameter, diameter);
}
} // namespace kp
