/*
 * Draws a combo box as a flat face over the full width and height, then a chevron fitted into the
 * button area. Menus and the font come from the popup-menu base class, whose constructor runs
 * first.
 */
#include "product/editor/lookandfeel/ZelsComboBoxLookAndFeel.h"

#include "product/editor/lookandfeel/ZelsColours.h"

namespace
{
/** The chevron's own frame; it is drawn 3.5 units wide in it. */
constexpr float chevronFrameSize = 60.0f;
constexpr float chevronThickness = 3.5f;
} // namespace

ZelsComboBoxLookAndFeel::ZelsComboBoxLookAndFeel()
{
    setColour(juce::ComboBox::textColourId, ZelsColours::text);
}

ZelsComboBoxLookAndFeel* ZelsComboBoxLookAndFeel::getInstance()
{
    static ZelsComboBoxLookAndFeel instance;
    return &instance;
}

void ZelsComboBoxLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height,
                                           bool isButtonDown, int buttonX, int buttonY,
                                           int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto enabled = box.isEnabled();
    // Disabled is tested before pressed, here and for the arrow, so face and arrow come from the
    // same state.
    const auto face = !enabled      ? ZelsColours::disabledButton
                      : isButtonDown ? ZelsColours::buttonOn
                                     : ZelsColours::button;
    const auto arrow = !enabled      ? ZelsColours::disabledText
                       : isButtonDown ? ZelsColours::textOn
                                      : ZelsColours::text;

    g.setColour(face);
    g.fillRect(0, 0, width, height);

    juce::Path chevron;
    chevron.startNewSubPath(19.0f, 20.0f);
    chevron.lineTo(30.0f, 40.0f);
    chevron.lineTo(41.0f, 20.0f);

    // The path is centred on (30, 30) of its frame. A 30 by 24 button area gives a scale of 24 /
    // 60 = 0.4.
    const auto fit = juce::RectanglePlacement(juce::RectanglePlacement::centred)
                         .getTransformToFit({chevronFrameSize, chevronFrameSize},
                                            juce::Rectangle<int>(buttonX, buttonY, buttonW, buttonH)
                                                .toFloat());
    // Stroking before the transform makes the line scale with the chevron: 3.5 units become 1.4
    // pixels at a scale of 0.4.
    juce::Path outline;
    juce::PathStrokeType(chevronThickness).createStrokedPath(outline, chevron);
    g.setColour(arrow);
    g.fillPath(outline, fit);
}
