/*
 * Measures and paints popup-menu rows. getIdealPopupMenuItemSize reserves the room that
 * drawPopupMenuItem later divides into icon column, text and submenu arrow, so the proportions in
 * the two must be changed together. Both take their font from getPopupMenuFont, so replacing
 * menuFont affects measuring and painting alike. Colours are read back through findColour, so a
 * later setColour on the instance takes effect on the next paint.
 */
#include "product/editor/lookandfeel/ZelsPopupMenuLookAndFeel.h"

#include "product/editor/lookandfeel/ZelsColours.h"
#include "product/editor/lookandfeel/ZelsFonts.h"

ZelsPopupMenuLookAndFeel::ZelsPopupMenuLookAndFeel()
    : menuFont(ZelsFonts::getFont("Myriad Pro Regular", 18.0f))
{
    setColour(juce::PopupMenu::backgroundColourId, ZelsColours::background);
    setColour(juce::PopupMenu::textColourId, ZelsColours::text);
    setColour(juce::PopupMenu::highlightedBackgroundColourId, ZelsColours::buttonOn);
    setColour(juce::PopupMenu::highlightedTextColourId, ZelsColours::textOn);
}

ZelsPopupMenuLookAndFeel* ZelsPopupMenuLookAndFeel::getInstance()
{
    static ZelsPopupMenuLookAndFeel instance;
    return &instance;
}

void ZelsPopupMenuLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
}

void ZelsPopupMenuLookAndFeel::drawPopupMenuItem(
    juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
    bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
    const juce::String& shortcutKeyText, const juce::Drawable* icon,
    const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour(findColour(juce::PopupMenu::textColourId));
        g.fillRect(area.getX() + 5, area.getY() + (area.getHeight() - 1) / 2,
                   juce::jmax(0, area.getWidth() - 10), 1);
        return;
    }

    auto r = area.reduced(1);
    // An item's own colour replaces the default text colour, but the highlight below overrides
    // both.
    auto colour = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);

    if (isHighlighted)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(r);
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour(colour);
    // setOpacity changes the current colour, so it must follow setColour, which would replace the
    // halved opacity.
    if (!isActive)
        g.setOpacity(0.5f);

    const auto font = getPopupMenuFont();
    g.setFont(font);

    // The column is cut from r even without an icon or tick, which keeps the texts of all rows
    // aligned. A row 24 high leaves 22, a column of 22 * 5 / 4 = 27 and an icon area of 21 by 16.
    const auto iconArea =
        r.removeFromLeft(juce::jmin(r.getWidth(), r.getHeight() * 5 / 4)).reduced(3).toFloat();

    if (icon != nullptr)
    {
        // The icon is drawn at full opacity even in an inactive row; restoring the state brings
        // back the dimmed colour for the arrow and text.
        juce::Graphics::ScopedSaveState state(g);
        g.setOpacity(1.0f);
        icon->drawWithin(g, iconArea,
                         juce::RectanglePlacement::centred |
                             juce::RectanglePlacement::onlyReduceInSize,
                         1.0f);
    }
    else if (isTicked)
    {
        // An icon takes precedence over the dot. In an area 21 by 16 the dot is 0.6 * 16 = 9.6
        // across.
        const auto diameter = 0.6f * juce::jmin(iconArea.getWidth(), iconArea.getHeight());
        g.fillEllipse(juce::Rectangle<float>(diameter, diameter).withCentre(iconArea.getCentre()));
    }

    if (hasSubMenu)
    {
        // The arrow's column is removed before the text is laid out, so the text and shortcut
        // cannot run under it.
        const auto arrowSize = 0.6f * font.getAscent();
        const auto column = r.removeFromRight(juce::jmin(r.getWidth(), (int)arrowSize));
        const auto x = (float)column.getX();
        const auto centre = (float)r.getCentreY();

        juce::Path arrow;
        arrow.addTriangle(x, centre - arrowSize / 2.0f, x, centre + arrowSize / 2.0f,
                          x + 0.6f * arrowSize, centre);
        g.fillPath(arrow);
    }

    r.removeFromRight(3);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont(font.withHeight(font.getHeight() * 0.75f).withHorizontalScale(0.95f));
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font ZelsPopupMenuLookAndFeel::getPopupMenuFont()
{
    return menuFont;
}

void ZelsPopupMenuLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text,
                                                         bool isSeparator,
                                                         int standardMenuItemHeight,
                                                         int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 30;
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight : 10;
        return;
    }

    const auto font = getPopupMenuFont();
    // At font height 18 the row needs 23.4, rounded up to 24; a larger standard height wins.
    idealHeight = juce::jmax(standardMenuItemHeight,
                             (int)std::ceil(font.getHeight() * 1.3f));
    // The icon column scales with the row height: text 100 wide in a row 24 high gives 100 + 30 +
    // 11 = 141.
    idealWidth = font.getStringWidth(text) + idealHeight * 5 / 4 + 11;
}
