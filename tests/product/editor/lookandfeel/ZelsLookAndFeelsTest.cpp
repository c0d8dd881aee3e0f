/*
 * Checks a family of look-and-feels for buttons, menus, combo boxes, check boxes, document windows
 * and alert windows against one palette and the fonts in the product's store. The fixture
 * initialises the resources first, then the tests call drawing methods straight into a transparent
 * image and sample it. Colours at sampled points are mostly compared exactly, while holds searches
 * an area for thin shapes such as text, ticks and arrows. Several tests use the shared instances
 * from getInstance, so a change made to one of those would carry over into later tests in the same
 * process.
 */
#include "product/editor/lookandfeel/ZelsAlertWindowLookAndFeel.h"
#include "product/editor/lookandfeel/ZelsCheckBoxLookAndFeel.h"
#include "product/editor/lookandfeel/ZelsColours.h"
#include "product/editor/lookandfeel/ZelsComboBoxLookAndFeel.h"
#include "product/editor/lookandfeel/ZelsDocumentWindowLookAndFeel.h"
#include "product/editor/lookandfeel/ZelsPopupMenuLookAndFeel.h"
#include "product/engine/Resources.h"
#include "support/MessageLoop.h"
#include "support/TemporaryInstallation.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** The product's resources, whose store the family look-and-feels read their fonts from. */
class ZelsLookAndFeelsTest : public ::testing::Test
{
protected:
    // The scale is set before the resources are initialised. A failure here is recorded without
    // stopping, because a constructor cannot use a fatal assertion.
    ZelsLookAndFeelsTest()
    {
        kp::StuffRepository::setDisplayScale(1.0);
        EXPECT_TRUE(resources.initialise());
    }

    static juce::Image paint(int width, int height, const std::function<void(juce::Graphics&)>& draw)
    {
        // The image starts fully transparent and lives in ordinary memory, so untouched pixels
        // read back with alpha 0.
        juce::Image image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g(image);
        draw(g);
        return image;
    }

    /** Whether some pixel inside the area is the colour (to within 3 per channel). */
    static bool holds(const juce::Image& image, juce::Colour colour, juce::Rectangle<int> area)
    {
        // Stops at the first match. An empty area gives false, and alpha counts too, so a
        // half-transparent pixel of the right hue does not match.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto p = image.getPixelAt(x, y);
                if (std::abs(p.getRed() - colour.getRed()) <= 3 &&
                    std::abs(p.getGreen() - colour.getGreen()) <= 3 &&
                    std::abs(p.getBlue() - colour.getBlue()) <= 3 &&
                    std::abs(p.getAlpha() - colour.getAlpha()) <= 3)
                    return true;
            }
        return false;
    }

    // The tests compare typeface pointers, so they pass only if the look-and-feel's font holds the
    // same object that the store returns here.
    juce::Typeface::Ptr storeTypeface(const char* name)
    {
        return resources.getStuffRepository()->getTypeface(name);
    }

    // Members are built in this order and destroyed in reverse: resources takes its settings from
    // installation, so it must be declared after it.
    zeltest::ScopedMessageLoop messageLoop;
    zeltest::TemporaryInstallation installation;
    Resources resources{installation.getSettings()};
};

TEST_F(ZelsLookAndFeelsTest, PaletteAndSharedInstancesWithTheStoresFonts)
{
    const std::pair<juce::Colour, juce::uint32> palette[] = {
        {ZelsColours::background, 0xff000000},   {ZelsColours::button, 0xff282828},
        {ZelsColours::text, 0xffbcbbb5},         {ZelsColours::buttonOn, 0xffeb6046},
        {ZelsColours::textOn, 0xff282828},       {ZelsColours::disabledButton, 0xff161616},
        {ZelsColours::disabledText, 0xff40403e}};
    for (const auto& [colour, argb] : palette)
        EXPECT_EQ(colour.getARGB(), argb);

    EXPECT_EQ(ZelsAlertWindowLookAndFeel::getInstance(), ZelsAlertWindowLookAndFeel::getInstance());
    EXPECT_EQ(ZelsCheckBoxLookAndFeel::getInstance(), ZelsCheckBoxLookAndFeel::getInstance());
    // The two classes have different pointer types; as void pointers their addresses can be
    // compared.
    EXPECT_NE((void*)ZelsComboBoxLookAndFeel::getInstance(),
              (void*)ZelsPopupMenuLookAndFeel::getInstance());

    auto* alert = ZelsAlertWindowLookAndFeel::getInstance();
    EXPECT_EQ(alert->getAlertWindowTitleFont().getTypefacePtr(), storeTypeface("Myriad Pro Semibold"));
    EXPECT_EQ(alert->getAlertWindowTitleFont().getHeight(), 20.0f);
    EXPECT_EQ(alert->getAlertWindowMessageFont().getTypefacePtr(), storeTypeface("Myriad Pro Regular"));
    EXPECT_EQ(alert->getAlertWindowMessageFont().getHeight(), 18.0f);
    EXPECT_EQ(ZelsDocumentWindowLookAndFeel::getInstance()->titleFont.getHeight(), 20.0f);
    EXPECT_EQ(ZelsCheckBoxLookAndFeel::getInstance()->font.getTypefacePtr(),
              storeTypeface("Myriad Pro Regular"));
    EXPECT_EQ(alert->findColour(juce::TextEditor::highlightColourId), ZelsColours::buttonOn);
    // An ARGB value of 0 is fully transparent, so an outline drawn in this colour leaves no mark.
    EXPECT_EQ(alert->findColour(juce::AlertWindow::outlineColourId).getARGB(), 0u);
}

TEST_F(ZelsLookAndFeelsTest, ButtonFaceAndTextFollowOnAndEnabledStates)
{
    // Declared before the button, so it is destroyed after the button that refers to it.
    ZelsButtonLookAndFeel lookAndFeel;
    juce::TextButton button("b", {});
    button.setButtonText("MMMMMM");
    button.setLookAndFeel(&lookAndFeel);
    button.setBounds(0, 0, 120, 40);

    // A toggling button takes its face from the toggle state and ignores down; a plain button
    // follows down. Disabled overrides both, as the last case shows with state and down set. For
    // example, toggles true, state false, down true gives the normal face.
    struct Case
    {
        bool toggles, state, down, enabled;
        juce::Colour face, text;
    };
    const Case cases[] = {
        {true, true, false, true, ZelsColours::buttonOn, ZelsColours::textOn},
        {true, true, true, true, ZelsColours::buttonOn, ZelsColours::textOn},
        {true, false, true, true, ZelsColours::button, ZelsColours::text},
        {false, false, true, true, ZelsColours::buttonOn, ZelsColours::textOn},
        {false, false, false, true, ZelsColours::button, ZelsColours::text},
        {true, true, true, false, ZelsColours::disabledButton, ZelsColours::disabledText}};

    for (const auto& c : cases)
    {
        button.setClickingTogglesState(c.toggles);
        button.setToggleState(c.state, juce::dontSendNotification);
        button.setEnabled(c.enabled);
        const auto image = paint(120, 40, [&](juce::Graphics& g) {
            // The background colour passed in is an empty one, so the face seen below has to come
            // from the look-and-feel's own choice.
            lookAndFeel.drawButtonBackground(g, button, {}, false, c.down);
            lookAndFeel.drawButtonText(g, button, false, c.down);
        });
        EXPECT_EQ(image.getPixelAt(2, 2), c.face) << c.toggles << c.state << c.down << c.enabled;
        // The area is the middle of the 120 x 40 face. One pixel fully covered by a letter is
        // enough, since blended edge pixels do not match.
        EXPECT_TRUE(holds(image, c.text, {10, 10, 100, 20}));
    }
    button.setLookAndFeel(nullptr);
}

TEST_F(ZelsLookAndFeelsTest, ButtonIconIsDrawnOnlyWithAnArea)
{
    juce::Path bar;
    bar.addRectangle(0.0f, 0.0f, 40.0f, 40.0f);
    juce::TextButton button;
    button.setBounds(0, 0, 40, 40);

    // A width of 0 makes the icon's area empty, which must leave the plain face; a width of 40
    // must show the icon.
    for (const auto width : {0.0f, 40.0f})
    {
        ZelsButtonLookAndFeel lookAndFeel;
        lookAndFeel.setIcon(bar, juce::PathStrokeType(4.0f), {0.0f, 0.0f, width, 40.0f},
                            juce::RectanglePlacement::centred);
        button.setLookAndFeel(&lookAndFeel);
        const auto image = paint(40, 40, [&](juce::Graphics& g) {
            lookAndFeel.drawButtonBackground(g, button, {}, false, false);
        });
        // The look-and-feel ends with this loop pass while the button lives on, so the button has
        // to let go of it first.
        button.setLookAndFeel(nullptr);
        EXPECT_EQ(holds(image, ZelsColours::text, {0, 0, 40, 40}), width > 0.0f) << width;
        // The path is a closed square that is stroked, not filled, so its centre keeps the face
        // colour even when the icon is drawn.
        EXPECT_EQ(image.getPixelAt(20, 20), ZelsColours::button);
    }
}

TEST_F(ZelsLookAndFeelsTest, PopupMenuItemSizesAndDrawing)
{
    auto& lookAndFeel = *ZelsPopupMenuLookAndFeel::getInstance();
    int width = 0, height = 0;

    // A separator with no standard height (0) gets the default size of 30 x 10; a given height, as
    // in the next call, replaces the 10.
    lookAndFeel.getIdealPopupMenuItemSize({}, true, 0, width, height);
    EXPECT_EQ(juce::Point<int>(width, height), juce::Point<int>(30, 10));
    lookAndFeel.getIdealPopupMenuItemSize({}, true, 22, width, height);
    EXPECT_EQ(height, 22);

    const auto font = lookAndFeel.getPopupMenuFont();
    lookAndFeel.getIdealPopupMenuItemSize("Duplicate", false, 0, width, height);
    // With a font 18 high this is 23.4 rounded up to 24, and the width is then the text plus 24 *
    // 5 / 4 = 30 for the icon column and 11 more. The division is an integer one, so the order of
    // the factors matters.
    EXPECT_EQ(height, (int)std::ceil(font.getHeight() * 1.3f));
    EXPECT_EQ(width, font.getStringWidth("Duplicate") + height * 5 / 4 + 11);
    lookAndFeel.getIdealPopupMenuItemSize("Duplicate", false, 40, width, height);
    EXPECT_EQ(height, 40);

    const juce::Rectangle<int> item(0, 0, 200, 30);
    const auto draw = [&](bool active, bool highlighted, bool ticked) {
        return paint(200, 30, [&](juce::Graphics& g) {
            // The item is painted over the menu background, so pixels it leaves alone show that
            // colour instead of transparency.
            lookAndFeel.drawPopupMenuBackground(g, 200, 30);
            lookAndFeel.drawPopupMenuItem(g, item, false, active, highlighted, ticked, false,
                                          "Item", {}, nullptr, nullptr);
        });
    };
    // The icon column is (4, 4, 29, 22): 35 wide less 3 on every side, centred at (18.5, 15).
    EXPECT_EQ(draw(true, false, true).getPixelAt(18, 15), ZelsColours::text) << "a dot";
    EXPECT_EQ(draw(true, false, false).getPixelAt(18, 15), ZelsColours::background);
    // The point (2, 2) lies outside the icon column, so it shows the highlight's fill and not the
    // dot.
    EXPECT_EQ(draw(true, true, true).getPixelAt(2, 2), ZelsColours::buttonOn);
    EXPECT_EQ(draw(true, true, true).getPixelAt(18, 15), ZelsColours::textOn);
    const auto halfDot = draw(false, false, true).getPixelAt(18, 15);
    // The background is black, so half opacity simply halves the channel: red 188 becomes about
    // 94.
    EXPECT_NEAR(halfDot.getRed(), ZelsColours::text.getRed() / 2, 3) << "inactive: half opacity";

    const auto separator = paint(200, 10, [&](juce::Graphics& g) {
        lookAndFeel.drawPopupMenuBackground(g, 200, 10);
        lookAndFeel.drawPopupMenuItem(g, {0, 0, 200, 10}, true, true, false, false, false, {}, {},
                                      nullptr, nullptr);
    });
    // The line runs from x = 5 to x = 194, which leaves 5 pixels free at each end of the 200, and
    // it does not reach row 5.
    EXPECT_EQ(separator.getPixelAt(5, 4), ZelsColours::text);
    EXPECT_EQ(separator.getPixelAt(194, 4), ZelsColours::text);
    EXPECT_EQ(separator.getPixelAt(195, 4), ZelsColours::background);
    EXPECT_EQ(separator.getPixelAt(100, 5), ZelsColours::background);
}

TEST_F(ZelsLookAndFeelsTest, ComboBoxFaceByStateAndTheMenuFont)
{
    auto& lookAndFeel = *ZelsComboBoxLookAndFeel::getInstance();
    juce::ComboBox box;
    box.setBounds(0, 0, 120, 30);
    EXPECT_EQ(lookAndFeel.getComboBoxFont(box).getHeight(), 18.0f);
    EXPECT_EQ(lookAndFeel.findColour(juce::ComboBox::textColourId), ZelsColours::text);

    // The columns are enabled, button down, face and arrow colour. The last case has down set as
    // well, to show that disabled wins.
    const std::tuple<bool, bool, juce::Colour, juce::Colour> cases[] = {
        {true, false, ZelsColours::button, ZelsColours::text},
        {true, true, ZelsColours::buttonOn, ZelsColours::textOn},
        {false, true, ZelsColours::disabledButton, ZelsColours::disabledText}};
    for (const auto& [enabled, down, face, arrow] : cases)
    {
        box.setEnabled(enabled);
        const auto image = paint(160, 60, [&](juce::Graphics& g) {
            // The size given here is larger than the box's own 120 x 30, so the sample at (130,
            // 50) shows that the face fills the size passed in and not the component's bounds.
            lookAndFeel.drawComboBox(g, 160, 60, down, 100, 0, 60, 60, box);
        });
        EXPECT_EQ(image.getPixelAt(5, 5), face);
        EXPECT_EQ(image.getPixelAt(130, 50), face);
        // Only the button area, x from 100 to 159, is searched for the arrow.
        EXPECT_TRUE(holds(image, arrow, {100, 0, 60, 60})) << "the chevron";
    }
}

TEST_F(ZelsLookAndFeelsTest, DocumentWindowHasOnlyACloseButtonBesideTheTitlePlate)
{
    auto& lookAndFeel = *ZelsDocumentWindowLookAndFeel::getInstance();
    EXPECT_EQ(lookAndFeel.createDocumentWindowButton(juce::DocumentWindow::minimiseButton), nullptr);
    EXPECT_EQ(lookAndFeel.createDocumentWindowButton(juce::DocumentWindow::maximiseButton), nullptr);

    juce::DocumentWindow window("Preferences", ZelsColours::background,
                                juce::DocumentWindow::closeButton, false);
    // Changing the look-and-feel makes the window recreate its buttons, so this has to come before
    // the close button is fetched.
    window.setLookAndFeel(&lookAndFeel);
    window.setTitleBarHeight(26);
    window.setBounds(0, 0, 300, 200);

    auto* close = dynamic_cast<juce::TextButton*>(window.getCloseButton());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->getName(), "closeButton");
    const auto border = window.getBorderThickness();
    // The bar is 26 high and the button keeps 2 pixels free above and below, which leaves 22. It
    // is square and sits 2 pixels inside the right border.
    EXPECT_EQ(close->getHeight(), 22);
    EXPECT_EQ(close->getWidth(), 22);
    EXPECT_EQ(close->getRight(), 300 - border.getRight() - 2);

    // The bar is drawn in coordinates that start inside the window's border, so its width leaves
    // out both borders. The title space is passed as 0, 0, so the plate's extent cannot come from
    // it.
    const auto titleBar = paint(300, 26, [&](juce::Graphics& g) {
        lookAndFeel.drawDocumentWindowTitleBar(window, g, 300 - border.getLeftAndRight(), 26, 0, 0,
                                               nullptr, false);
    });
    // Converts the button's position from window to title bar coordinates by taking off the left
    // border.
    const auto closeLeft = close->getX() - border.getLeft();
    const auto plate = titleBar.getPixelAt(3, 13);
    // Either face colour is accepted, as the plate's state is not fixed here; the later sample is
    // compared with the colour found.
    EXPECT_TRUE(plate == ZelsColours::button || plate == ZelsColours::disabledButton);
    EXPECT_EQ(titleBar.getPixelAt(1, 13).getAlpha(), 0) << "the inset stays free";
    EXPECT_EQ(titleBar.getPixelAt(closeLeft - 3, 13), plate);
    EXPECT_EQ(titleBar.getPixelAt(closeLeft - 1, 13).getAlpha(), 0);

    const auto frame = paint(300, 200, [&](juce::Graphics& g) {
        lookAndFeel.drawResizableWindowBorder(g, 300, 200, juce::BorderSize<int>(4), window);
    });
    // With a border of 4, x = 1 lies in the left strip and y = 198 in the bottom one (196 to 199).
    // The interior must stay untouched.
    EXPECT_EQ(frame.getPixelAt(1, 100), ZelsColours::button);
    EXPECT_EQ(frame.getPixelAt(150, 198), ZelsColours::button);
    EXPECT_EQ(frame.getPixelAt(150, 100).getAlpha(), 0);

    // A DocumentWindow disables its title bar buttons while it is not the active window, and a
    // disabled face has other colours than those checked below.
    close->setEnabled(true);
    const auto cross = close->createComponentSnapshot(close->getLocalBounds(), false);
    EXPECT_EQ(cross.getPixelAt(1, 1), ZelsColours::button);
    EXPECT_TRUE(holds(cross, ZelsColours::text, {8, 8, 7, 7})) << "the cross's centre";
    // This recreates the title bar buttons, so close must not be used after it.
    window.setLookAndFeel(nullptr);
}

TEST_F(ZelsLookAndFeelsTest, CheckBoxDrawsItsBoxTickAndLabel)
{
    auto& lookAndFeel = *ZelsCheckBoxLookAndFeel::getInstance();
    juce::ToggleButton toggle("Show scribbles");
    toggle.setLookAndFeel(&lookAndFeel);
    toggle.setBounds(0, 0, 200, 24);
    // The box is as tall as the font plus 1, cut to a whole number and limited to the 24 of the
    // component. A font 18 high would give 19.
    const auto side = juce::jmin(24, (int)(lookAndFeel.font.getHeight() + 1.0f));

    for (const auto on : {false, true})
    {
        toggle.setToggleState(on, juce::dontSendNotification);
        const auto image = paint(200, 24, [&](juce::Graphics& g) {
            lookAndFeel.drawToggleButton(g, toggle, false, false);
        });
        // Centred vertically in the 24 rows and flush with the left edge: a side of 19 gives the
        // centre (9, 12) and so the box (0, 3, 19, 19).
        const auto box = juce::Rectangle<int>(side, side).withCentre({side / 2, 12});
        EXPECT_EQ(image.getPixelAt(box.getX() + 1, box.getY() + 1), ZelsColours::button);
        // Trimming 2 pixels from each side keeps the search inside the box, where the text colour
        // may appear only when the toggle is on.
        EXPECT_EQ(holds(image, ZelsColours::text, box.reduced(2)), on) << "the tick";
        // The label's area starts a third of the side past the box, so the tick cannot be mistaken
        // for text.
        EXPECT_TRUE(holds(image, ZelsColours::text, {side + side / 3, 0, 150, 24})) << "label";
    }
    toggle.setLookAndFeel(nullptr);
}

TEST_F(ZelsLookAndFeelsTest, AlertWindowIsBlackWithoutBorderOrIcon)
{
    auto& lookAndFeel = *ZelsAlertWindowLookAndFeel::getInstance();
    // The caller owns the window that is returned, hence the unique_ptr.
    std::unique_ptr<juce::AlertWindow> alert(lookAndFeel.createAlertWindow(
        "Title", "Message", "OK", {}, {}, juce::MessageBoxIconType::WarningIcon, 1, nullptr));
    EXPECT_EQ(&alert->getLookAndFeel(), &lookAndFeel);

    // drawAlertBox takes a finished layout, so the message is coloured and laid out here at the
    // width of the text area passed below.
    juce::TextLayout layout;
    juce::AttributedString text("Message");
    text.setColour(ZelsColours::text);
    layout.createLayout(text, 200.0f);
    const auto image = paint(alert->getWidth(), alert->getHeight(), [&](juce::Graphics& g) {
        lookAndFeel.drawAlertBox(g, *alert, {10, 10, 200, 40}, layout);
    });
    EXPECT_EQ(image.getPixelAt(0, 0), ZelsColours::background) << "no visible outline";
    EXPECT_EQ(image.getPixelAt(alert->getWidth() - 5, alert->getHeight() - 5),
              ZelsColours::background);
}
} // namespace
