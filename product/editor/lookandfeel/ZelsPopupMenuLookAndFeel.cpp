#include "product/editor/lookandfeel/ZelsPopupMenuLookAndFeel.h"

#include "framework/core/resources/PluginResources.h"
#include "product/editor/lookandfeel/ZelsColours.h"

namespace
{
constexpr float menuFontHeight = 18.0f;

juce::Font createMenuFont()
{
    const auto* resources = kp::PluginResources::getInstance();
    const auto* store = resources != nullptr ? resources->getStuffRepository() : nullptr;
    jassert(store != nullptr);

    const auto typeface = store != nullptr ? store->getTypeface("Myriad Pro Regular") : nullptr;
    return typeface != nullptr ? juce::Font(typeface).withHeight(menuFontHeight)
                               : juce::Font(menuFontHeight);
}
} // namespace

ZelsPopupMenuLookAndFeel::ZelsPopupMenuLookAndFeel() : menuFont(createMenuFont())
{
    setColour(juce::PopupMenu::backgroundColourId, ZelsColours::background);
    setColour(juce::PopupMenu::textColourId, ZelsColours::text);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, ZelsColours::buttonOn);
    setColour(juce::PopupMenu::highlightedTextColourId, ZelsColours::textOn);
}

juce::Font ZelsPopupMenuLookAndFeel::getPopupMenuFont()
{
    return menuFont;
}
