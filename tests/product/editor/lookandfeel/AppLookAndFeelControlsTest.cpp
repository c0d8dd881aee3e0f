/*
 * Checks how the application look-and-feel paints scroll bars, buttons, toggles, combo boxes and
 * knobs. Most tests set up a control, let paintImage() run one drawing call on an off-screen
 * image, and then compare single pixels or the bounds of the pixels that match a colour. Control
 * properties such as "withHole" and "font-height" select variants of the same drawing. The
 * look-and-feel and the typeface store come from the shared fixture, so the controls need no
 * window.
 */
#include "LookAndFeelFixture.h"

#include <cmath>

namespace
{
using AppLookAndFeelControlsTest = lookandfeeltest::AppLookAndFeelTest;

// Painted outlines are expected in exactly this red, and button and combo box plates share the two
// fills below.
const juce::Colour red{0xffff0000};
const juce::Colour plateFill{0xff242424};
const juce::Colour plateFillDown{0xff444444};
// The faces of the interface archive's tick icons.
const juce::Colour tickedFace{0xffff8800};
const juce::Colour untickedFace{0xff1a1a1a};

// Picks out text and chevron pixels. Shadows and the toggle's faint plate fail the alpha test, and
// dark fills fail the brightness test. Pure red has full brightness and does pass, so searches
// over an outlined plate must stay inside its outline.
bool isLight(juce::Colour c)
{
    return c.getAlpha() > 0x80 && c.getBrightness() > 0.5f;
}

TEST_F(AppLookAndFeelControlsTest, ScrollBarsHaveNoButtonsAndAThumbInsetBy2)
{
    EXPECT_FALSE(lookAndFeel->areScrollbarButtonsVisible());

    juce::ScrollBar vertical(true), horizontal(false);
    vertical.setLookAndFeel(lookAndFeel.get());
    horizontal.setLookAndFeel(lookAndFeel.get());
    const auto barColour = juce::Colour(0xff111111), thumbColour = juce::Colour(0xff333333);

    // Probes along the bar's width, given as (across, along) and turned for a lying bar; the
    // thumb spans 20 to 60 along the bar.
    const struct
    {
        // On a bar 10 across, an inset of 2 on both sides leaves 2 to 7 for the thumb; 1 and 8 are
        // the first track pixels beside it.
        int across, along;
        juce::Colour colour;
    } probes[] = {{1, 40, barColour}, {2, 40, thumbColour}, {7, 40, thumbColour},
                  {8, 40, barColour}, {5, 21, thumbColour}, {5, 19, barColour},
                  {5, 60, barColour}};

    for (auto* bar : {&vertical, &horizontal})
    {
        // Also passed below as the mouse-over and mouse-down flags. The upright bar is thus
        // painted hovered and pressed and the lying one idle, and both must show the same thumb
        // colour.
        const auto upright = bar == &vertical;
        const auto image = paintImage(upright ? 10 : 100, upright ? 100 : 10,
                                      [&](juce::Graphics& g)
                                      {
                                          lookAndFeel->drawScrollbar(
                                              g, *bar, 0, 0, upright ? 10 : 100, upright ? 100 : 10,
                                              upright, 20, 40, upright, upright);
                                      });

        // One table serves both directions because the coordinates are swapped for the lying bar.
        for (const auto& p : probes)
            EXPECT_EQ(upright ? image.getPixelAt(p.across, p.along)
                              : image.getPixelAt(p.along, p.across),
                      p.colour)
                << upright << " " << p.across << "," << p.along;
        EXPECT_NE(image.getPixelAt(2, 20), thumbColour) << "rounded corner";
    }

    // The bar's own colours win; a parent's are not consulted.
    juce::Component parent;
    // The blue must not appear, while the green set on the bar itself must replace the default
    // track. The thumb colour is left unset on the bar and so keeps the look-and-feel's value.
    parent.setColour(juce::ScrollBar::thumbColourId, juce::Colours::blue);
    parent.addChildComponent(vertical);
    vertical.setColour(juce::ScrollBar::backgroundColourId, juce::Colours::green);
    const auto coloured = paintImage(
        10, 100,
        [&](juce::Graphics& g)
        { lookAndFeel->drawScrollbar(g, vertical, 0, 0, 10, 100, true, 20, 40, false, false); });
    EXPECT_EQ(coloured.getPixelAt(1, 40), juce::Colours::green);
    EXPECT_EQ(coloured.getPixelAt(5, 40), thumbColour);
}

// Corners are square where the button joins a neighbour: the corner pixel is then covered by
// the red outline, else left empty by the rounding.
TEST_F(AppLookAndFeelControlsTest, ButtonPlatesSquareTheirConnectedCorners)
{
    using B = juce::Button;
    struct Case
    {
        int edges;
        bool topLeft, topRight, bottomRight, bottomLeft; // square?
    };
    // Each connected edge squares the two corners it touches: ConnectedOnLeft squares top left and
    // bottom left. Flags combine, so left and right together square all four.
    const Case cases[] = {{0, false, false, false, false},
                          {B::ConnectedOnLeft, true, false, false, true},
                          {B::ConnectedOnRight, false, true, true, false},
                          {B::ConnectedOnTop, true, true, false, false},
                          {B::ConnectedOnBottom, false, false, true, true},
                          {B::ConnectedOnLeft | B::ConnectedOnRight, true, true, true, true}};

    for (const auto& c : cases)
    {
        juce::TextButton button;
        button.setSize(40, 24);
        button.setConnectedEdges(c.edges);

        const auto image = paintImage(
            40, 24,
            [&](juce::Graphics& g)
            { lookAndFeel->drawButtonBackground(g, button, juce::Colours::white, false, false); });
        // Compared with a tolerance, unlike the exact probes below, since a corner pixel may be
        // blended with the outline's edge. An empty corner is still far from opaque red.
        const auto square = [&](int x, int y) { return isNear(image.getPixelAt(x, y), red, 40); };

        EXPECT_EQ(square(0, 0), c.topLeft) << c.edges;
        EXPECT_EQ(square(39, 0), c.topRight) << c.edges;
        EXPECT_EQ(square(39, 23), c.bottomRight) << c.edges;
        EXPECT_EQ(square(0, 23), c.bottomLeft) << c.edges;
        // Halfway down the left side the outline takes columns 0 to 2 and the fill is checked from
        // column 4 on. White was passed as the background colour, yet the plate keeps its own
        // fill.
        EXPECT_EQ(image.getPixelAt(1, 12), red) << "3-pixel outline";
        EXPECT_EQ(image.getPixelAt(2, 12), red);
        EXPECT_EQ(image.getPixelAt(4, 12), plateFill);
        EXPECT_EQ(image.getPixelAt(20, 12), plateFill);
    }

    // The last two arguments are the highlighted and down flags; with both set, the lighter fill
    // must replace the normal one.
    juce::TextButton pressed;
    pressed.setSize(40, 24);
    const auto down = paintImage(
        40, 24,
        [&](juce::Graphics& g)
        { lookAndFeel->drawButtonBackground(g, pressed, juce::Colours::white, true, true); });
    EXPECT_EQ(down.getPixelAt(20, 12), plateFillDown);
}

TEST_F(AppLookAndFeelControlsTest, ButtonIconAreaIsInsetByTheHoleThenOnePixelTopAndBottom)
{
    const juce::Colour iconColour(0xff00ff00);
    // Registered before painting, because the button refers to its icon by this path alone.
    addSquareDrawable("/test/icon", 10, iconColour);

    for (const bool hole : {false, true})
    {
        juce::TextButton button;
        button.setSize(40, 24);
        button.getProperties().set("drawableIcon", "/test/icon");
        // Placed from the far edges, so the icon's place shows the area's size.
        button.getProperties().set("xIcon", -1);
        button.getProperties().set("yIcon", -1);
        if (hole)
            button.getProperties().set("withHole", true);

        const auto image = paintImage(
            40, 24,
            [&](juce::Graphics& g)
            { lookAndFeel->drawButtonBackground(g, button, juce::Colours::white, false, false); });
        // The place follows from the area's size, the offset of -1 and the icon's 10 pixels. With
        // a hole this is 36 - 1 - 10 = 25 and 18 - 1 - 10 = 7, without one 40 - 1 - 10 = 29 and 22
        // - 1 - 10 = 11. The area's own origin is not added.
        const auto icon = findPixels(image, [&](juce::Colour p) { return isNear(p, iconColour); });

        // Area (2, 3, 36, 18) with a hole, else (0, 1, 40, 22).
        EXPECT_EQ(icon,
                  hole ? juce::Rectangle<int>(25, 7, 10, 10) : juce::Rectangle<int>(29, 11, 10, 10))
            << hole;
    }
}

TEST_F(AppLookAndFeelControlsTest, TextButtonFontHeightComesFromItsProperty)
{
    // A missing property and -1, whether integer or floating point, both mean the default height
    // of 12.65. Positive values are used unchanged.
    const struct
    {
        juce::var property;
        float height;
    } cases[] = {{juce::var(), 12.65f}, {-1, 12.65f}, {-1.0, 12.65f}, {20, 20.0f}, {9.5, 9.5f}};

    for (const auto& c : cases)
    {
        juce::TextButton button;
        // A void entry stands for a button that never had the property set.
        if (!c.property.isVoid())
            button.getProperties().set("font-height", c.property);

        // The button height of 100 must not influence the font, which the expected heights show.
        const auto font = lookAndFeel->getTextButtonFont(button, 100);
        EXPECT_EQ(font.getHeight(), c.height) << c.property.toString();
        // Comparing pointers proves that the store's own typeface is used and not a system font of
        // similar name.
        EXPECT_EQ(font.getTypefacePtr(), store.getTypeface("Myriad Pro Bold"));
    }
}

TEST_F(AppLookAndFeelControlsTest, ButtonTextColourFollowsToggleStateThenPress)
{
    const juce::Colour toggled(0xfff7931e), pressed(0xffff9933), plain(0xffdddddd);
    // The toggle state is decided first: a button that is toggled on and pressed keeps the toggled
    // colour. The pressed colour appears only while the toggle is off.
    const struct
    {
        bool toggleState, down;
        juce::Colour colour;
    } cases[] = {{true, true, toggled},
                 {true, false, toggled},
                 {false, true, pressed},
                 {false, false, plain}};

    for (const auto& c : cases)
    {
        juce::TextButton button("b", {});
        button.setButtonText("I");
        button.setSize(60, 60);
        button.getProperties().set("font-height", 48); // a stem wide enough to be solid
        button.setToggleState(c.toggleState, juce::dontSendNotification);

        const auto image = paintImage(60, 60,
                                      [&](juce::Graphics& g)
                                      { lookAndFeel->drawButtonText(g, button, false, c.down); });

        // Looks for all three colours in each case, so the right one must be present and the two
        // others absent.
        for (const auto other : {toggled, pressed, plain})
            EXPECT_EQ(holdsColour(image, other), other == c.colour)
                << c.toggleState << c.down << " " << other.toDisplayString(true).toStdString();
        EXPECT_TRUE(holdsColour(image, juce::Colour(0x66000000))) << "shadow one pixel lower";
    }
}

TEST_F(AppLookAndFeelControlsTest, ButtonTextIsCentredOnOneLineAtItsMeasuredWidth)
{
    const juce::String text = "Save Preset";

    // The hole takes the same amount from opposite sides, so the text's centre stays at (100, 15)
    // in both variants.
    for (const bool hole : {false, true})
    {
        juce::TextButton button("b", {});
        button.setButtonText(text);
        button.setSize(200, 30);
        if (hole)
            button.getProperties().set("withHole", true);

        const auto image = paintImage(200, 30,
                                      [&](juce::Graphics& g)
                                      { lookAndFeel->drawButtonText(g, button, false, false); });
        // The shadow is too transparent to count as light, so these bounds hold the letters alone.
        const auto ink = findPixels(image, isLight);
        const auto width = lookAndFeel->textButtonFont.getStringWidthFloat(text);

        EXPECT_NEAR(ink.getCentreX(), 100, 2) << hole;
        // Ink is usually a little narrower than the measured advance width, which includes the
        // space beside the outer letters. The range from 4 below to 1 above rejects text that was
        // squeezed or shortened.
        EXPECT_LE(ink.getWidth(), width + 1.0f);
        EXPECT_GE(ink.getWidth(), width - 4.0f) << "side bearings only";
        EXPECT_LE(ink.getHeight(), lookAndFeel->textButtonFont.getHeight()) << "one line";
        // A wider tolerance than across, because ascenders and descenders shift the ink's middle
        // away from the line's.
        EXPECT_NEAR(ink.getCentreY(), 15, 3);
    }
}

TEST_F(AppLookAndFeelControlsTest, ToggleButtonDrawsPlateTickAndTextRightOfTheTick)
{
    for (const bool on : {false, true})
    {
        juce::ToggleButton button("Stereo link");
        button.setSize(120, 20);
        button.setToggleState(on, juce::dontSendNotification);

        const auto image = paintImage(120, 20,
                                      [&](juce::Graphics& g)
                                      { lookAndFeel->drawToggleButton(g, button, false, false); });

        // Probed near the right end, beyond the text, where nothing covers the plate.
        EXPECT_TRUE(isNear(image.getPixelAt(117, 10), juce::Colour(0x16ffffff))) << "plate";
        EXPECT_EQ(image.getPixelAt(119, 0).getAlpha(), 0) << "rounded plate corner";
        // The search is limited to the 20-pixel tick column. Exactly one of the two faces may be
        // found there, depending on the toggle state.
        EXPECT_EQ(holdsColour(image, tickedFace, {0, 0, 20, 20}), on) << "tick box face";
        EXPECT_EQ(holdsColour(image, untickedFace, {0, 0, 20, 20}), !on);

        // Starts right of the tick column so that the icon cannot widen the measured text.
        const auto text = findPixels(image, isLight, {20, 0, 100, 20});
        const auto width = lookAndFeel->toggleButtonFont.getStringWidthFloat("Stereo link");
        EXPECT_NEAR(text.getX(), 20, 2) << "left-justified beside the 20-pixel tick column";
        EXPECT_NEAR(text.getWidth(), width, 3);
    }

    // A toggle no wider than the tick column has no room for its text.
    const auto narrow = [&](const juce::String& text)
    {
        juce::ToggleButton button(text);
        button.setSize(15, 20);
        return paintImage(15, 20,
                          [&](juce::Graphics& g)
                          { lookAndFeel->drawToggleButton(g, button, false, false); });
    };
    // Painting the same narrow toggle with and without a label shows whether any of the text got
    // through: at 15 pixels wide, the 20-pixel tick column leaves nothing for it. Equal bounds are
    // checked first, then each pixel.
    const auto withText = narrow("Stereo link"), withoutText = narrow({});
    EXPECT_TRUE(findPixels(withText, [](juce::Colour p) { return p.getAlpha() > 0; }) ==
                findPixels(withoutText, [](juce::Colour p) { return p.getAlpha() > 0; }));
    // ASSERT ends the test at the first differing pixel instead of reporting up to 300 of them.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 15; ++x)
            ASSERT_EQ(withText.getPixelAt(x, y), withoutText.getPixelAt(x, y)) << x << "," << y;
}

TEST_F(AppLookAndFeelControlsTest, TickBoxShowsTheTickIconOfItsState)
{
    // A plain component is enough, as the tick state is passed as an argument and not read from a
    // button.
    juce::Component component;
    for (const bool ticked : {false, true})
    {
        const auto image =
            paintImage(20, 20,
                       [&](juce::Graphics& g) {
                           lookAndFeel->drawTickBox(g, component, 0.0f, 0.0f, 20.0f, 20.0f, ticked,
                                                    true, false, false);
                       });
        EXPECT_EQ(holdsColour(image, tickedFace), ticked);
        EXPECT_EQ(holdsColour(image, untickedFace), !ticked);
        // An icon stretched to the 20 x 20 box would reach this corner.
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << "the icon is not enlarged";
    }
}

TEST_F(AppLookAndFeelControlsTest, ComboBoxDrawsAPlateAndItsChevronAtTheLeftOfTheArrowArea)
{
    juce::ComboBox box;
    box.setSize(100, 24);

    for (const bool down : {false, true})
    {
        // The arrow area starts at 78 and is 22 wide, which ends it at the box's right edge of
        // 100.
        const auto image =
            paintImage(100, 24,
                       [&](juce::Graphics& g)
                       { lookAndFeel->drawComboBox(g, 100, 24, down, 78, 0, 22, 24, box); });

        EXPECT_EQ(image.getPixelAt(40, 12), down ? plateFillDown : plateFill);
        EXPECT_EQ(image.getPixelAt(1, 12), red);
        EXPECT_EQ(image.getPixelAt(50, 1), red);

        // Searches from 4 to 95 across and 4 to 19 down, inside the red outline. The outline would
        // otherwise count as light and hide the chevron's real bounds.
        const auto chevron = findPixels(image, isLight, {4, 4, 92, 16});
        EXPECT_NEAR(chevron.getX(), 78, 1);
        EXPECT_NEAR(chevron.getCentreY(), 12, 1);
        EXPECT_LE(chevron.getWidth(), 12) << "not enlarged";
    }
}

TEST_F(AppLookAndFeelControlsTest, ComboBoxTextBoxIsABorderlessLabelInTheComboFont)
{
    juce::ComboBox box;
    // The look-and-feel hands over a new label that the caller owns, hence the unique_ptr.
    std::unique_ptr<juce::Label> label(lookAndFeel->createComboBoxTextBox(box));

    EXPECT_TRUE(label->getName().isEmpty());
    EXPECT_TRUE(label->getText().isEmpty());
    EXPECT_EQ(label->getBorderSize(), juce::BorderSize<int>(0));
    EXPECT_EQ(label->getFont().getHeight(), 12.65f);
    EXPECT_EQ(label->getFont().getTypefacePtr(), store.getTypeface("Myriad Pro Bold"));
}

TEST_F(AppLookAndFeelControlsTest, ComboBoxTextLeaves10PixelsLeftAnd22Right)
{
    // From 100 pixels, 10 on the left and 22 on the right leave 68. A hole first shrinks the box
    // to (2, 3, 96, 18), which puts the text at 12 with a width of 64. Widths never go negative:
    // 25 - 10 - 22 becomes 0. In a box only 8 wide, even the left edge stops at 8.
    const struct
    {
        int width, height;
        bool hole;
        juce::Rectangle<int> expected;
    } cases[] = {{100, 24, false, {10, 1, 68, 22}},
                 {100, 24, true, {12, 3, 64, 18}},
                 {8, 24, false, {8, 1, 0, 22}},
                 {25, 24, false, {10, 1, 0, 22}},
                 {3, 4, true, {2, 3, 0, 0}}};

    for (const auto& c : cases)
    {
        juce::ComboBox box;
        box.setSize(c.width, c.height);
        if (c.hole)
            box.getProperties().set("withHole", true);
        juce::Label label;

        lookAndFeel->positionComboBoxText(box, label);
        EXPECT_EQ(label.getBounds(), c.expected) << c.width << "x" << c.height << " " << c.hole;
    }
}

TEST_F(AppLookAndFeelControlsTest, KnobIsASquareAtTheLeftWithAHoleRimWhenAsked)
{
    for (const bool hole : {false, true})
    {
        // The slider is never sized, because the bounds and the angles are passed to the drawing
        // call.
        juce::Slider slider;
        if (hole)
            slider.getProperties().set("withHole", true);

        const auto image = paintImage(
            60, 40,
            [&](juce::Graphics& g)
            { lookAndFeel->drawRotarySlider(g, 0, 0, 60, 40, 0.5f, -2.5f, 2.5f, slider); });
        // Any pixel that is not fully transparent counts as knob. In a 60 x 40 area the side must
        // follow the smaller dimension, 40, and the square must start at the left instead of being
        // centred.
        const auto knob = findPixels(image, [](juce::Colour p) { return p.getAlpha() > 0; });

        EXPECT_EQ(knob.getX(), 0) << hole;
        EXPECT_NEAR(knob.getWidth(), 40, 1);
        EXPECT_NEAR(knob.getHeight(), 40, 1);
        // This pixel lies at the top centre of the square, just inside its edge, where the ring
        // appears only with a hole.
        EXPECT_EQ(isNear(image.getPixelAt(20, 1), juce::Colours::black, 8), hole)
            << "black hole ring";
    }
}

TEST_F(AppLookAndFeelControlsTest, KnobPointerTurnsFromTheStartToTheEndAngle)
{
    constexpr float start = -2.5f, end = 2.5f;
    // The angle runs linearly between the ends: position 0.25 gives -2.5 + 0.25 * 5 = -1.25.
    const struct
    {
        float position, angle;
    } cases[] = {{0.0f, start}, {1.0f, end}, {0.5f, 0.0f}, {0.25f, -1.25f}};

    juce::Slider slider;
    for (const auto& c : cases)
    {
        const auto image = paintImage(
            40, 40,
            [&](juce::Graphics& g)
            { lookAndFeel->drawRotarySlider(g, 0, 0, 40, 40, c.position, start, end, slider); });

        // The pointer runs from 9 to 17 pixels from the centre, straight up at angle 0.
        const auto pointerAt = [&](float angle)
        {
            // Samples 13 pixels from the centre (20, 20), the middle of the pointer's length.
            // Angles turn clockwise from the top and y grows downwards, hence sine for x and a
            // subtracted cosine for y. Half a pixel is taken off because pixel n has its centre at
            // n + 0.5.
            const auto x = 20.0f + 13.0f * std::sin(angle), y = 20.0f - 13.0f * std::cos(angle);
            return image.getPixelAt(juce::roundToInt(x - 0.5f), juce::roundToInt(y - 0.5f))
                .getBrightness();
        };

        EXPECT_GT(pointerAt(c.angle), 0.6f) << c.position;
        // Angles within 0.5 of the pointer's own are skipped, since the pointer itself would be
        // there. The others must be dark, which shows that the bright spot moved and is not a
        // fixed highlight.
        for (const auto elsewhere : {start, end, 0.0f})
            if (std::abs(elsewhere - c.angle) > 0.5f)
                EXPECT_LT(pointerAt(elsewhere), 0.4f) << c.position << " at " << elsewhere;
    }
}
} // namespace
