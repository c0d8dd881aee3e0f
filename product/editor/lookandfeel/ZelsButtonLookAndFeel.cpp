/*
 * Paints a button in two passes: the background call fills the face and strokes the icon over it,
 * then the text call draws the caption on top. Both passes take the on state and the text colour
 * from the same two helpers, so icon and caption match. Icon and text ratio belong to the
 * instance, so buttons sharing it share them too.
 */
#include "product/editor/lookandfeel/ZelsButtonLookAndFeel.h"

#include "product/editor/lookandfeel/ZelsColours.h"
#include "product/editor/lookandfeel/ZelsFonts.h"

namespace
{
// A toggling button shows its latched state and ignores the press; a plain one looks on only while
// held down.
bool isOn(const juce::Button& button, bool down)
{
    return button.getClickingTogglesState() ? button.getToggleState() : down;
}

// The disabled colour bypasses findColour, so a text colour set on the button itself has no effect
// while it is disabled.
juce::Colour textColourOf(const juce::Button& button, bool on)
{
    if (!button.isEnabled())
        return ZelsColours::disabledText;

    return button.findColour(on ? juce::TextButton::textColourOnId
                                : juce::TextButton::textColourOffId);
}
} // namespace

ZelsButtonLookAndFeel::ZelsButtonLookAndFeel()
    : typeface(ZelsFonts::getTypeface("Myriad Pro Regular"))
{
    setColour(juce::TextButton::buttonColourId, ZelsColours::button);
    setColour(juce::TextButton::buttonOnColourId, ZelsColours::buttonOn);
    setColour(juce::TextButton::textColourOffId, ZelsColours::text);
    setColour(juce::TextButton::textColourOnId, ZelsColours::textOn);
}

void ZelsButtonLookAndFeel::setIcon(juce::Path newIcon, juce::PathStrokeType stroke,
                                    juce::Rectangle<float> area,
                                    juce::RectanglePlacement placement)
{
    icon = std::move(newIcon);
    iconStroke = stroke;
    iconArea = area;
    iconPlacement = placement;
}

void ZelsButtonLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                                 const juce::Colour&, bool, bool down)
{
    const auto on = isOn(button, down);

    if (button.isEnabled())
        g.setColour(button.findColour(on ? juce::TextButton::buttonOnColourId
                                         : juce::TextButton::buttonColourId));
    else
        g.setColour(ZelsColours::disabledButton);

    g.fillRect(button.getLocalBounds());
    g.setColour(textColourOf(button, on));

    // The area is empty until setIcon is called, and fitting a zero-sized area would divide by
    // zero.
    if (icon.isEmpty() || iconArea.getWidth() <= 0.0f || iconArea.getHeight() <= 0.0f)
        return;

    // The stroke is in the icon's own units, so it scales with the icon.
    juce::Path outline;
    iconStroke.createStrokedPath(outline, icon);
    g.fillPath(outline,
               iconPlacement.getTransformToFit(iconArea, button.getLocalBounds().toFloat()));
}

void ZelsButtonLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool,
                                           bool down)
{
    const auto targetHeight = (float)button.getHeight() * textHeightRatio;
    auto font = typeface != nullptr ? juce::Font(typeface) : juce::Font();
    // A typeface gives its ascent as a fraction of the height, a font in pixels, hence the
    // division. At button height 40 and ratio 0.5 the target is 20, so an ascent of 0.75 needs a
    // font height of about 26.7.
    const auto ascent = typeface != nullptr ? typeface->getAscent() : font.getAscent() / font.getHeight();
    font.setHeight(ascent > 0.0f ? targetHeight / ascent : targetHeight);

    // In that example the margin is 10 on each side, and a button 100 wide leaves 80 for the text.
    const auto margin = ((float)button.getHeight() - targetHeight) / 2.0f;
    const juce::Rectangle<float> area(margin, margin,
                                      juce::jmax(0.0f, (float)button.getWidth() - 2.0f * margin),
                                      juce::jmax(0.0f, (float)button.getHeight() - 2.0f * margin));

    g.setColour(textColourOf(button, isOn(button, down)));
    g.setFont(font);
    g.drawText(button.getButtonText(), area, juce::Justification::centred, true);
}
