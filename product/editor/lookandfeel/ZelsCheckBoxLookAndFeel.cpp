/*
 * Paints a toggle button as a square box on the left, a tick over it while on, and the caption in
 * the remaining width. One shared instance holds the font and the tick outline, both built once;
 * the font's height also sets the box size.
 */
#include "product/editor/lookandfeel/ZelsCheckBoxLookAndFeel.h"

#include "product/editor/lookandfeel/ZelsColours.h"
#include "product/editor/lookandfeel/ZelsFonts.h"

namespace
{
// Y grows downwards, so the line dips to the right and then rises twice as far. Only the
// proportions matter, since the outline is scaled to the box when drawn.
juce::Path createTick()
{
    juce::Path line;
    line.startNewSubPath(0.0f, 0.0f);
    line.lineTo(0.5f, 0.5f);
    line.lineTo(1.5f, -0.5f);

    juce::Path outline;
    juce::PathStrokeType(0.3f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createStrokedPath(outline, line);
    return outline;
}
} // namespace

ZelsCheckBoxLookAndFeel::ZelsCheckBoxLookAndFeel()
    : font(ZelsFonts::getFont("Myriad Pro Regular", 18.0f)), tick(createTick())
{
    setColour(juce::TextButton::buttonColourId, ZelsColours::button);
    setColour(juce::TextButton::textColourOffId, ZelsColours::text);
    setColour(juce::ToggleButton::tickColourId, ZelsColours::text);
}

ZelsCheckBoxLookAndFeel* ZelsCheckBoxLookAndFeel::getInstance()
{
    static ZelsCheckBoxLookAndFeel instance;
    return &instance;
}

void ZelsCheckBoxLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button,
                                               bool, bool)
{
    auto bounds = button.getLocalBounds();
    // A font height of 18 gives a box of 19, or less in a lower button.
    const auto side = juce::jmin(bounds.getHeight(), (int)(font.getHeight() + 1.0f));
    auto column = bounds.removeFromLeft(juce::jmin(bounds.getWidth(), side));
    const auto box = juce::Rectangle<int>(side, side).withCentre(column.getCentre());

    g.setColour(button.findColour(juce::TextButton::buttonColourId));
    g.fillRect(box);

    if (button.getToggleState())
    {
        g.setColour(button.findColour(juce::ToggleButton::tickColourId));
        g.fillPath(tick, tick.getTransformToScaleToFit(box.reduced(2).toFloat(), true));
    }

    // The gap before the caption is a third of the box, 6 pixels for 19; the limit keeps it within
    // the width left over.
    bounds.removeFromLeft(juce::jmin(bounds.getWidth(), side / 3));
    g.setColour(button.findColour(juce::TextButton::textColourOffId));
    g.setFont(font);
    g.drawText(button.getButtonText(), bounds, juce::Justification::centredLeft, true);
}
