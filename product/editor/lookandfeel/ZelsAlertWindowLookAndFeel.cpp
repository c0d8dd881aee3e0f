/*
 * Restyles JUCE's own alert windows through colours, fonts and a custom box painting. The
 * constructor registers the colours, createAlertWindow lets JUCE build the window and then
 * attaches this object to it, and drawAlertBox later reads the colours back through the window.
 * The window's buttons get their face and text from the base class.
 */
#include "product/editor/lookandfeel/ZelsAlertWindowLookAndFeel.h"

#include "product/editor/lookandfeel/ZelsColours.h"
#include "product/editor/lookandfeel/ZelsFonts.h"

ZelsAlertWindowLookAndFeel::ZelsAlertWindowLookAndFeel()
    : titleFont(ZelsFonts::getFont("Myriad Pro Semibold", 20.0f)),
      messageFont(ZelsFonts::getFont("Myriad Pro Regular", 18.0f))
{
    // Transparent outline and shadow ids hide borders that JUCE would otherwise paint in its
    // default colours.
    const auto none = juce::Colours::transparentBlack;
    const std::pair<int, juce::Colour> colours[] = {
        {juce::AlertWindow::backgroundColourId, ZelsColours::background},
        {juce::AlertWindow::outlineColourId, none},
        {juce::AlertWindow::textColourId, ZelsColours::text},
        {juce::TextEditor::textColourId, ZelsColours::text},
        {juce::TextEditor::backgroundColourId, ZelsColours::button},
        {juce::TextEditor::shadowColourId, none},
        {juce::TextEditor::outlineColourId, none},
        {juce::TextEditor::focusedOutlineColourId, none},
        {juce::TextEditor::highlightColourId, ZelsColours::buttonOn},
        {juce::TextEditor::highlightedTextColourId, ZelsColours::textOn},
        {juce::CaretComponent::caretColourId, ZelsColours::text}};

    for (const auto& [id, colour] : colours)
        setColour(id, colour);
}

ZelsAlertWindowLookAndFeel* ZelsAlertWindowLookAndFeel::getInstance()
{
    static ZelsAlertWindowLookAndFeel instance;
    return &instance;
}

juce::AlertWindow* ZelsAlertWindowLookAndFeel::createAlertWindow(
    const juce::String& title, const juce::String& message, const juce::String& button1,
    const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType iconType,
    int numButtons, juce::Component* associatedComponent)
{
    auto* window = LookAndFeel_V2::createAlertWindow(title, message, button1, button2, button3,
                                                     iconType, numButtons, associatedComponent);
    // Without this the window would resolve its look through the default look-and-feel; its
    // buttons and text fields inherit the one set here. The window does not own it, so this object
    // must outlive the window.
    window->setLookAndFeel(this);
    return window;
}

void ZelsAlertWindowLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert,
                                              const juce::Rectangle<int>& textArea,
                                              juce::TextLayout& textLayout)
{
    g.fillAll(alert.findColour(juce::AlertWindow::backgroundColourId));
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    textLayout.draw(g, textArea.toFloat());
    // The registered outline is transparent, so the frame shows only if the window overrides that
    // colour.
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    g.drawRect(alert.getLocalBounds(), 1);
}
