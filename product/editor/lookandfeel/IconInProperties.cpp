/*
 * Resolves a button's icon properties into a drawable and a rectangle at each paint, then draws
 * the one inside the other. No result is kept between paints, so a changed property or toggle
 * state shows at the next repaint.
 */
#include "product/editor/lookandfeel/IconInProperties.h"

void IconInProperties::drawIcon(juce::Graphics& g, juce::Button& button,
                                juce::Rectangle<float> area) const
{
    const auto& properties = button.getProperties();
    const auto* key =
        button.getToggleState() ? properties.getVarPointer("drawableIconOn") : nullptr;

    // A toggled-on button without an on icon falls back to the plain one.
    if (key == nullptr)
        key = properties.getVarPointer("drawableIcon");

    if (key == nullptr)
        return;

    const auto* drawable = repository->getDrawable(key->toString());

    if (drawable == nullptr)
        return;

    const auto own = drawable->getDrawableBounds();
    auto w = static_cast<float>(properties.getWithDefault("wIcon", own.getWidth()));
    auto h = static_cast<float>(properties.getWithDefault("hIcon", own.getHeight()));

    // A negative size is taken off the area: wIcon -4 in an area 24 wide gives 20, while -30 gives
    // -6 and nothing is drawn.
    if (w < 0.0f)
        w += area.getWidth();
    if (h < 0.0f)
        h += area.getHeight();

    auto x = static_cast<float>(
        properties.getWithDefault("xIcon", area.getX() + area.getWidth() / 2.0f - w / 2.0f));
    auto y = static_cast<float>(
        properties.getWithDefault("yIcon", area.getY() + area.getHeight() / 2.0f - h / 2.0f));

    // A negative position counts back from the far edge of the area, without its origin.
    if (x < 0.0f)
        x += area.getWidth() - w;
    if (y < 0.0f)
        y += area.getHeight() - h;

    if (w <= 0.0f || h <= 0.0f)
        return;

    drawable->drawWithin(g, {x, y, w, h},
                         juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop, 1.0f);
}
