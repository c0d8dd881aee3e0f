/*
 * Paints JUCE widgets in a light, bevelled style. The constructor fills the colour table, decodes
 * the embedded typefaces and builds the font table from them, and the paint methods then draw from
 * those and from the palette. Raised faces share setBevelGradient, whose colours swap when
 * pressed; input fields share drawSunkenBox; disabled controls fade through alphaFor. Painting
 * runs back to front, so the order of fills, outlines and text matters. Colours looked up on a
 * component let its own settings override the theme, while palette colours cannot be overridden.
 */
#include "SnowWhiteTheme.h"

#include "framework/ui/resources/EmbeddedTypefaces.h"

namespace kp
{
namespace
{
using Palette = SnowWhiteTheme::Palette;

juce::Colour colour(juce::uint32 argb)
{
    return juce::Colour(argb);
}
juce::Colour colour(juce::uint32 argb, float alpha)
{
    // Replaces the alpha in argb instead of scaling it.
    return juce::Colour(argb).withAlpha(alpha);
}
juce::Colour black(float alpha)
{
    return juce::Colours::black.withAlpha(alpha);
}
juce::Colour white(float alpha)
{
    return juce::Colours::white.withAlpha(alpha);
}

juce::Colour topColour()
{
    return colour(Palette::background).darker(0.02f);
}
juce::Colour bottomColour()
{
    return colour(Palette::shade).darker(0.06f);
}

float alphaFor(bool enabled)
{
    return enabled ? 1.0f : 0.4f;
}

juce::Typeface::Ptr decodeTypeface(const EmbeddedTypeface& data)
{
    // The stream reads the embedded bytes in place, without a copy. CustomTypeface loads from it
    // in its constructor, so the stream may end with this function; the bytes must be in the
    // format CustomTypeface::writeToStream writes.
    juce::MemoryInputStream stream(data.bytes, data.size, false);
    return new juce::CustomTypeface(stream);
}

juce::Font fontOf(const juce::Typeface::Ptr& typeface, float height)
{
    return juce::Font(typeface).withHeight(height);
}

/** Vertical gradient from top colour at y0 to bottom colour at y1, swapped when asked. */
void setBevelGradient(juce::Graphics& g, float alpha, float y0, float y1, bool swapped)
{
    // Both ends get the same alpha, replaced and not scaled. Swapping them puts the bottom colour
    // on top, which makes a raised face look pressed in.
    auto top = topColour().withAlpha(alpha);
    auto bottom = bottomColour().withAlpha(alpha);
    if (swapped)
        std::swap(top, bottom);
    g.setGradientFill(juce::ColourGradient(top, 0.0f, y0, bottom, 0.0f, y1, false));
}

juce::Rectangle<float> grownBy(juce::Rectangle<float> r, float amount)
{
    // A negative amount shrinks the rectangle; the clamp keeps a very small one from getting a
    // negative size.
    return {r.getX() - amount, r.getY() - amount, juce::jmax(0.0f, r.getWidth() + 2 * amount),
            juce::jmax(0.0f, r.getHeight() + 2 * amount)};
}

/** Fills shape fitted into bounds: a white emboss 1.5 px lower, then ink. */
void drawEmbossedShape(juce::Graphics& g, const juce::Path& shape, juce::Rectangle<float> bounds,
                       float alpha)
{
    const auto fit = shape.getTransformToScaleToFit(bounds, true);
    g.setColour(juce::Colours::white);
    g.fillPath(shape, fit.translated(0.0f, 1.5f));
    g.setColour(colour(Palette::ink, alpha));
    g.fillPath(shape, fit);
}

// A title-bar button: a bevelled face with an embossed shape that depends on the toggle state. The
// close and minimise buttons are given the same shape twice, so toggling changes nothing for them.
class WindowButton : public juce::Button
{
public:
    WindowButton(const juce::String& name, juce::Path normal, juce::Path toggled)
        : juce::Button(name), normalShape(std::move(normal)), toggledShape(std::move(toggled))
    {
    }

    void paintButton(juce::Graphics& g, bool over, bool down) override
    {
        const float a = alphaFor(isEnabled());
        const int w = getWidth(), h = getHeight();
        const int W = juce::jmax(w, 2), H = juce::jmax(h, 2);
        const juce::Rectangle<float> face(1.0f, 1.0f, float(W - 2), float(H - 2));

        setBevelGradient(g, a, face.getY(), face.getBottom(), down);
        g.fillRect(face);
        g.setColour(black(0.1f * a));
        g.drawRect(0, 0, W, H, 1);
        g.setColour(white(0.2f * a));
        g.drawRect(2, 2, juce::jmax(w, 4) - 4, juce::jmax(h, 4) - 4, 1);

        // Hovering covers the bevel and its inner line with white; the shape is drawn afterwards
        // and stays visible. A pressed button keeps its swapped bevel instead.
        if (over && !down)
        {
            g.setColour(white(a));
            g.fillRect(face);
        }

        const auto& shape = getToggleState() ? toggledShape : normalShape;
        drawEmbossedShape(g, shape, {6.0f, 6.0f, float(w - 12), float(h - 12)}, a);
    }

private:
    juce::Path normalShape, toggledShape;
};

// Joins the lines into one filled outline, 0.25 units thick in a drawing about one unit wide.
// drawEmbossedShape scales that outline to the button, so the strokes grow with it.
juce::Path strokedLines(std::initializer_list<juce::Line<float>> lines)
{
    juce::Path path;
    for (const auto& line : lines)
        path.addLineSegment(line, 0.25f);
    return path;
}
} // namespace

//==============================================================================
SnowWhiteTheme::SnowWhiteTheme()
{
    const std::pair<int, juce::uint32> colourTable[] = {
        {juce::Label::textColourId, Palette::ink},
        {juce::TextEditor::backgroundColourId, 0xFEF1F0ED},
        {juce::TextEditor::textColourId, Palette::ink},
        {juce::CaretComponent::caretColourId, Palette::ink},
        {juce::TextEditor::highlightColourId, Palette::accent},
        {juce::TextEditor::highlightedTextColourId, Palette::background},
        {juce::HyperlinkButton::textColourId, Palette::accent},
        {juce::ProgressBar::foregroundColourId, Palette::accent},
        {juce::ProgressBar::backgroundColourId, Palette::shade},
        {juce::PopupMenu::textColourId, Palette::ink},
        {juce::PopupMenu::highlightedBackgroundColourId, Palette::accent},
        {juce::PopupMenu::highlightedTextColourId, Palette::background},
        {juce::AlertWindow::textColourId, Palette::ink},
        {juce::ComboBox::textColourId, Palette::ink},
        {juce::ListBox::backgroundColourId, Palette::background},
    };
    for (const auto& [id, argb] : colourTable)
        setColour(id, colour(argb));

    // Decoded before the font table is used, because the table points at these three members.
    regularTypeface = decodeTypeface(embeddedTypefaces::regular);
    semiboldTypeface = decodeTypeface(embeddedTypefaces::semibold);
    boldTypeface = decodeTypeface(embeddedTypefaces::bold);

    // The position in the table is the index in fonts, so reordering rows changes the font of the
    // methods that use a fixed index, such as fonts[2] for text buttons. The two null rows, 4 and
    // 5, are skipped by the loop and filled after it.
    const std::pair<const juce::Typeface::Ptr*, float> fontTable[numFonts] = {
        {&regularTypeface, 16.0f},
        {&regularTypeface, 18.0f},
        {&semiboldTypeface, 16.0f},
        {&semiboldTypeface, 18.0f},
        {nullptr, 0.0f},
        {nullptr, 0.0f},
        {&semiboldTypeface, 18.0f},
        {&semiboldTypeface, 18.0f},
        {&semiboldTypeface, 18.0f},
        {&regularTypeface, 15.0f},
        {&regularTypeface, 16.0f},
        {&semiboldTypeface, 16.0f},
        {&regularTypeface, 18.0f},
    };
    for (int i = 0; i < numFonts; ++i)
        if (fontTable[i].first != nullptr)
            fonts[i] = fontOf(*fontTable[i].first, fontTable[i].second);

    // A copy of entry 0, so it has to follow the loop; entry 5 uses the default typeface, not an
    // embedded one.
    fonts[4] = fonts[0];
    fonts[5] = juce::Font(14.7f, juce::Font::underlined);

    tickShape.startNewSubPath(0.2043f, 0.3771f);
    tickShape.lineTo(0.3829f, 0.5557f);
    tickShape.lineTo(0.7957f, 0.1429f);
    tickShape.lineTo(0.9286f, 0.2757f);
    tickShape.lineTo(0.3829f, 0.8214f);
    tickShape.lineTo(0.0714f, 0.5093f);
    tickShape.closeSubPath();
}

SnowWhiteTheme::~SnowWhiteTheme() = default;

SnowWhiteTheme& SnowWhiteTheme::getInstance()
{
    static SnowWhiteTheme instance;
    return instance;
}

//==============================================================================
void SnowWhiteTheme::drawBevelledButton(juce::Graphics& g, juce::Rectangle<int> r, bool enabled,
                                        bool down, bool highlighted)
{
    const float a = alphaFor(enabled);
    // Leaves a 1 px rim for the outline, and the clamp to 2 keeps the face size at 0 or more.
    const juce::Rectangle<float> face(float(r.getX() + 1), float(r.getY() + 1),
                                      float(juce::jmax(r.getWidth(), 2) - 2),
                                      float(juce::jmax(r.getHeight(), 2) - 2));

    setBevelGradient(g, a, face.getY(), face.getBottom(), down);
    g.fillRoundedRectangle(face, 2.0f);
    g.setColour(black(0.2f * a));
    // Half a pixel outside the face, a 1 px line falls on whole pixels: for a button 10 px wide
    // the face spans 1 to 9, the line is centred on 0.5 and 9.5 and fills the outer pixels. The
    // light line is placed half a pixel inside in the same way.
    g.drawRoundedRectangle(grownBy(face, 0.5f), 2.5f, 1.0f);
    g.setColour(white(0.2f * a));
    g.drawRoundedRectangle(grownBy(face, -0.5f), 1.5f, 1.0f);

    if (highlighted && !down)
    {
        g.setColour(white(a));
        g.fillRoundedRectangle(face, 2.0f);
    }
}

void SnowWhiteTheme::drawSunkenBox(juce::Graphics& g, juce::Rectangle<float> r, float alpha)
{
    const juce::Rectangle<float> inner(r.getX() + 1, r.getY() + 1,
                                       juce::jmax(r.getWidth() - 2, 0.0f),
                                       juce::jmax(r.getHeight() - 2, 0.0f));
    g.setColour(white(alpha));
    g.fillRoundedRectangle(inner, 2.0f);

    // Darkens the white box at its top edge and fades to a light tint within the first 14.5 % of
    // the height, about 3 px of 20, which gives the look of a shadow cast into a recess.
    juce::ColourGradient gradient(black(0.1f), 0.0f, inner.getY(), white(0.1f), 0.0f,
                                  inner.getBottom(), false);
    gradient.addColour(0.145, white(0.1f));
    g.setGradientFill(gradient);
    g.fillRoundedRectangle(inner, 2.0f);

    g.setColour(black(0.1f * alpha));
    g.drawRoundedRectangle(grownBy(inner, 0.5f), 2.5f, 1.0f);
}

//==============================================================================
int SnowWhiteTheme::getScrollbarButtonSize(juce::ScrollBar& bar)
{
    // The bar's thickness less 1: a vertical bar 15 px wide gets buttons 14 px high.
    return (bar.isVertical() ? bar.getWidth() : bar.getHeight()) - 1;
}

void SnowWhiteTheme::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                   int height, bool vertical, int thumbStart, int thumbSize, bool,
                                   bool)
{
    const float a = alphaFor(bar.isEnabled());
    g.setColour(colour(Palette::shade, 0.3f * a));
    g.fillRect(x, y, width, height);

    g.setColour(colour(Palette::shade, a));
    juce::Rectangle<int> thumb;
    // The edge line takes the first pixel and the next stays free; a bar 15 px wide then has a
    // thumb from 2 to 14, with 1 px left on the far side.
    if (vertical)
    {
        g.fillRect(x, y, 1, height);
        thumb = {x + 2, thumbStart, width - 3, thumbSize};
    }
    else
    {
        g.fillRect(x, y, width, 1);
        thumb = {thumbStart, y + 2, thumbSize, height - 3};
    }

    g.setColour(black(0.1f * a));
    g.drawRect(thumb, 1);

    const juce::Rectangle<int> inner(thumb.getX() + 1, thumb.getY() + 1,
                                     juce::jmax(thumb.getWidth() - 2, 0),
                                     juce::jmax(thumb.getHeight() - 2, 0));
    g.setColour(colour(Palette::shade, a));
    g.fillRect(inner);
    g.setColour(white(0.2f * a));
    g.fillRect(inner);

    // The shorter side of the thumb sets the length of the glow at its two ends; t is that side
    // without the outline.
    const int m = juce::jmin(thumb.getWidth(), thumb.getHeight());
    const int t = m - 2;
    const auto lit = colour(Palette::background, a);
    const auto clear = colour(Palette::shade, 0.0f);

    if (vertical)
    {
        const float top = float(thumb.getY()), bottom = float(thumb.getBottom());
        // For a thumb 12 px wide the light colour fades out over 12 px from the top, painted in a
        // 10 by 10 patch that stays inside the outline. The second patch mirrors it at the bottom.
        g.setGradientFill(juce::ColourGradient(lit, 0, top, clear, 0, top + m, false));
        g.fillRect(thumb.getX() + 1, thumb.getY() + 1, t, t);
        g.setGradientFill(juce::ColourGradient(clear, 0, bottom - m, lit, 0, bottom, false));
        g.fillRect(thumb.getX() + 1, thumb.getBottom() - m, t, m - 1);

        const int grooveWidth = juce::jmax(thumb.getWidth() - 10, 0);
        // Three grooves near each end, a light line with a darker one below it. For a thumb from 0
        // to 100 the first pair lies on rows 6 and 7, its counterpart on 92 and 93.
        for (int offset : {6, 9, 12})
        {
            g.setColour(white(a));
            g.fillRect(thumb.getX() + 5, thumb.getY() + offset, grooveWidth, 1);
            g.fillRect(thumb.getX() + 5, thumb.getBottom() - offset - 2, grooveWidth, 1);
            g.setColour(colour(Palette::scrollbarGroove, a));
            g.fillRect(thumb.getX() + 5, thumb.getY() + offset + 1, grooveWidth, 1);
            g.fillRect(thumb.getX() + 5, thumb.getBottom() - offset - 1, grooveWidth, 1);
        }
    }
    else
    {
        // The same drawing with the axes exchanged; a change to the vertical branch needs its
        // counterpart here.
        const float left = float(thumb.getX()), right = float(thumb.getRight());
        g.setGradientFill(juce::ColourGradient(lit, left, 0, clear, left + m, 0, false));
        g.fillRect(thumb.getX() + 1, thumb.getY() + 1, t, t);
        g.setGradientFill(juce::ColourGradient(clear, right - m, 0, lit, right, 0, false));
        g.fillRect(thumb.getRight() - m, thumb.getY() + 1, m - 1, t);

        const int grooveHeight = juce::jmax(thumb.getHeight() - 10, 0);
        for (int offset : {6, 9, 12})
        {
            g.setColour(white(a));
            g.fillRect(thumb.getX() + offset, thumb.getY() + 5, 1, grooveHeight);
            g.fillRect(thumb.getRight() - offset - 2, thumb.getY() + 5, 1, grooveHeight);
            g.setColour(colour(Palette::scrollbarGroove, a));
            g.fillRect(thumb.getX() + offset + 1, thumb.getY() + 5, 1, grooveHeight);
            g.fillRect(thumb.getRight() - offset - 1, thumb.getY() + 5, 1, grooveHeight);
        }
    }
}

void SnowWhiteTheme::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& bar, int width,
                                         int height, int direction, bool vertical, bool over,
                                         bool down)
{
    const float a = alphaFor(bar.isEnabled());
    g.setColour(colour(Palette::shade, a));
    if (vertical)
        g.fillRect(0, 0, 1, height);
    else
        g.fillRect(0, 0, width, 1);

    // One pixel more is left free on the side of the edge line. In a vertical bar 15 px wide the
    // face spans 3 to 13, and its outline 2 to 14, flush with the thumb.
    const auto face = vertical ? juce::Rectangle<int>(3, 2, width - 5, height - 4)
                               : juce::Rectangle<int>(2, 3, width - 4, height - 5);

    // The gradient is plain for direction 0 (up) and swapped for the others, and pressing reverses
    // either: a resting down button, direction 2, is swapped, a pressed one is not.
    setBevelGradient(g, a, float(face.getY()), float(face.getBottom()), (direction != 0) != down);
    g.fillRect(face);
    g.setColour(black(0.1f * a));
    g.drawRect(face.expanded(1), 1);
    g.setColour(white(0.2f * a));
    g.drawRect(face, 1);

    if (over && !down)
    {
        g.setColour(white(a));
        g.fillRect(face);
    }

    juce::Path arrow;
    // Points up around the origin; the turn is a quarter clockwise per direction step, so 1 points
    // right, 2 down and 3 left.
    arrow.addTriangle(-1.0f, 0.5f, 0.0f, -0.5f, 1.0f, 0.5f);
    arrow.applyTransform(
        juce::AffineTransform::rotation(float(direction) * juce::MathConstants<float>::halfPi));
    drawEmbossedShape(g, arrow, {6.0f, 6.0f, float(width - 12), float(height - 12)}, a);
}

//==============================================================================
void SnowWhiteTheme::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                          const juce::Colour&, bool over, bool down)
{
    drawBevelledButton(g, button.getLocalBounds(), button.isEnabled(), down, over);
}

juce::Font SnowWhiteTheme::getTextButtonFont(juce::TextButton&, int)
{
    return fonts[2];
}

void SnowWhiteTheme::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const float a = alphaFor(button.isEnabled());
    g.setFont(getTextButtonFont(button, button.getHeight()));
    const int w = button.getWidth(), h = button.getHeight();

    // The light copy sits one pixel under the ink and must be drawn first. Both use a height of h
    // - 1, so the shifted copy still ends inside the button. A minimum scale of 1 keeps long text
    // from being squeezed; it is cut with an ellipsis.
    g.setColour(white(0.75f * a));
    g.drawFittedText(button.getButtonText(), 0, 1, w, h - 1, juce::Justification::centred, 1, 1.0f);
    g.setColour(colour(Palette::ink, a));
    g.drawFittedText(button.getButtonText(), 0, 0, w, h - 1, juce::Justification::centred, 1, 1.0f);
}

void SnowWhiteTheme::drawTickBox(juce::Graphics& g, juce::Component&, float x, float y, float w,
                                 float h, bool ticked, bool enabled, bool, bool)
{
    const float a = alphaFor(enabled);
    drawSunkenBox(g, {x, y, w, h}, a);

    if (!ticked)
        return;

    // Maps the unit-square tick into the box less a 1 px rim: in a box 20 px wide at 0 its right
    // tip, 0.9286, lands at about 17.7.
    const auto transform = juce::AffineTransform::scale(w - 2, h - 2).translated(x + 1, y + 1);
    g.setColour(colour(Palette::tickShadow, a));
    g.fillPath(tickShape, transform.translated(0.0f, 1.0f));
    g.setColour(colour(Palette::accent, a));
    g.fillPath(tickShape, transform);
}

void SnowWhiteTheme::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool over,
                                      bool down)
{
    // The box is a square as high as the button and the text starts 5 px after it: a 120 by 20
    // button has its text from 25, 95 px wide.
    const int h = button.getHeight();
    const float a = alphaFor(button.isEnabled());
    drawTickBox(g, button, 0.0f, 0.0f, float(h), float(h), button.getToggleState(),
                button.isEnabled(), over, down);

    g.setColour(colour(Palette::ink, a));
    g.setFont(fontOf(regularTypeface, 17.0f));
    if (button.getButtonText().isNotEmpty())
        g.drawFittedText(button.getButtonText(), h + 5, 0, button.getWidth() - h - 5, h,
                         juce::Justification::centredLeft, 10);
}

//==============================================================================
juce::AlertWindow*
SnowWhiteTheme::createAlertWindow(const juce::String& title, const juce::String& message,
                                  const juce::String& button1, const juce::String& button2,
                                  const juce::String& button3, juce::MessageBoxIconType iconType,
                                  int numButtons, juce::Component* associatedComponent)
{
    auto* window = juce::LookAndFeel_V2::createAlertWindow(
        title, message, button1, button2, button3, iconType, numButtons, associatedComponent);
    // The window takes the look of the component it belongs to; without one it keeps what the base
    // gave it.
    if (associatedComponent != nullptr)
        window->setLookAndFeel(&associatedComponent->getLookAndFeel());
    return window;
}

void SnowWhiteTheme::drawAlertBox(juce::Graphics& g, juce::AlertWindow& window,
                                  const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    g.fillAll(colour(Palette::background));
    g.setColour(window.findColour(juce::AlertWindow::textColourId, false));
    layout.draw(g, textArea.toFloat());
    g.setColour(window.findColour(juce::AlertWindow::outlineColourId, false));
    g.drawRect(0, 0, window.getWidth(), window.getHeight(), 1);
}

void SnowWhiteTheme::fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                              juce::TextEditor& editor)
{
    const auto background = editor.findColour(juce::TextEditor::backgroundColourId, false);
    // A fully transparent background gives no box at all, not even the outline.
    if (background.getAlpha() == 0)
        return;

    const float a = alphaFor(editor.isEnabled());
    if (editor.isMultiLine())
    {
        const juce::Rectangle<float> field(1.0f, 1.0f, float(juce::jmax(width, 2) - 2),
                                           float(juce::jmax(height, 2) - 2));
        // Replaces the alpha: the theme's own background, stored with alpha 0xFE, is painted fully
        // opaque when enabled.
        g.setColour(background.withAlpha(a));
        g.fillRoundedRectangle(field, 2.0f);
        g.setColour(black(0.1f * a));
        g.drawRoundedRectangle(grownBy(field, 0.5f), 2.5f, 1.0f);
    }
    else
    {
        // A single-line field gets the white box; its background colour counted just for the
        // transparency test.
        drawSunkenBox(g, editor.getLocalBounds().toFloat(), a);
    }
}

//==============================================================================
void SnowWhiteTheme::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    g.setGradientFill(
        juce::ColourGradient(topColour(), 0.0f, 0.0f, bottomColour(), 0.0f, float(height), false));
    g.fillAll();
    g.setColour(black(0.1f));
    g.drawRect(0, 0, width, height, 1);
    g.setColour(white(0.2f));
    g.drawRect(1, 1, juce::jmax(width, 2) - 2, juce::jmax(height, 2) - 2, 1);
}

void SnowWhiteTheme::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                       bool isSeparator, bool isActive, bool isHighlighted,
                                       bool isTicked, bool hasSubMenu, const juce::String& text,
                                       const juce::String& shortcutKeyText,
                                       const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour(colour(Palette::shade));
        const int y = area.getY() + area.getHeight() / 2;
        g.drawHorizontalLine(y, float(area.getX()), float(area.getRight()));
        return;
    }

    auto textColourToUse =
        textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    auto r = area.reduced(1);

    if (isHighlighted)
    {
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect(r);
        textColourToUse = findColour(juce::PopupMenu::highlightedTextColourId);
    }

    g.setColour(textColourToUse);
    // Has to follow setColour, which would set the opacity back; it dims the tick, the arrow and
    // the text of an inactive item.
    if (!isActive)
        g.setOpacity(0.3f);

    auto font = getPopupMenuFont();
    font.setHeight(juce::jmin(font.getHeight(), float(area.getHeight()) / 1.3f));
    g.setFont(font);

    // The column is cut off even without an icon or tick, so the texts of equally high rows line
    // up. A 20 px row is 18 high after the 1 px reduction, giving a column of 22 and an icon area
    // of 16 by 12.
    const auto iconArea =
        r.removeFromLeft(juce::jmin(r.getHeight() * 5 / 4, r.getWidth())).reduced(3).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin(
            g, iconArea,
            juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        const float diameter = 0.5f * juce::jmin(iconArea.getWidth(), iconArea.getHeight());
        g.fillEllipse(juce::Rectangle<float>(diameter, diameter).withCentre(iconArea.getCentre()));
    }

    if (hasSubMenu)
    {
        const float h = 0.6f * font.getAscent();
        const auto column = r.removeFromRight(int(h));
        const float x = float(column.getX()), cy = float(r.getCentreY());
        juce::Path arrow;
        arrow.addTriangle(x, cy - h / 2, x, cy + h / 2, x + 0.6f * h, cy);
        g.fillPath(arrow);
    }

    r.removeFromRight(3);
    g.drawFittedText(text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight(font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale(0.95f);
        g.setFont(shortcutFont);
        g.drawText(shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

//==============================================================================
void SnowWhiteTheme::drawComboBox(juce::Graphics& g, int, int, bool down, int bx, int by, int bw,
                                  int bh, juce::ComboBox& box)
{
    const float a = alphaFor(box.isEnabled());
    drawSunkenBox(g, box.getLocalBounds().toFloat(), a);
    drawBevelledButton(g, {bx + 1, by + 2, bw - 3, bh - 4}, box.isEnabled(), down, false);

    // The arrow is 45 % of the face width and half as high as wide, so starting a quarter of s
    // above the centre puts it in the middle: a button 23 px wide has a face of 20 and an arrow of
    // 9 by 4.5.
    const float s = 0.45f * float(bw - 3);
    const float left = float(bx + 1) + float(bw - 3) / 2 - s / 2;
    const float top = float(by + 2) + float(bh - 4) / 2 - s / 4;
    juce::Path arrow;
    arrow.addTriangle(left, top, left + s, top, left + s / 2, top + s / 2);
    const auto text = box.findColour(juce::ComboBox::textColourId, false);
    g.setColour(text.withMultipliedAlpha(a));
    g.fillPath(arrow);
}

//==============================================================================
void SnowWhiteTheme::fillResizableWindowBackground(juce::Graphics& g, int w, int h,
                                                   const juce::BorderSize<int>&,
                                                   juce::ResizableWindow&)
{
    // Ignores the window's own background colour, so the grey that PluginDialog hands to its base
    // does not show under this theme.
    g.setColour(colour(Palette::background));
    g.fillRect(0, 0, w, h);
}

void SnowWhiteTheme::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g,
                                                int w, int h, int, int, const juce::Image*, bool)
{
    // The last row is kept for the dividing line, so a bar needs at least 2 px of height.
    if (w < 1 || h < 2)
        return;

    g.setGradientFill(
        juce::ColourGradient(topColour(), 0.0f, 0.0f, bottomColour(), 0.0f, float(h - 1), false));
    g.fillRect(0, 0, w, h - 1);
    g.setColour(white(0.5f));
    g.drawRect(1, 1, juce::jmax(w, 2) - 2, juce::jmax(h, 3) - 3, 1);
    g.setColour(black(0.1f));
    g.drawHorizontalLine(h - 1, 1.0f, float(w - 1));

    g.setFont(fonts[1]);
    g.setColour(white(0.75f));
    g.drawText(window.getName(), 0, 1, w, h - 1, juce::Justification::centred, false);
    g.setColour(colour(Palette::ink));
    g.drawText(window.getName(), 0, 0, w, h - 1, juce::Justification::centred, false);
}

juce::Button* SnowWhiteTheme::createDocumentWindowButton(int buttonType)
{
    if (buttonType == juce::DocumentWindow::closeButton)
    {
        auto cross = strokedLines({{0, 0, 1, 1}, {1, 0, 0, 1}});
        return new WindowButton("close", cross, cross);
    }

    if (buttonType == juce::DocumentWindow::minimiseButton)
    {
        auto bar = strokedLines({{0, 0.5f, 1, 0.5f}});
        return new WindowButton("minimise", bar, bar);
    }

    if (buttonType == juce::DocumentWindow::maximiseButton)
    {
        // The toggled shape is two overlapping squares, the rear one open where the front one
        // covers it. Its units of 100 differ from the unit square of the plus sign, which the
        // later scaling evens out.
        juce::Path restore;
        restore.startNewSubPath(45, 100);
        restore.lineTo(0, 100);
        restore.lineTo(0, 0);
        restore.lineTo(100, 0);
        restore.lineTo(100, 45);
        restore.addRectangle(45, 45, 100, 100);
        juce::PathStrokeType(30.0f).createStrokedPath(restore, restore);

        return new WindowButton("maximise", strokedLines({{0.5f, 0, 0.5f, 1}, {0, 0.5f, 1, 0.5f}}),
                                restore);
    }

    return nullptr;
}

void SnowWhiteTheme::positionDocumentWindowButtons(juce::DocumentWindow&, int x, int y, int w,
                                                   int h, juce::Button* minimiseButton,
                                                   juce::Button* maximiseButton,
                                                   juce::Button* closeButton, bool onLeft)
{
    const int size = h - 6;
    // 3 px are left around the buttons: a bar 300 px wide and 26 high, starting at 0, has 20 px
    // buttons, the first from 277 to 297 when they sit on the right.
    int bx = onLeft ? x + 3 : x + w - h + 3;
    const int step = onLeft ? size : -size;

    const auto order =
        onLeft ? std::array<juce::Button*, 3>{closeButton, minimiseButton, maximiseButton}
               : std::array<juce::Button*, 3>{closeButton, maximiseButton, minimiseButton};
    for (auto* button : order)
    {
        // A button that is not there takes no place, so the others close up.
        if (button == nullptr)
            continue;
        button->setBounds(bx, y + 3, size, size);
        bx += step;
    }
}

void SnowWhiteTheme::drawCallOutBoxBackground(juce::CallOutBox& box, juce::Graphics& g,
                                              const juce::Path& path, juce::Image& cachedImage)
{
    // The caller keeps the image, so the blur is worked out once and reused until the image is
    // null again.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image(juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadowGraphics(cachedImage);
        juce::DropShadow(black(0.7f), 8, {0, 2}).drawForPath(shadowGraphics, path);
    }

    // Images are drawn with the opacity of the current colour, so an opaque one is set first.
    g.setColour(juce::Colours::black);
    g.drawImageAt(cachedImage, 0, 0);
    g.setColour(colour(Palette::background));
    g.fillPath(path);
    g.setColour(black(0.1f));
    g.strokePath(path, juce::PathStrokeType(2.0f));
}
} // namespace kp
