/*
 * Paints buttons, combo boxes, knobs, scroll bars, menus, alerts, tooltips and window frames in
 * one dark style. The constructor sets the default colours and creates the fonts from the
 * repository's typefaces, while the drawables are looked up by key when they are needed. Most text
 * goes through drawWithShadow(), and controls share drawControlPlate(). Components steer details
 * through their properties: "withHole" insets the contents and "font-height" changes a text
 * button's font. Tooltip measuring and drawing both use createTooltipLayout(), so they must keep
 * agreeing on the margins.
 */
#include "product/editor/lookandfeel/AppLookAndFeel.h"

#include "framework/ui/widgets/DrawableButton.h"
#include "framework/ui/widgets/RoundedRectangle.h"
#include "product/editor/lookandfeel/Palette.h"

namespace
{
const juce::Colour shadowColour{0x66000000};
const juce::Colour controlFill{0xff242424};
const juce::Colour controlFillDown{0xff444444};
const juce::Colour controlOutline{0xffff0000};
const juce::Colour disabledMenuText{0xff707070};

// Half of controlOutlineThickness, so that an outline centred on the inset edge reaches the
// control's bounds without crossing them. Change the two together.
constexpr float controlInset = 1.5f;
constexpr float controlCornerSize = 3.0f;
constexpr float controlOutlineThickness = 3.0f;
constexpr float plateCornerSize = 4.0f;
constexpr float tooltipMaximumWidth = 300.0f;
// Added to the text's width and height in getTooltipBounds(). drawTooltip() takes 14 off the width
// and 16 off the height again, so this value and those offsets belong together.
constexpr int tooltipMargin = 16;
constexpr int toggleTickWidth = 20;
constexpr int comboTextLeft = 10;
constexpr int comboTextRight = 22;

const juce::String tickOnKey = "/vector/icons/buttons/tick-on";
const juce::String tickOffKey = "/vector/icons/buttons/tick-off";
const juce::String comboKey = "/vector/icons/buttons/combo";
const juce::String closeOffKey = "/vector/icons/buttons/close-off";
const juce::String closeOnKey = "/vector/icons/buttons/close-on";

/** Calls draw(1) in the shadow colour, then draw(0) in colour: a text (or shape) with its
    shadow one pixel lower. */
template <typename Draw> void drawWithShadow(juce::Graphics& g, juce::Colour colour, Draw&& draw)
{
    // The shadow comes first so that the coloured pass covers it where they overlap. The number
    // given to draw is the downward offset in pixels, which the callback must apply to everything
    // it paints.
    g.setColour(shadowColour);
    draw(1);
    g.setColour(colour);
    draw(0);
}

// Keeps the position and replaces a negative width or height by 0, which matters when fixed
// margins are taken from a very small component: a width of 3 less 4 becomes 0, not -1.
template <typename Value> juce::Rectangle<Value> withSizesAtLeastZero(juce::Rectangle<Value> r)
{
    return r.withSize(std::max(Value(), r.getWidth()), std::max(Value(), r.getHeight()));
}

juce::Rectangle<int> insetByHoleBorder(juce::Rectangle<int> r)
{
    return withSizesAtLeastZero(AppLookAndFeel::holeBorder.subtractedFrom(r));
}

/** r without its top row and one row more at the bottom. */
juce::Rectangle<int> trimmedVertically(juce::Rectangle<int> r)
{
    // A rectangle at y 0 with height 20 becomes y 1 with height 18, so one row is lost at each
    // end.
    return r.withTrimmedTop(1).withHeight(r.getHeight() - 2);
}

/** A control's plate: square corners where the button joins a neighbour. */
void drawControlPlate(juce::Graphics& g, juce::Rectangle<int> bounds, bool isDown,
                      bool topLeft = true, bool topRight = true, bool bottomRight = true,
                      bool bottomLeft = true)
{
    // The corner flags run clockwise from the top-left, in the order the fill and outline helpers
    // are given them here. The outline is drawn last so that it lies over the edge of the fill.
    const auto r = bounds.toFloat().reduced(controlInset);
    g.setColour(isDown ? controlFillDown : controlFill);
    kp::fillRoundedRectangle(g, r, topLeft, topRight, bottomRight, bottomLeft, controlCornerSize);
    g.setColour(controlOutline);
    kp::drawRoundedRectangle(g, r, topLeft, topRight, bottomRight, bottomLeft, controlCornerSize,
                             controlOutlineThickness);
}

void fillRoundedPlate(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    g.setColour(colour);
    kp::fillRoundedRectangle(g, r, true, true, true, true, plateCornerSize);
}
} // namespace

// The base class receives the store before the font members are initialised, which createFont()
// relies on because it reads the repository. The fonts are made once here and reused by the
// drawing methods.
AppLookAndFeel::AppLookAndFeel(kp::StuffRepository& store)
    : IconInProperties(store), textButtonFont(createFont("Myriad Pro Bold", 12.65f)),
      toggleButtonFont(createFont("Myriad Pro Regular", 13.8f)),
      comboBoxFont(createFont("Myriad Pro Bold", 12.65f)),
      popupMenuFont(createFont("Myriad Pro Bold", 13.8f)),
      titleBarFont(createFont("Myriad Pro Regular", 20.7f)),
      alertFont(createFont("Myriad Pro Regular", 16.1f)),
      tooltipTitleFont(createFont("Myriad Pro Bold", 14.95f)),
      tooltipFont(createFont("Myriad Pro Regular", 13.8f))
{
    // Defaults by colour id; a component that sets its own colour for an id overrides the entry
    // wherever findColour() is used. The list box background is transparent, so whatever lies
    // behind a list shows through.
    const std::pair<int, juce::Colour> colours[] = {
        {juce::ListBox::backgroundColourId, juce::Colours::transparentBlack},
        {juce::ListBox::textColourId, paletteLightGrey},
        {juce::ListBox::outlineColourId, paletteLightGrey},
        {juce::Label::textColourId, paletteLightGrey},
        {juce::ComboBox::textColourId, paletteLightGrey},
        {juce::AlertWindow::textColourId, paletteLightGrey},
        {juce::TextEditor::textColourId, paletteLightGrey},
        {juce::TextEditor::backgroundColourId, juce::Colours::black},
        {juce::TextEditor::outlineColourId, paletteOrange},
        {juce::TextEditor::focusedOutlineColourId, paletteOrange},
        {juce::TextEditor::highlightedTextColourId, juce::Colour(0xff101010)},
        {juce::TextEditor::highlightColourId, paletteOrange},
        {juce::CaretComponent::caretColourId, paletteLightGrey},
        {juce::ScrollBar::backgroundColourId, juce::Colour(0xff111111)},
        {juce::ScrollBar::thumbColourId, juce::Colour(0xff333333)}};

    for (const auto& [id, colour] : colours)
        setColour(id, colour);
}

juce::Font AppLookAndFeel::createFont(const juce::String& typefaceName, float height) const
{
    // When the repository has no such typeface, the default font is used at the same height, so
    // text stays visible and keeps roughly its size.
    const auto typeface = repository->getTypeface(typefaceName);
    return typeface != nullptr ? juce::Font(typeface).withHeight(height) : juce::Font(height);
}

bool AppLookAndFeel::hasHole(const juce::Component& component)
{
    // A component without the property counts as having no hole.
    return static_cast<bool>(component.getProperties().getWithDefault("withHole", false));
}

// Layers from the outside in: a black border one pixel wide, a grey fill, and a faint white line
// on the fill's outermost pixel. A 200 by 100 panel has its grey area at 1, 1 with a size of 198
// by 98.
void AppLookAndFeel::drawPanelBackground(juce::Graphics& g, juce::Rectangle<int> r)
{
    g.setColour(juce::Colours::black);
    g.fillRect(r);

    const auto inner = withSizesAtLeastZero(r.reduced(1));
    g.setColour(juce::Colour(0xff333333));
    g.fillRect(inner);
    g.setColour(juce::Colour(0x0cffffff));
    g.drawRect(inner, 1);
}

void AppLookAndFeel::drawStoreDrawable(juce::Graphics& g, const juce::String& key,
                                       juce::Rectangle<float> area,
                                       juce::RectanglePlacement placement) const
{
    // A key without a drawable paints nothing, so a missing image leaves the rest of the control
    // intact.
    if (const auto* drawable = repository->getDrawable(key))
        drawable->drawWithin(g, area, placement, 1.0f);
}

//==============================================================================
bool AppLookAndFeel::areScrollbarButtonsVisible()
{
    return false;
}

void AppLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& bar, int x, int y, int width,
                                   int height, bool isScrollbarVertical, int thumbStartPosition,
                                   int thumbSize, bool, bool)
{
    g.setColour(bar.findColour(juce::ScrollBar::backgroundColourId));
    g.fillRect(x, y, width, height);

    // The thumb is inset by 2 pixels across the track only: a vertical bar 12 wide gets a thumb 8
    // wide. Along the track thumbStartPosition is already a coordinate within the bar, so x or y
    // is not added to it.
    const auto thumb = isScrollbarVertical
                           ? juce::Rectangle<int>(x + 2, thumbStartPosition, width - 4, thumbSize)
                           : juce::Rectangle<int>(thumbStartPosition, y + 2, thumbSize, height - 4);
    g.setColour(bar.findColour(juce::ScrollBar::thumbColourId));
    kp::fillRoundedRectangle(g, withSizesAtLeastZero(thumb).toFloat(), true, true, true, true,
                             controlCornerSize);
}

void AppLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                          const juce::Colour&, bool, bool isDown)
{
    const auto left = button.isConnectedOnLeft(), right = button.isConnectedOnRight();
    const auto top = button.isConnectedOnTop(), bottom = button.isConnectedOnBottom();
    // A corner stays round only if both sides that meet there are free. A button connected on the
    // left alone has square top-left and bottom-left corners and round ones on the right.
    drawControlPlate(g, button.getLocalBounds(), isDown, !(left || top), !(right || top),
                     !(right || bottom), !(left || bottom));

    // The hole insets only the icon; the plate above still covers the whole button.
    auto iconArea = button.getLocalBounds();
    if (hasHole(button))
        iconArea = insetByHoleBorder(iconArea);

    drawIcon(g, button, trimmedVertically(iconArea).toFloat());
}

juce::Font AppLookAndFeel::getTextButtonFont(juce::TextButton& button, int)
{
    // -1 marks a button without the "font-height" property. The exact comparison works because the
    // default comes back unchanged.
    const auto height =
        static_cast<float>(button.getProperties().getWithDefault("font-height", -1.0f));
    return height == -1.0f ? textButtonFont : textButtonFont.withHeight(height);
}

void AppLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    auto r = button.getLocalBounds();
    if (hasHole(button))
        r = insetByHoleBorder(r);

    g.setFont(getTextButtonFont(button, button.getHeight()));

    // The toggled colour wins over the pressed one, so a button that is on does not change its
    // text colour while held down.
    const auto colour = button.getToggleState() ? juce::Colour(0xfff7931e)
                        : isDown                ? juce::Colour(0xffff9933)
                                                : paletteLightGrey;
    // The row taken off at the bottom leaves room for the shadow, whose text area lies one pixel
    // lower and so still ends inside r.
    const auto textArea = trimmedVertically(r);

    drawWithShadow(g, colour,
                   [&](int down)
                   {
                       // One line at a minimum scale of 1.0 means that a long text is cut with an
                       // ellipsis instead of being squeezed.
                       g.drawFittedText(button.getButtonText(), textArea.translated(0, down),
                                        juce::Justification::centred, 1, 1.0f);
                   });
}

void AppLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    auto textArea = button.getLocalBounds().toFloat();
    // Must come before removeFromLeft(), which shrinks textArea; the plate is meant to lie behind
    // both the tick and the text.
    fillRoundedPlate(g, textArea, juce::Colour(0x16ffffff));

    const auto tickArea =
        textArea.removeFromLeft(std::min(textArea.getWidth(), float(toggleTickWidth)));
    drawStoreDrawable(g, button.getToggleState() ? tickOnKey : tickOffKey, tickArea,
                      juce::RectanglePlacement::centred |
                          juce::RectanglePlacement::onlyReduceInSize);

    g.setFont(toggleButtonFont);
    g.setColour(paletteLightGrey);
    // As many whole lines as fit at 1.1 times the font height. With a 13.8 font a line takes 15.18
    // pixels, so a text area 40 high allows 2 lines.
    const auto maximumLines =
        static_cast<int>(textArea.getHeight() / (toggleButtonFont.getHeight() * 1.1f));
    g.drawFittedText(button.getButtonText(), textArea.getSmallestIntegerContainer(),
                     juce::Justification::centredLeft, maximumLines);
}

void AppLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component&, float x, float y, float w,
                                 float h, bool ticked, bool, bool, bool)
{
    // Uses the same images as drawToggleButton(). onlyReduceInSize shrinks a large image to the
    // box but does not enlarge a small one.
    drawStoreDrawable(g, ticked ? tickOnKey : tickOffKey, {x, y, w, h},
                      juce::RectanglePlacement::centred |
                          juce::RectanglePlacement::onlyReduceInSize);
}

void AppLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown,
                                  int buttonX, int buttonY, int buttonW, int buttonH,
                                  juce::ComboBox&)
{
    // The plate fills the whole combo box, while the image is placed in the button area alone, at
    // its left edge and centred vertically.
    drawControlPlate(g, {width, height}, isButtonDown);
    drawStoreDrawable(g, comboKey,
                      juce::Rectangle<int>(buttonX, buttonY, buttonW, buttonH).toFloat(),
                      juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid |
                          juce::RectanglePlacement::onlyReduceInSize);
}

juce::Font AppLookAndFeel::getComboBoxFont(juce::ComboBox&)
{
    return comboBoxFont;
}

juce::Label* AppLookAndFeel::createComboBoxTextBox(juce::ComboBox& box)
{
    // The combo box takes ownership of the label. Its border is set to zero so that
    // positionComboBoxText() alone decides where the text starts.
    auto* label = new juce::Label();
    label->setFont(getComboBoxFont(box));
    label->setBorderSize(juce::BorderSize<int>(0));
    return label;
}

void AppLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    const auto bounds = box.getLocalBounds();
    // A box of 120 by 24 without a hole gives the label x 10, y 1, width 88 and height 22. With a
    // hole it is x 12, y 3, width 84 and height 18. The larger right margin keeps the text clear
    // of the combo image.
    auto r = withSizesAtLeastZero(
        hasHole(box)
            ? bounds.withTrimmedLeft(2).withTrimmedRight(2).withTrimmedTop(3).withTrimmedBottom(3)
            : bounds.withTrimmedTop(1).withTrimmedBottom(1));
    r.removeFromLeft(comboTextLeft);
    r.removeFromRight(comboTextRight);
    label.setBounds(r);
}

void AppLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                      float sliderPosProportional, float rotaryStartAngle,
                                      float rotaryEndAngle, juce::Slider& slider)
{
    // The knob is a square at the top-left of the given area, not centred in it: 40 by 48 gives a
    // 40 pixel knob at x, y.
    const auto side = std::min(width, height);
    auto knob = juce::Rectangle<int>(x, y, side, side).toFloat();

    if (hasHole(slider))
    {
        // The hole takes two pixels all round, one for the shaded rim and one for the black ring,
        // before the knob itself is drawn smaller. A 40 pixel square leaves a knob of 36.
        const juce::Colour rimBottom(0x28ffffff), rimTop(0x7f000000);
        juce::ColourGradient rim(rimBottom, 0.0f, knob.getBottom(), rimTop, 0.0f, knob.getY(),
                                 false);
        // Positions run from the bottom, where the gradient starts, so the halfway mix is reached
        // 13 percent of the way up and the light part stays confined to the lower edge.
        rim.addColour(0.13, rimBottom.interpolatedWith(rimTop, 0.5f));
        g.setGradientFill(rim);
        g.fillEllipse(knob);

        g.setColour(juce::Colours::black);
        g.fillEllipse(knob.reduced(1.0f));

        knob = knob.reduced(2.0f);
    }

    const auto centre = knob.getCentre();
    const auto top = knob.getY(), bottom = knob.getBottom();

    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff0f0f0f), 0.0f, bottom,
                                           juce::Colour(0xff4a4a4a), 0.0f, top, false));
    g.fillEllipse(knob);

    // A radial glow centred on the knob's edge at glowY. Its radius reaches the knob's centre,
    // where it has faded to fully transparent white; the ellipse keeps it within the knob.
    const auto fillGlow = [&](float glowY, juce::uint32 inner, juce::uint32 middle)
    {
        juce::ColourGradient glow(juce::Colour(inner), centre.x, glowY, juce::Colour(0x00ffffff),
                                  centre.x, centre.y, true);
        glow.addColour(0.5, juce::Colour(middle));
        g.setGradientFill(glow);
        g.fillEllipse(knob);
    };
    fillGlow(top, 0x4cffffff, 0x19ffffff);
    fillGlow(bottom, 0x19ffffff, 0x0cffffff);

    // The cap is shaded from light at the top to dark at the bottom, opposite to the body drawn
    // before it, of which only a ring 2 pixels wide stays visible.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff4d4d4d), 0.0f, top,
                                           juce::Colour(0xff242424), 0.0f, bottom, false));
    g.fillEllipse(knob.reduced(2.0f));

    g.setColour(juce::Colour(0x0cffffff));
    g.drawEllipse(knob.reduced(1.5f), 1.0f);

    // The two ends are taken as they are, so rounding cannot move the pointer off its end stops.
    // Between them the angle is linear: from -2.5 to 2.5 radians, a position of 0.25 gives -1.25.
    const auto angle =
        sliderPosProportional == 0.0f ? rotaryStartAngle
        : sliderPosProportional == 1.0f
            ? rotaryEndAngle
            : rotaryStartAngle + (rotaryEndAngle - rotaryStartAngle) * sliderPosProportional;

    // Everything drawn from here on is turned about the knob's centre. The saved state is restored
    // on return, so the rotation does not leak into later painting.
    const juce::Graphics::ScopedSaveState rotated(g);
    g.addTransform(juce::AffineTransform::rotation(angle, centre.x, centre.y));

    // Described at twelve o'clock, 3 pixels inside the edge, and turned into place by the
    // transform. The shadow offset is rotated too, so it points to the knob's centre rather than
    // down the screen.
    const juce::Rectangle<float> pointer(centre.x - 1.0f, top + 3.0f, 2.0f, 8.0f);
    g.setColour(shadowColour);
    kp::fillRoundedRectangle(g, pointer.translated(0.0f, 1.0f), true, true, true, true, 1.0f);
    g.setColour(paletteLightGrey);
    kp::fillRoundedRectangle(g, pointer, true, true, true, true, 1.0f);
}

//==============================================================================
juce::AlertWindow*
AppLookAndFeel::createAlertWindow(const juce::String& title, const juce::String& message,
                                  const juce::String& button1, const juce::String& button2,
                                  const juce::String& button3, juce::MessageBoxIconType iconType,
                                  int numButtons, juce::Component* associatedComponent)
{
    auto* window = kp::FixedLookAndFeel::createAlertWindow(
        title, message, button1, button2, button3, iconType, numButtons, associatedComponent);

    // Marks the text buttons among the window's direct children, so that drawButtonBackground()
    // and drawButtonText() inset their contents. Children of other types are left alone.
    for (auto* child : window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            button->getProperties().set("withHole", true);

    return window;
}

void AppLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& window,
                                  const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    drawPanelBackground(g, window.getLocalBounds());

    // The plate lies behind the first line only. The check also keeps getLine(0) from being called
    // on an empty layout.
    if (layout.getNumLines() > 0)
    {
        const auto margin = static_cast<float>(textArea.getY() - 2);
        const auto firstLineHeight = layout.getLine(0).getLineBoundsY().getLength();
        fillRoundedPlate(
            g, {margin, margin, float(window.getWidth()) - 2.0f * margin, firstLineHeight + 5.0f},
            juce::Colour(0x16ffffff));
    }

    layout.draw(g, textArea.toFloat());
}

juce::Font AppLookAndFeel::getAlertWindowMessageFont()
{
    return alertFont;
}

juce::Font AppLookAndFeel::getAlertWindowFont()
{
    return alertFont;
}

//==============================================================================
void AppLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    const auto r =
        withSizesAtLeastZero(juce::Rectangle<float>(1.5f, 1.5f, width - 3.0f, height - 3.0f));
    g.setColour(controlFill);
    kp::fillRoundedRectangle(g, r, false, false, false, false, 0.0f);
    g.setColour(controlOutline);
    kp::drawRoundedRectangle(g, r, false, false, false, false, 0.0f, controlOutlineThickness);
}

void AppLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area,
                                       bool isSeparator, bool isActive, bool isHighlighted,
                                       bool isTicked, bool hasSubMenu, const juce::String& text,
                                       const juce::String&, const juce::Drawable*,
                                       const juce::Colour*)
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    if (isSeparator)
    {
        // The separator is a dark line with a light one beneath it, which reads as a groove. It
        // stops one item height short of each end: 200 by 10 gives a length of 180, and an item
        // narrower than twice its height gets none.
        const auto length = std::max(w - 2 * h, 0);
        const auto left = x + w / 2 - length / 2, top = y + h / 2;
        g.setColour(juce::Colour(0xff181818));
        g.fillRect(left, top, length, 1);
        g.setColour(juce::Colour(0xff666666));
        g.fillRect(left, top + 1, length, 1);
        return;
    }

    if (isHighlighted)
    {
        g.setGradientFill(juce::ColourGradient(juce::Colour(0xfff7931e), 0.0f, float(y),
                                               juce::Colour(0xffbf5313), 0.0f, float(y + h),
                                               false));
        g.fillRect(area);
        g.setColour(juce::Colour(0xfffbb03b));
        g.fillRect(x, y, w, 1);
    }

    // The leftmost square of the item is kept for the tick whether or not there is one, so the
    // texts of all items with the same height line up.
    const auto m = std::min(w, h);
    const auto middleY = y + h / 2.0f;

    juce::Path triangle;
    if (hasSubMenu)
    {
        // b is negative, which puts the base to the left of the tip and makes the arrow point
        // right. At a height of 20, a is 6 and b is -4.8, so the tip lies 3.36 pixels inside the
        // right edge.
        const auto a = 0.3f * h, b = -0.8f * a;
        const auto tipX = x + w + 0.7f * b;
        triangle.addTriangle(tipX, middleY, tipX + b, middleY + a / 2.0f, tipX + b,
                             middleY - a / 2.0f);
    }

    const auto third = [](int size) { return size / 3.0f; };
    // The tick is a dot in the middle third of that square: for an item 24 high it is 8 by 8, set
    // in by 8 from the left and the top.
    const auto tick = withSizesAtLeastZero(juce::Rectangle<float>(
        x + third(m), y + third(h), m - 2.0f * third(m), h - 2.0f * third(h)));
    const juce::Rectangle<int> textArea(x + m, y, w - m, h);

    g.setFont(getPopupMenuFont());
    // Text, tick and arrow are painted in the same callback, so all three get the shadow and the
    // disabled colour together.
    drawWithShadow(g, isActive ? paletteLightGrey : disabledMenuText,
                   [&](int down)
                   {
                       g.drawFittedText(text, textArea.translated(0, down),
                                        juce::Justification::centredLeft, 1, 1.0f);
                       if (isTicked)
                           g.fillEllipse(tick.translated(0.0f, float(down)));
                       if (hasSubMenu)
                           g.fillPath(triangle,
                                      juce::AffineTransform::translation(0.0f, float(down)));
                   });
}

void AppLookAndFeel::drawPopupMenuSectionHeader(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName)
{
    // Works on a copy, so popupMenuFont keeps its height. The header is 1.2 times as large, 16.56
    // for a 13.8 font, but no taller than its area.
    auto font = getPopupMenuFont();
    font.setHeight(std::min(font.getHeight() * 1.2f, float(area.getHeight())));

    fillRoundedPlate(g, area.reduced(2).toFloat(), juce::Colour(0x20ffffff));

    g.setFont(font);
    drawWithShadow(g, paletteLightGrey,
                   [&](int down)
                   {
                       g.drawFittedText(sectionName, area.translated(0, down),
                                        juce::Justification::centred, 1, 1.0f);
                   });
}

juce::Font AppLookAndFeel::getPopupMenuFont()
{
    return popupMenuFont;
}

//==============================================================================
juce::TextLayout AppLookAndFeel::createTooltipLayout(const juce::String& text) const
{
    // Splits a text of the form *title*body|detail. "*Gain* Sets the level.|Drag to change" gives
    // the title "Gain", the body "Sets the level." and the detail "Drag to change"; a text without
    // these marks is all body.
    juce::String title, body = text, detail;

    if (body.startsWithChar('*'))
        if (const auto end = body.indexOfChar(1, '*'); end > 0)
        {
            title = body.substring(1, end).trim();
            body = body.substring(end + 1).trim();
        }

    // Looked for after the title is removed, so a bar inside the title does not split the text.
    // Only the first bar counts; later ones stay in the detail.
    if (const auto bar = body.indexOfChar('|'); bar >= 0)
    {
        detail = body.substring(bar + 1).trim();
        body = body.substring(0, bar).trim();
    }

    juce::AttributedString tip;
    tip.setJustification(juce::Justification::left);

    if (title.isNotEmpty())
        tip.append(title + "\n", tooltipTitleFont, paletteOrange);

    tip.append(body, tooltipFont, juce::Colours::black);

    if (detail.isNotEmpty())
        tip.append("\n" + detail, tooltipFont, juce::Colours::red);

    juce::TextLayout layout;
    layout.createLayout(tip, tooltipMaximumWidth);
    return layout;
}

juce::Rectangle<int> AppLookAndFeel::getTooltipBounds(const juce::String& tipText,
                                                      juce::Point<int> screenPos,
                                                      juce::Rectangle<int>)
{
    const auto layout = createTooltipLayout(tipText);
    // The casts drop fractions: a layout of 120.6 by 30.2 gives a tip of 136 by 46. drawTooltip()
    // then has 122 by 30 for the text, so the lost fraction of the width is made up.
    return withSizesAtLeastZero(juce::Rectangle<int>(
        screenPos.x, screenPos.y, static_cast<int>(layout.getWidth()) + tooltipMargin,
        static_cast<int>(layout.getHeight()) + tooltipMargin));
}

void AppLookAndFeel::drawTooltip(juce::Graphics& g, const juce::String& text, int width, int height)
{
    // Three fills of equal height, shifted by 0, 2 and 1 rows, build the edges, so their order
    // matters. At a height of 40 the last one covers rows 1 to 38 and leaves the light row 0 and
    // the dark row 39 showing.
    const auto w = std::max(width, 0), h2 = std::max(height - 2, 0);

    g.setColour(juce::Colour::greyLevel(0.96f));
    g.fillRect(0, 0, w, h2);
    g.setColour(juce::Colour::greyLevel(0.6666666f));
    g.fillRect(0, 2, w, h2);
    g.setGradientFill(juce::ColourGradient(juce::Colour::greyLevel(0.92f), 0.0f, 1.0f,
                                           juce::Colour::greyLevel(0.6956522f), 0.0f,
                                           float(std::max(height, 2) - 1), false));
    g.fillRect(0, 1, w, h2);

    // Laid out again from the text with the same maximum width, so the lines break where they did
    // when the bounds were measured.
    createTooltipLayout(text).draw(
        g, withSizesAtLeastZero(juce::Rectangle<int>(7, 8, width - 14, height - 16)).toFloat());
}

//==============================================================================
void AppLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    juce::Path triangle;
    triangle.addTriangle(float(w), float(h), 0.0f, float(h), float(w), 0.0f);
    g.setColour(juce::Colours::black);
    g.fillPath(triangle);

    // Grip lines along the two short edges, each ending 2 pixels from the corner.
    if (h >= 9)
    {
        // At 16 by 16 the rows are 13, 11, 9 and 7 with lengths 8, 6, 4 and 2. The length is
        // always lineY - 5, so the limits of 9 above and 7 below keep it at 1 or more.
        g.setColour(juce::Colour(0xff4d4d4d));
        for (int i = 0;; ++i)
        {
            const auto lineY = h - 3 - 2 * i;
            g.fillRect(w - h + 6 + 2 * i, lineY, h - 8 - 2 * i, 1);
            if (lineY <= 7)
                break;
        }
    }

    if (w >= 10)
    {
        // Black columns drawn over the grey rows cut them into dots. At 16 by 16 they stand at x
        // 12, 10, 8 and 6, so row 13 keeps grey only at x 7, 9, 11 and 13.
        g.setColour(juce::Colours::black);
        for (int j = 0;; ++j)
        {
            const auto lineX = w - 4 - 2 * j;
            g.fillRect(lineX, h - w + 7 + 2 * j, 1, w - 9 - 2 * j);
            if (lineX <= 7)
                break;
        }
    }
}

void AppLookAndFeel::fillResizableWindowBackground(juce::Graphics& g, int w, int h,
                                                   const juce::BorderSize<int>&,
                                                   juce::ResizableWindow&)
{
    drawPanelBackground(g, {w, h});
}

void AppLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g,
                                                int w, int h, int, int, const juce::Image*, bool)
{
    // In a bar 24 high the black line takes rows 21 and 22 and the faint one row 23, set in by 2
    // pixels at each side to stay off the window's border.
    g.setColour(juce::Colours::black);
    g.fillRect(0, h - 3, w, 2);
    g.setColour(juce::Colour(0x0cffffff));
    g.fillRect(2, h - 1, std::max(w - 4, 0), 1);

    g.setFont(titleBarFont);
    // The title is centred over the full width of the bar, so the close button does not shift it.
    // The active window is told apart by the orange text.
    drawWithShadow(g, window.isActiveWindow() ? paletteOrange : paletteLightGrey,
                   [&](int down) {
                       g.drawFittedText(window.getName(), 0, down, w, h,
                                        juce::Justification::centred, 1, 1.0f);
                   });
}

juce::Button* AppLookAndFeel::createDocumentWindowButton(int buttonType)
{
    // Only a close button is supplied; for the other types null means that the window has none.
    if (buttonType != juce::DocumentWindow::closeButton)
        return nullptr;

    const auto* normal = repository->getDrawable(closeOffKey);
    const auto* down = repository->getDrawable(closeOnKey);

    auto* button = new kp::DrawableButton("closeButton", juce::DrawableButton::ImageRaw);
    juce::Rectangle<float> bounds;

    if (normal != nullptr || down != nullptr)
    {
        // A normal image is required, so the pressed one stands in when it is missing.
        button->setImages(normal != nullptr ? normal : down, nullptr, down);

        for (const auto* drawable : {normal, down})
            if (drawable != nullptr)
                bounds = bounds.getUnion(drawable->getDrawableBounds());
    }

    // Sized by the right and bottom edges rather than the width and height, because ImageRaw draws
    // an image at its own offset. Bounds from x 2 with a width of 11.5 need a button 14 wide.
    button->setSize(static_cast<int>(std::ceil(bounds.getRight())),
                    static_cast<int>(std::ceil(bounds.getBottom())));
    return button;
}

void AppLookAndFeel::positionDocumentWindowButtons(juce::DocumentWindow&, int titleBarX,
                                                   int titleBarY, int titleBarW, int titleBarH,
                                                   juce::Button*, juce::Button*,
                                                   juce::Button* closeButton,
                                                   bool positionTitleBarButtonsOnLeft)
{
    if (closeButton == nullptr)
        return;

    // The gap that centres the button vertically is also its distance from the side. In a bar 300
    // by 24 at 0, 0, a button 14 by 14 gets a margin of 5 and sits at x 281, or at x 5 on the
    // left.
    const auto margin = (titleBarH - closeButton->getHeight()) / 2;
    const auto x = positionTitleBarButtonsOnLeft
                       ? titleBarX + margin
                       : titleBarX + titleBarW - margin - closeButton->getWidth();
    closeButton->setTopLeftPosition(x, titleBarY + margin);
}
