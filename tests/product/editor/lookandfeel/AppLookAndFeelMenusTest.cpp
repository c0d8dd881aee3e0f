/*
 * Renders popup menu parts, alert boxes and tooltips into off-screen images, then checks single
 * pixels or the bounding rectangle that findPixels gives for the pixels matching a condition. The
 * calls go straight to the drawing methods of the fixture's lookAndFeel, so no real menu opens and
 * no message loop is run here. The images start out transparent, which lets an alpha of 0 prove
 * that nothing was painted at a place. Gradients and text extents are compared with a tolerance,
 * because interpolation and antialiasing shift them slightly. Where no drawing is needed, the
 * tests look at the alert window's children, the tooltip's laid-out text or its bounds.
 */
#include "LookAndFeelFixture.h"

namespace
{
using AppLookAndFeelMenusTest = lookandfeeltest::AppLookAndFeelTest;

const juce::Colour red{0xffff0000};
const juce::Colour menuFill{0xff242424};
const juce::Colour lightGrey{0xffdddddd};

// Tells light text and marks from their surroundings. The alpha limit drops thin antialiased edges
// and the text shadow, whose alpha is 0x66, and the brightness limit drops dark pixels that are
// opaque.
bool isInk(juce::Colour c)
{
    return c.getAlpha() > 0x80 && c.getBrightness() > 0.3f;
}

/** The largest red level among the opaque pixels. */
int brightestRed(const juce::Image& image)
{
    // Partly transparent edge pixels are skipped, so the result comes from pixels a glyph covers
    // fully. An image without opaque pixels gives 0.
    int brightest = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto pixel = image.getPixelAt(x, y); pixel.isOpaque())
                brightest = std::max(brightest, int(pixel.getRed()));
    return brightest;
}

TEST_F(AppLookAndFeelMenusTest, MenuBackgroundIsDarkInASquareRedFrame)
{
    const auto image = paintImage(
        100, 50, [&](juce::Graphics& g) { lookAndFeel->drawPopupMenuBackground(g, 100, 50); });

    // These probes reach x 0, 1 and 2 at the left and y 2 at the top, so the frame must be three
    // pixels wide.
    for (const auto& [x, y] :
         {std::pair{0, 0}, {99, 0}, {99, 49}, {0, 49}, {1, 25}, {2, 25}, {50, 2}})
        EXPECT_TRUE(isNear(image.getPixelAt(x, y), red)) << x << "," << y;
    // The fill begins right inside the frame: x 3 at the left, and (96, 46) as the last inner
    // pixel at the bottom right, since 99 - 3 = 96 and 49 - 3 = 46.
    for (const auto& [x, y] : {std::pair{3, 25}, {50, 25}, {96, 46}})
        EXPECT_EQ(image.getPixelAt(x, y), menuFill) << x << "," << y;
}

TEST_F(AppLookAndFeelMenusTest, HighlightedItemIsAnOrangeGradientWithABrightTopLine)
{
    // Both pictures use the same active, highlighted item without text, so the separator flag is
    // the one difference between them.
    const auto draw = [&](bool separator)
    {
        return paintImage(200, 20,
                          [&](juce::Graphics& g)
                          {
                              lookAndFeel->drawPopupMenuItem(g, {0, 0, 200, 20}, separator, true,
                                                             true, false, false, {}, {}, nullptr,
                                                             nullptr);
                          });
    };

    const auto item = draw(false);
    // Row 0 is a solid line of its own colour. The gradient fills the rows below it, so rows 1 and
    // 19 are close to its two end colours but need not hit them exactly.
    EXPECT_EQ(item.getPixelAt(150, 0), juce::Colour(0xfffbb03b));
    EXPECT_TRUE(isNear(item.getPixelAt(150, 1), juce::Colour(0xfff7931e), 6));
    EXPECT_TRUE(isNear(item.getPixelAt(150, 19), juce::Colour(0xffbf5313), 6));

    const auto separator = draw(true);
    EXPECT_EQ(separator.getPixelAt(150, 0).getAlpha(), 0) << "separators are never highlighted";
}

// The item has an origin other than (0, 0), so an implementation that forgot to add the area's x
// or y would fail here.
TEST_F(AppLookAndFeelMenusTest, SeparatorIsTwoLinesShorterByTwiceTheItemHeight)
{
    const auto image =
        paintImage(220, 20,
                   [&](juce::Graphics& g)
                   {
                       lookAndFeel->drawPopupMenuItem(g, {5, 3, 200, 10}, true, true, false, false,
                                                      false, "ignored", {}, nullptr, nullptr);
                   });

    const auto dark =
        findPixels(image, [](juce::Colour c) { return c == juce::Colour(0xff181818); });
    const auto light =
        findPixels(image, [](juce::Colour c) { return c == juce::Colour(0xff666666); });
    // The item height of 10 is taken off at both ends: x is 5 + 10 = 15 and the width 200 - 2 * 10
    // = 180. The dark line lies at the middle, y 3 + 5 = 8, with the light one directly below.
    EXPECT_EQ(dark, juce::Rectangle<int>(15, 8, 180, 1));
    EXPECT_EQ(light, juce::Rectangle<int>(15, 9, 180, 1));
    // The bounds of everything painted equal the two lines together, so the text passed in has
    // left no pixel.
    EXPECT_EQ(findPixels(image, [](juce::Colour c) { return c.getAlpha() > 0; }),
              juce::Rectangle<int>(15, 8, 180, 2))
        << "nothing else";
}

TEST_F(AppLookAndFeelMenusTest, ItemTextStartsOneItemHeightInWithTheTickInTheMiddleThird)
{
    const juce::String text = "Half-speed tape";

    for (const bool ticked : {false, true})
    {
        const auto image = paintImage(200, 20,
                                      [&](juce::Graphics& g)
                                      {
                                          lookAndFeel->drawPopupMenuItem(
                                              g, {0, 0, 200, 20}, false, true, false, ticked, false,
                                              text, {}, nullptr, nullptr);
                                      });

        // The tick is the ellipse in (6.67, 6.67, 6.67, 6.67).
        EXPECT_EQ(image.getPixelAt(10, 10) == lightGrey, ticked);
        // Left of the tick's edge at 6.67 the item stays empty, ticked or not.
        EXPECT_EQ(image.getPixelAt(5, 10).getAlpha(), 0);

        // The search starts at x 18, beyond the tick's right edge at 13.33, so a tick can't count
        // as text. It still sees ink that begins two pixels before the expected 20.
        const auto ink = findPixels(image, isInk, {18, 0, 182, 20});
        EXPECT_NEAR(ink.getX(), 20, 2) << "text from x + 20";
        // The font reports advance widths, while the ink excludes the blank space beside the outer
        // letters, hence the tolerance of 3.
        EXPECT_NEAR(ink.getWidth(), lookAndFeel->popupMenuFont.getStringWidthFloat(text), 3);
        EXPECT_NEAR(ink.getCentreY(), 10, 3);
        EXPECT_TRUE(holdsColour(image, juce::Colour(0x66000000))) << "text shadow";
    }
}

TEST_F(AppLookAndFeelMenusTest, InactiveItemsAreDimmedAndShortcutsAndIconsAreNotDrawn)
{
    addSquareDrawable("/test/icon", 10, juce::Colours::blue);
    const auto* icon = store.getDrawable("/test/icon");
    // Passed as the item's text colour. Its red level is 0, as is that of the blue icon, so the
    // red levels expected below can't come from either.
    const juce::Colour colour(juce::Colours::green);

    const auto draw = [&](bool active, const juce::String& shortcut, const juce::Drawable* image)
    {
        return paintImage(200, 20,
                          [&](juce::Graphics& g)
                          {
                              lookAndFeel->drawPopupMenuItem(g, {0, 0, 200, 20}, false, active,
                                                             false, false, false, "Delete",
                                                             shortcut, image, &colour);
                          });
    };

    // 0xdd is the red level of lightGrey, so an active item ignores the custom colour. An inactive
    // one is dimmed to 0x70.
    EXPECT_EQ(brightestRed(draw(true, {}, nullptr)), 0xdd);
    EXPECT_EQ(brightestRed(draw(false, {}, nullptr)), 0x70);

    // The two pictures differ in their arguments by the shortcut and the icon alone. ASSERT_EQ
    // stops at the first differing pixel, where EXPECT_EQ could report up to 200 * 20 = 4000 of
    // them.
    const auto plain = draw(true, {}, nullptr), extras = draw(true, "Ctrl+D", icon);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(plain.getPixelAt(x, y), extras.getPixelAt(x, y)) << x << "," << y;
}

TEST_F(AppLookAndFeelMenusTest, SubMenuItemsEndInARightPointingTriangle)
{
    for (const bool hasSubMenu : {false, true})
    {
        const auto image = paintImage(200, 20,
                                      [&](juce::Graphics& g)
                                      {
                                          lookAndFeel->drawPopupMenuItem(
                                              g, {0, 0, 200, 20}, false, true, false, false,
                                              hasSubMenu, "Banks", {}, nullptr, nullptr);
                                      });

        // The triangle's tip is at x 196.64 and its base at x 191.84, from y 7 to 13.
        const auto triangle = findPixels(image, isInk, {150, 0, 50, 20});
        // The searched area starts at x 150, well to the right of the short text, so ink found
        // there belongs to the triangle.
        EXPECT_EQ(triangle.isEmpty(), !hasSubMenu);
        if (hasSubMenu)
        {
            EXPECT_NEAR(triangle.getX(), 192, 1);
            EXPECT_NEAR(triangle.getRight(), 197, 1);
            EXPECT_NEAR(triangle.getCentreY(), 10, 1);
            // At x 193 the triangle still spans more than the whole of row 10, so the pixel is
            // free of edge blending. The mark would be narrow there if it pointed left.
            EXPECT_TRUE(isNear(image.getPixelAt(193, 10), lightGrey, 20));
        }
    }
}

TEST_F(AppLookAndFeelMenusTest, SectionHeaderIsACentredTitleOnAFaintPlate)
{
    const auto image =
        paintImage(200, 24,
                   [&](juce::Graphics& g) {
                       lookAndFeel->drawPopupMenuSectionHeader(g, {0, 0, 200, 24}, "Factory");
                   });

    // The plate is inset: its translucent white is there at x 3, while x 1 is still untouched.
    EXPECT_TRUE(isNear(image.getPixelAt(3, 12), juce::Colour(0x20ffffff)));
    EXPECT_EQ(image.getPixelAt(1, 12).getAlpha(), 0);

    // A copy, so enlarging it leaves the look-and-feel's own font alone. The header text is 1.2
    // times the menu font's height, 13.8 * 1.2 = 16.56.
    auto font = lookAndFeel->popupMenuFont;
    font.setHeight(13.8f * 1.2f);
    // The plate's alpha of 0x20 is below the limit, so the rectangle holds the title alone.
    const auto ink = findPixels(image, [](juce::Colour c) { return c.getAlpha() > 0x80; });
    EXPECT_NEAR(ink.getCentreX(), 100, 2);
    EXPECT_NEAR(ink.getWidth(), font.getStringWidthFloat("Factory"), 3);
}

TEST_F(AppLookAndFeelMenusTest, AlertWindowsPutTheirButtonsInHoles)
{
    // createAlertWindow hands over a raw pointer that the caller has to delete. As a local, the
    // window goes before the fixture's lookAndFeel, which it refers to.
    std::unique_ptr<juce::AlertWindow> window(
        lookAndFeel->createAlertWindow("Overwrite", "Replace the preset?", "Replace", "Cancel", {},
                                       juce::MessageBoxIconType::WarningIcon, 2, nullptr));

    EXPECT_EQ(&window->getLookAndFeel(), lookAndFeel.get());
    // Asserted before the loop, which would pass without checking anything if the window had no
    // buttons.
    ASSERT_EQ(window->getNumButtons(), 2);

    for (auto* child : window->getChildren())
        if (dynamic_cast<juce::TextButton*>(child) != nullptr)
            EXPECT_TRUE(AppLookAndFeel::hasHole(*child)) << child->getName();
}

TEST_F(AppLookAndFeelMenusTest, AlertBoxIsAPanelWithABandBehindTheFirstLine)
{
    std::unique_ptr<juce::AlertWindow> window(lookAndFeel->createAlertWindow(
        "Title", "Message", "OK", {}, {}, juce::MessageBoxIconType::InfoIcon, 1, nullptr));
    window->setSize(300, 150);

    juce::AttributedString text;
    text.append("Title\nMessage", lookAndFeel->alertFont, lightGrey);
    juce::TextLayout layout;
    // Laid out at the width of textArea below, so the lines break as they would in the box.
    layout.createLayout(text, 260.0f);

    const juce::Rectangle<int> textArea(20, 20, 260, 60);
    const auto image = paintImage(300, 150,
                                  [&](juce::Graphics& g)
                                  { lookAndFeel->drawAlertBox(g, *window, textArea, layout); });

    EXPECT_EQ(image.getPixelAt(0, 0), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(150, 140), juce::Colour(0xff333333));
    EXPECT_EQ(image.getPixelAt(10, 25), juce::Colour(0xff333333)) << "left of the band";

    // The band starts 18 pixels in, as far as from the top, and is the first line's height + 5.
    const auto bandHeight = layout.getLine(0).getLineBoundsY().getLength() + 5.0f;
    // Looked for right of the short texts, whose edges blend to the band's colour too.
    const auto isBand = [](juce::Colour c) { return isNear(c, juce::Colour(0xff444444), 2); };
    // Searching from x 150 finds the band's top, right and bottom, but not its left edge, which
    // the two pixels at x 18 and 17 settle.
    const auto band = findPixels(image, isBand, {150, 0, 150, 100});
    EXPECT_EQ(band.getY(), 18);
    // The band reaches two pixels beyond the text area on both sides: from 20 - 2 = 18 to 280 + 2
    // = 282.
    EXPECT_EQ(band.getRight(), 282);
    EXPECT_NEAR(band.getBottom(), 18 + bandHeight, 1);
    EXPECT_TRUE(isBand(image.getPixelAt(18, 28)));
    EXPECT_EQ(image.getPixelAt(17, 28), juce::Colour(0xff333333));

    // Panel and band are too dark to pass 0.5, so what remains is the text, which must not start
    // outside textArea.
    const auto ink = findPixels(image, [](juce::Colour c) { return c.getBrightness() > 0.5f; });
    EXPECT_GE(ink.getX(), textArea.getX());
    EXPECT_GE(ink.getY(), textArea.getY());
    // The box and its text are greys with equal red and blue. A blue surplus would reveal an info
    // icon as JUCE paints it.
    EXPECT_EQ(findPixels(image, [](juce::Colour c) { return c.getBlue() > c.getRed() + 40; }),
              juce::Rectangle<int>())
        << "no icon";
}

// Each line of a tooltip layout: its text, colour and typeface.
TEST_F(AppLookAndFeelMenusTest, TooltipTextGivesTitleBodyAndDetailLines)
{
    const auto bold = store.getTypeface("Myriad Pro Bold");
    const auto regular = store.getTypeface("Myriad Pro Regular");
    const juce::Colour orange(0xffff8800), black(juce::Colours::black);

    struct Line
    {
        juce::String text;
        juce::Colour colour;
        juce::Typeface::Ptr typeface;
    };
    // A tip reads "*title* body | detail", with the spaces around the marks dropped. The later
    // cases fix the odd inputs: an unclosed asterisk is plain text, an empty title or detail gives
    // no line, and without marks the outer spaces stay.
    const struct
    {
        juce::String tip;
        std::vector<Line> lines;
    } cases[] = {
        {"*Feedback* How much returns | Alt-drag for fine steps",
         {{"Feedback", orange, bold},
          {"How much returns", black, regular},
          {"Alt-drag for fine steps", red, regular}}},
        {"*abc", {{"*abc", black, regular}}},
        {"**x", {{"x", black, regular}}},
        {"body |", {{"body", black, regular}}},
        {"  plain  ", {{"  plain  ", black, regular}}},
    };

    for (const auto& c : cases)
    {
        const auto layout = lookAndFeel->createTooltipLayout(c.tip);
        // Must hold before the loop below, which uses the layout's line number as an index into
        // c.lines.
        ASSERT_EQ(layout.getNumLines(), (int)c.lines.size()) << c.tip;

        // The laid-out text is the expected lines joined by line breaks.
        juce::StringArray texts;
        for (const auto& line : c.lines)
            texts.add(line.text);
        const auto whole = texts.joinIntoString("\n");

        for (int i = 0; i < layout.getNumLines(); ++i)
        {
            const auto& line = layout.getLine(i);
            const auto& expected = c.lines[(size_t)i];
            ASSERT_GT(line.runs.size(), 0);
            // A line's range may take in the break next to it, so "\n" is trimmed at both ends.
            // Spaces are kept, or "  plain  " could not be told from "plain".
            EXPECT_EQ(whole.substring(line.stringRange.getStart(), line.stringRange.getEnd())
                          .trimCharactersAtStart("\n")
                          .trimCharactersAtEnd("\n"),
                      expected.text)
                << c.tip;
            EXPECT_EQ(line.runs[0]->colour, expected.colour) << c.tip << " line " << i;
            // Compares pointers: the run must use the very typeface object the store returned.
            EXPECT_EQ(line.runs[0]->font.getTypefacePtr(), expected.typeface) << c.tip;
        }
    }

    // 60 times 5 characters make one 300-character paragraph, too long for the maximum width of
    // 300 pixels.
    const auto wrapped =
        lookAndFeel->createTooltipLayout(juce::String::repeatedString("echo ", 60));
    EXPECT_GT(wrapped.getNumLines(), 1);
    EXPECT_LE(wrapped.getWidth(), 300.0f);
}

TEST_F(AppLookAndFeelMenusTest, TooltipSitsAtTheScreenPositionWhateverTheParentArea)
{
    const auto layout = lookAndFeel->createTooltipLayout("*Time* Delay of the first head");
    const auto bounds =
        lookAndFeel->getTooltipBounds("*Time* Delay of the first head", {500, 300}, {0, 0, 50, 50});

    // The parent area of 50 x 50 doesn't contain the point (500, 300), yet the tip is not moved
    // into it.
    EXPECT_EQ(bounds.getPosition(), juce::Point<int>(500, 300));
    // The layout's size is cut to a whole number before the margins are added: a width of 143.7
    // would give 143 + 16 = 159.
    EXPECT_EQ(bounds.getWidth(), int(layout.getWidth()) + 16);
    EXPECT_EQ(bounds.getHeight(), int(layout.getHeight()) + 16);
}

TEST_F(AppLookAndFeelMenusTest, TooltipIsAGreyGradientWithTheTextInItsMargins)
{
    const auto grey = [](float level) { return juce::Colour::greyLevel(level); };
    const auto image = paintImage(
        120, 40, [&](juce::Graphics& g) { lookAndFeel->drawTooltip(g, "Tip", 120, 40); });

    // Rows 0 and 39 are solid edge lines. The gradient runs between them, getting darker
    // downwards. Column 100 is clear of the short text.
    EXPECT_EQ(image.getPixelAt(100, 0), grey(0.96f));
    EXPECT_EQ(image.getPixelAt(100, 39), grey(0.6666666f));
    EXPECT_TRUE(isNear(image.getPixelAt(100, 1), grey(0.92f), 2));
    EXPECT_TRUE(isNear(image.getPixelAt(100, 38), grey(0.6956522f), 3));
    EXPECT_GT(image.getPixelAt(100, 10).getRed(), image.getPixelAt(100, 30).getRed());

    // The background's greys are 0.66 or brighter, so pixels under 0.3 belong to the text.
    const auto ink = findPixels(image, [](juce::Colour c) { return c.getBrightness() < 0.3f; });
    EXPECT_GE(ink.getX(), 7);
    EXPECT_GE(ink.getY(), 8);
    EXPECT_NEAR(ink.getWidth(), lookAndFeel->tooltipFont.getStringWidthFloat("Tip"), 3);
}
} // namespace
