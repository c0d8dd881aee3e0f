/*
 * Replaces the default sans-serif font with one of two typefaces, fetched from the resource store
 * once, at construction. Other font names, and a typeface that is missing, fall through to JUCE's
 * own lookup.
 */
#include "product/editor/AppLookAndFeel.h"

AppLookAndFeel::AppLookAndFeel(kp::StuffRepository& store)
    : regularTypeface(store.getTypeface("Myriad Pro Regular")),
      boldTypeface(store.getTypeface("Myriad Pro Bold"))
{
    jassert(regularTypeface != nullptr && boldTypeface != nullptr);
}

juce::Typeface::Ptr AppLookAndFeel::getTypefaceForFont(const juce::Font& font)
{
    if (font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        if (const auto& typeface = font.isBold() ? boldTypeface : regularTypeface;
            typeface != nullptr)
            return typeface;

    return juce::LookAndFeel_V2::getTypefaceForFont(font);
}
