/*
 * Resolves typeface names through the resources' store on every call and caches nothing, so a font
 * built before the store exists keeps the default typeface.
 */
#include "product/editor/lookandfeel/ZelsFonts.h"

#include "framework/core/resources/PluginResources.h"

namespace ZelsFonts
{
juce::Typeface::Ptr getTypeface(const juce::String& name)
{
    const auto* resources = kp::PluginResources::getInstance();
    const auto* store = resources != nullptr ? resources->getStuffRepository() : nullptr;
    // Release builds skip this check, so the null test below is still needed.
    jassert(store != nullptr);
    return store != nullptr ? store->getTypeface(name) : nullptr;
}

juce::Font getFont(const juce::String& typefaceName, float height)
{
    const auto typeface = getTypeface(typefaceName);
    return typeface != nullptr ? juce::Font(typeface).withHeight(height) : juce::Font(height);
}
} // namespace ZelsFonts
