/*
 * Draws and builds window parts through the fixture's look-and-feel and checks the corner resizer,
 * the window background, the title bar and its close button. The drawing tests paint into a
 * transparent image with paintImage, then read single pixels or search with findPixels, so alpha 0
 * means that nothing was drawn there. The button tests call the factory and positioning methods
 * directly, and the last test lets a DocumentWindow call the factory itself.
 */
#include "LookAndFeelFixture.h"

#include "framework/ui/widgets/DrawableButton.h"

namespace
{
using AppLookAndFeelWindowsTest = lookandfeeltest::AppLookAndFeelTest;

const juce::Colour gripGrey{0xff4d4d4d};
const juce::Colour black{0xff000000};

TEST_F(AppLookAndFeelWindowsTest, CornerResizerIsABlackTriangleWithGripLinesOnceBigEnough)
{
    // The one flag serves as both the mouse-over and the mouse-dragging argument.
    const auto draw = [&](int size, bool over)
    {
        return paintImage(size, size,
                          [&](juce::Graphics& g)
                          { lookAndFeel->drawCornerResizer(g, size, size, over, over); });
    };
    const auto greyPixels = [](const juce::Image& image)
    { return findPixels(image, [](juce::Colour c) { return c == gripGrey; }); };

    const auto ten = draw(10, false);
    // findPixels returns the bounding box of its matches, so a 1 x 1 result proves that (7, 7) is
    // the only grey pixel: the grey line covers x 6 and 7, and the black one hides x 6.
    EXPECT_EQ(greyPixels(ten), juce::Rectangle<int>(7, 7, 1, 1))
        << "grey line (6, 7, 2, 1) under black line (6, 7, 1, 1)";
    EXPECT_EQ(ten.getPixelAt(6, 7), black);
    EXPECT_TRUE(isNear(ten.getPixelAt(9, 9), black));
    EXPECT_EQ(ten.getPixelAt(1, 1).getAlpha(), 0);

    const auto eight = draw(8, false);
    EXPECT_TRUE(greyPixels(eight).isEmpty());
    EXPECT_TRUE(isNear(eight.getPixelAt(7, 7), black));

    // 16 x 16: grey lines on rows 13, 11, 9, 7; black lines on columns 12, 10, 8, 6.
    const auto sixteen = draw(16, false);
    // The box only bounds the grey, from 7 to 13 on both axes. The samples below settle single
    // pixels inside it, where black columns cut the grey rows.
    EXPECT_EQ(greyPixels(sixteen), juce::Rectangle<int>(7, 7, 7, 7));
    for (const auto& [x, y] : {std::pair{13, 13}, {11, 13}, {13, 11}, {13, 7}})
        EXPECT_EQ(sixteen.getPixelAt(x, y), gripGrey) << x << "," << y;
    for (const auto& [x, y] : {std::pair{12, 13}, {12, 7}, {10, 9}, {8, 11}, {6, 13}})
        EXPECT_EQ(sixteen.getPixelAt(x, y), black) << x << "," << y;

    const auto hovered = draw(16, true);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(hovered.getPixelAt(x, y), sixteen.getPixelAt(x, y)) << "mouse state ignored";
}

TEST_F(AppLookAndFeelWindowsTest, WindowBackgroundIsThePanel)
{
    juce::DocumentWindow window("w", juce::Colours::white, 0, false);
    const auto image =
        paintImage(50, 30,
                   [&](juce::Graphics& g)
                   { lookAndFeel->fillResizableWindowBackground(g, 50, 30, {}, window); });

    EXPECT_EQ(image.getPixelAt(0, 0), black);
    EXPECT_EQ(image.getPixelAt(49, 29), black);
    EXPECT_EQ(image.getPixelAt(25, 15), juce::Colour(0xff333333));
}

TEST_F(AppLookAndFeelWindowsTest, TitleBarDrawsTwoLinesAndTheCentredName)
{
    const juce::String title = "Delay Settings";
    juce::DocumentWindow window(title, juce::Colours::white, 0, false);

    // The last argument asks for the title on the left, yet the checks below expect it centred on
    // x = 150.
    const auto image = paintImage(
        300, 26,
        [&](juce::Graphics& g)
        { lookAndFeel->drawDocumentWindowTitleBar(window, g, 300, 26, 0, 300, nullptr, true); });

    EXPECT_EQ(image.getPixelAt(5, 23), black);
    EXPECT_EQ(image.getPixelAt(295, 24), black);
    EXPECT_TRUE(isNear(image.getPixelAt(5, 25), juce::Colour(0x0cffffff)));
    EXPECT_EQ(image.getPixelAt(1, 25).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(5, 5).getAlpha(), 0) << "the rest is not filled";

    // Not the active window: light grey, not orange.
    EXPECT_TRUE(holdsColour(image, juce::Colour(0xffdddddd)));
    EXPECT_FALSE(holdsColour(image, juce::Colour(0xffff8800)));

    // The black lines fail the brightness test and the faint white line, with alpha 12, fails the
    // alpha test, so the box found spans the title text alone.
    const auto ink = findPixels(image, [](juce::Colour c)
                                { return c.getAlpha() > 0x80 && c.getBrightness() > 0.5f; });
    EXPECT_NEAR(ink.getCentreX(), 150, 2);
    EXPECT_NEAR(ink.getWidth(), lookAndFeel->titleBarFont.getStringWidthFloat(title), 3);
}

TEST_F(AppLookAndFeelWindowsTest, OnlyTheCloseButtonIsMadeFromTheCloseDrawables)
{
    // 3 is the minimise and maximise bits together, which must not pass for the close button
    // either.
    for (const int type :
         {int(juce::DocumentWindow::minimiseButton), int(juce::DocumentWindow::maximiseButton), 3})
        EXPECT_EQ(std::unique_ptr<juce::Button>(lookAndFeel->createDocumentWindowButton(type)),
                  nullptr)
            << type;

    std::unique_ptr<juce::Button> button(
        lookAndFeel->createDocumentWindowButton(juce::DocumentWindow::closeButton));
    auto* close = dynamic_cast<kp::DrawableButton*>(button.get());
    ASSERT_NE(close, nullptr);

    EXPECT_EQ(close->getName(), "closeButton");
    EXPECT_EQ(close->getStyle(), juce::DrawableButton::ImageRaw);
    EXPECT_NE(close->getNormalImage(), nullptr);
    EXPECT_NE(close->getDownImage(), nullptr);

    const auto off = store.getDrawable("/vector/icons/buttons/close-off")->getDrawableBounds();
    const auto on = store.getDrawable("/vector/icons/buttons/close-on")->getDrawableBounds();
    const auto both = off.getUnion(on);
    // The size is the far edge of both images together, not their width, so any offset from the
    // origin is kept and a fraction rounds up: a right edge at 15.2 would need 16 pixels.
    EXPECT_EQ(close->getWidth(), (int)std::ceil(both.getRight()));
    EXPECT_EQ(close->getHeight(), (int)std::ceil(both.getBottom()));
    EXPECT_EQ(close->getHeight(), 16);
}

TEST_F(AppLookAndFeelWindowsTest, CloseButtonIsCentredVerticallyAtTheTitleBarsEnd)
{
    juce::DocumentWindow window("w", juce::Colours::white, 0, false);
    juce::TextButton close, minimise;
    close.setSize(16, 16);
    minimise.setBounds(1, 2, 3, 4);

    // The bar starts at (10, 5) and is 300 wide. The margin (height - 16) / 2 is used above the
    // button and at its side: 24 and 25 both give 4, while 12 gives -2, which moves the button out
    // past the bar's end to x = 296, y = 3.
    const struct
    {
        int titleBarHeight;
        bool onLeft;
        juce::Point<int> expected;
    } cases[] = {{24, false, {10 + 300 - 4 - 16, 5 + 4}},
                 {24, true, {10 + 4, 5 + 4}},
                 {25, false, {10 + 300 - 4 - 16, 5 + 4}},
                 {12, false, {10 + 300 + 2 - 16, 5 - 2}}};

    for (const auto& c : cases)
    {
        lookAndFeel->positionDocumentWindowButtons(window, 10, 5, 300, c.titleBarHeight, &minimise,
                                                   nullptr, &close, c.onLeft);
        EXPECT_EQ(close.getPosition(), c.expected) << c.titleBarHeight << " " << c.onLeft;
        EXPECT_EQ(minimise.getBounds(), juce::Rectangle<int>(1, 2, 3, 4));
    }

    // There is no close button to place here; the check is that the call returns.
    lookAndFeel->positionDocumentWindowButtons(window, 10, 5, 300, 24, &minimise, nullptr, nullptr,
                                               false);
}

TEST_F(AppLookAndFeelWindowsTest, WindowsAskingForEveryButtonGetOnlyTheClose)
{
    juce::DocumentWindow window("w", juce::Colours::white, juce::DocumentWindow::allButtons, false);
    // A DocumentWindow recreates its title bar buttons when its look-and-feel changes, which is
    // what calls the factory under test.
    window.setLookAndFeel(lookAndFeel.get());

    EXPECT_NE(window.getCloseButton(), nullptr);
    EXPECT_EQ(window.getMinimiseButton(), nullptr);
    EXPECT_EQ(window.getMaximiseButton(), nullptr);

    window.setLookAndFeel(nullptr);
}
} // namespace
