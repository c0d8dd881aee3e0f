// The look-and-feel on a real display: a window with its JUCE-drawn frame and controls, a
// popup menu, an alert window and a tooltip, each checked on the screen and left as a picture
// in the test output folder.

#include "LookAndFeelFixture.h"

#include "support/ScreenCapture.h"
#include "support/TestDisplay.h"

namespace
{
const juce::Colour red{0xffff0000};
const juce::Colour panel{0xff333333};
const juce::Colour orange{0xffff8800};
const juce::Colour lightGrey{0xffdddddd};

// Each wait ends as soon as what it waits for holds; the bound only stops a test that would
// otherwise hang, so it is generous for loaded machines and sanitizer builds.
constexpr int readyTimeoutMs = 20000;

/** Controls of every kind the look-and-feel draws, in the product's properties. */
class Showcase : public juce::Component
{
public:
    // Sets states that make the controls show their variants, without notifying listeners, and
    // ends with the size that triggers the layout.
    Showcase()
    {
        for (auto* control : std::initializer_list<juce::Component*>{
                 &save, &load, &holed, &toggle, &combo, &knob, &holedKnob, &scrollBar})
            addAndMakeVisible(control);

        // The two buttons touch at x 90 (20 + 70), so their facing edges are marked as connected
        // and are drawn as one group.
        save.setConnectedEdges(juce::Button::ConnectedOnRight);
        load.setConnectedEdges(juce::Button::ConnectedOnLeft);
        load.setToggleState(true, juce::dontSendNotification);
        // The property that AppLookAndFeel::hasHole reads. Setting it on some controls and not on
        // others puts both looks into one picture.
        holed.getProperties().set("withHole", true);
        // TooltipAtTheMousePosition repeats this text to work out the expected bounds, so the two
        // must stay the same.
        save.setTooltip("*Save* Store the preset | Ctrl+S");

        toggle.setToggleState(true, juce::dontSendNotification);
        // The ids count up from 1, so id 2 selected below is "1/8".
        combo.addItemList({"1/4", "1/8", "1/16"}, 1);
        combo.setSelectedId(2, juce::dontSendNotification);
        combo.getProperties().set("withHole", true);

        for (auto* slider : {&knob, &holedKnob})
        {
            slider->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
            slider->setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
            // Two different values inside the slider's default range of 0 to 10, so the knobs
            // point in different directions.
            slider->setValue(slider == &knob ? 3.0 : 7.0, juce::dontSendNotification);
        }
        holedKnob.getProperties().set("withHole", true);

        // The limits come first because the current range is clipped to them, and a new scroll
        // bar's limits are just 0 to 1.
        scrollBar.setRangeLimits(0.0, 100.0);
        // The second argument is a size, not an end: the thumb covers 20 to 50 of 100.
        scrollBar.setCurrentRange(20.0, 30.0);
        // Calls resized(), which places the children. It also gives show the size to which the
        // window is fitted.
        setSize(400, 190);
    }

    // Between the knobs' right edge at x 160 and the scroll bar at x 370, the space below the
    // combo box is left free. WindowFrameAndControls probes the bare panel there, so a control
    // moved into it would break that test.
    void resized() override
    {
        save.setBounds(20, 20, 70, 26);
        load.setBounds(90, 20, 70, 26);
        holed.setBounds(180, 20, 80, 26);
        toggle.setBounds(20, 60, 140, 20);
        combo.setBounds(180, 58, 100, 24);
        knob.setBounds(20, 100, 60, 60);
        holedKnob.setBounds(100, 100, 60, 60);
        scrollBar.setBounds(370, 10, 10, 170);
    }

    juce::TextButton save{"Save"}, load{"Load"}, holed{"Replace"};
    juce::ToggleButton toggle{"Stereo link"};
    juce::ComboBox combo;
    juce::Slider knob, holedKnob;
    juce::ScrollBar scrollBar{true};
};

class AppLookAndFeelOnScreenTest : public lookandfeeltest::AppLookAndFeelTest
{
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the tests can rely on having a
        // display.
        if (!privateDisplay.isRunning())
            GTEST_SKIP() << "needs Xvfb";
    }

    /** Shows the window with this look-and-feel, its JUCE-drawn frame and the controls, and
        waits until it is the active window (without a window manager nothing else gives it the
        focus, and menus close when the program has none). */
    void show(juce::DocumentWindow& window, Showcase& content, juce::Point<int> position)
    {
        // Look-and-feel and title bar style are set before the window goes on the desktop, so it
        // first appears with the JUCE-drawn frame. The window keeps referring to the look-and-feel
        // until the test resets it.
        window.setLookAndFeel(lookAndFeel.get());
        window.setUsingNativeTitleBar(false);
        // The content stays the caller's; true makes the window resize itself to fit the content's
        // own size.
        window.setContentNonOwned(&content, true);
        window.setTopLeftPosition(position);
        window.addToDesktop();
        window.setVisible(true);
        // ASSERT_TRUE returns from the function it stands in without a value, so show has to stay
        // void.
        ASSERT_TRUE(messageLoop.runUntil(
            [&]
            {
                // Asked for again on each poll, since a request made before the window is ready
                // may have no effect.
                window.toFront(true);
                return window.isActiveWindow();
            },
            readyTimeoutMs));
    }

    /** Captures the screen until check passes on the area (or 5 s pass); writes the area's
        picture to the test output folder as name.png and returns it. */
    juce::Image captureWhen(const std::function<juce::Rectangle<int>()>& area,
                            const juce::String& name,
                            const std::function<bool(const juce::Image&)>& check)
    {
        // Holds the latest capture. If check never passes within readyTimeoutMs, the last picture
        // is still written and returned, so the caller's own expectations tell what is wrong and
        // the file shows it.
        juce::Image picture;
        messageLoop.runUntil(
            [&]
            {
                // The area is worked out anew for each capture, so it may follow a window that
                // appears or moves during the wait.
                picture = zeltest::testDisplay::captureScreen(area());
                // An invalid image is rejected before check reads pixels from it.
                return picture.isValid() && check(picture);
            },
            readyTimeoutMs);

        const auto file = zeltest::getTestOutputFolder().getChildFile(name + ".png");
        EXPECT_TRUE(zeltest::writePng(picture, file)) << file.getFullPathName();
        return picture;
    }
};

TEST_F(AppLookAndFeelOnScreenTest, WindowFrameAndControls)
{
    // The last argument keeps the window off the desktop until show has given it the
    // look-and-feel.
    juce::DocumentWindow window("Zel MIRVANE", juce::Colours::black,
                                juce::DocumentWindow::allButtons, false);
    window.setTitleBarHeight(26);
    window.setResizable(true, true);
    Showcase showcase;
    show(window, showcase, {100, 100});

    const auto bounds = window.getScreenBounds();
    // The picture has a 10-pixel margin around the window, so its pixel (10, 10) is the window's
    // corner (0, 0). The wait asks for the frame and the panel, so a half-painted window doesn't
    // end it.
    const auto picture = captureWhen([&] { return bounds.expanded(10); }, "AppLookAndFeel-window",
                                     [](const juce::Image& p) {
                                         return p.getPixelAt(10, 10) == juce::Colours::black &&
                                                p.getPixelAt(200, 150) == panel;
                                     });
    // Takes window coordinates and adds the margin.
    const auto at = [&](int x, int y) { return picture.getPixelAt(x + 10, y + 10); };

    EXPECT_EQ(at(0, 0), juce::Colours::black) << "panel background's frame";
    EXPECT_EQ(at(window.getWidth() / 2, 140), panel);

    // The active window's title: orange, centred, at the font's measured width.
    const auto titleBar = window.getTitleBarArea();
    // 30 pixels are cut off at both ends of the title bar to leave out the close button, and the
    // area is then shifted by the margin into picture coordinates.
    const auto title = findPixels(
        picture, [](juce::Colour c) { return isNear(c, orange, 40); },
        titleBar.reduced(30, 0) + juce::Point<int>(10, 10));
    // The 10 takes the margin off again, as the title bar is in window coordinates.
    EXPECT_NEAR(title.getCentreX() - 10, titleBar.getCentreX(), 3);
    EXPECT_NEAR(title.getWidth(), lookAndFeel->titleBarFont.getStringWidthFloat("Zel MIRVANE"), 3);

    // The close button alone, centred vertically at the right end of the title bar.
    ASSERT_NE(window.getCloseButton(), nullptr);
    // The window was created with allButtons, so it is the look-and-feel that leaves these two
    // out.
    EXPECT_EQ(window.getMinimiseButton(), nullptr);
    EXPECT_EQ(window.getMaximiseButton(), nullptr);
    const auto close = window.getCloseButton()->getBounds();
    EXPECT_EQ(close.getY(), titleBar.getY() + 5);
    EXPECT_EQ(close.getRight(), titleBar.getRight() - 5);
    EXPECT_TRUE(isNear(at(close.getCentreX(), close.getCentreY()), lightGrey, 40)) << "cross";

    // Corner resizer: black at the very corner.
    EXPECT_EQ(at(window.getWidth() - 2, window.getHeight() - 2), juce::Colours::black);

    // A text button's red outline and dark face.
    const auto save = showcase.save.getScreenBounds() - bounds.getPosition();
    // One pixel in from the left lies the outline; five pixels in from the corner is the face,
    // away from the centred label.
    EXPECT_TRUE(isNear(at(save.getX() + 1, save.getCentreY()), red, 10));
    EXPECT_EQ(at(save.getX() + 5, save.getY() + 5), juce::Colour(0xff242424));

    window.setLookAndFeel(nullptr);
}

TEST_F(AppLookAndFeelOnScreenTest, PopupMenu)
{
    juce::DocumentWindow window("Menus", juce::Colours::black, 0, false);
    Showcase showcase;
    show(window, showcase, {500, 100});

    juce::PopupMenu banks;
    banks.addItem(20, "Factory");
    banks.addItem(21, "User");

    juce::PopupMenu menu;
    menu.setLookAndFeel(lookAndFeel.get());
    // The order matters: the header is child 0 of the menu's window and "Load" child 1, the index
    // used below to find it on the screen.
    menu.addSectionHeader("Presets");
    menu.addItem(1, "Load");
    menu.addItem(2, "Save", true, true);
    menu.addSeparator();
    menu.addItem(3, "Delete", false);
    menu.addSubMenu("Banks", banks);
    // Returns at once, and the menu appears while the message loop runs in the waits below.
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&showcase.save));

    // Takes the first showing desktop component other than the test's window, so no further
    // top-level window may be open. It gives null once the menu has closed, which the last wait
    // relies on.
    const auto findMenuWindow = [&]() -> juce::Component*
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* c = desktop.getComponent(i); c != &window && c->isShowing())
                return c;
        return nullptr;
    };
    // Waits for at least two children, because child 1 is read next.
    ASSERT_TRUE(messageLoop.runUntil(
        [&]
        {
            auto* menuWindow = findMenuWindow();
            return menuWindow != nullptr && menuWindow->getNumChildComponents() > 1;
        },
        readyTimeoutMs));

    // The pointer on "Load", the item after the header, highlights it.
    const auto load = findMenuWindow()->getChildComponent(1)->getScreenBounds().getCentre();
    // ++step % 2 alternates between 1 and 0, so each poll really moves the pointer by a pixel and
    // stays over the item.
    int step = 0;
    messageLoop.runUntil(
        [&]
        {
            zeltest::testDisplay::movePointer(load + juce::Point<int>(++step % 2, 0));
            // The highlight's top line has a colour of its own, so finding it shows that the menu
            // has reacted to the pointer and been repainted.
            return !findPixels(
                        zeltest::testDisplay::captureScreen(findMenuWindow()->getScreenBounds()),
                        [](juce::Colour c) { return c == juce::Colour(0xfffbb03b); })
                        .isEmpty();
        },
        readyTimeoutMs);

    const auto picture = captureWhen(
        [&]
        {
            auto* menuWindow = findMenuWindow();
            return menuWindow != nullptr ? menuWindow->getScreenBounds() : juce::Rectangle<int>();
        },
        "AppLookAndFeel-menu",
        [](const juce::Image& p) { return isNear(p.getPixelAt(1, p.getHeight() / 2), red, 10); });

    EXPECT_TRUE(isNear(picture.getPixelAt(1, picture.getHeight() / 2), red, 10)) << "frame";
    // Five pixels from the left and the bottom is inside the red frame, where the plain fill
    // shows.
    EXPECT_EQ(picture.getPixelAt(5, picture.getHeight() - 5), juce::Colour(0xff242424));
    EXPECT_FALSE(
        findPixels(picture, [](juce::Colour c) { return isNear(c, lightGrey, 8); }).isEmpty())
        << "item texts";
    EXPECT_FALSE(
        findPixels(picture, [](juce::Colour c) { return c == juce::Colour(0xff666666); }).isEmpty())
        << "separator";
    EXPECT_FALSE(
        findPixels(picture, [](juce::Colour c) { return c == juce::Colour(0xfffbb03b); }).isEmpty())
        << "highlighted item's top line";

    juce::PopupMenu::dismissAllActiveMenus();
    // The menu uses the look-and-feel and targets a button of the showcase, so it has to be gone
    // before these are released.
    EXPECT_TRUE(messageLoop.runUntil([&] { return findMenuWindow() == nullptr; }, readyTimeoutMs));
    window.setLookAndFeel(nullptr);
}

TEST_F(AppLookAndFeelOnScreenTest, AlertWindow)
{
    std::unique_ptr<juce::AlertWindow> alert(lookAndFeel->createAlertWindow(
        "Overwrite preset", "A preset named \"Tape Hiss\" exists. Replace it?", "Replace", "Cancel",
        {}, juce::MessageBoxIconType::QuestionIcon, 2, nullptr));
    alert->setTopLeftPosition(300, 300);
    alert->setVisible(true);
    alert->toFront(true);

    // The alert window isn't moved again, so its bounds can be read once.
    const auto bounds = alert->getScreenBounds();
    const auto picture = captureWhen([&] { return bounds; }, "AppLookAndFeel-alert",
                                     [](const juce::Image& p)
                                     {
                                         return p.getPixelAt(0, 0) == juce::Colours::black &&
                                                p.getPixelAt(3, p.getHeight() / 2) == panel;
                                     });

    EXPECT_EQ(picture.getPixelAt(0, 0), juce::Colours::black);
    EXPECT_EQ(picture.getPixelAt(3, picture.getHeight() - 3), panel);

    // Each button sits in a hole, framed by the red outline at its edge.
    for (auto* child : alert->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
        {
            EXPECT_TRUE(AppLookAndFeel::hasHole(*button));
            // The bounds are relative to the alert window, and the picture covers exactly that
            // window, so they serve as picture coordinates without an offset.
            const auto b = button->getBounds();
            EXPECT_TRUE(isNear(picture.getPixelAt(b.getX() + 1, b.getCentreY()), red, 10))
                << button->getButtonText();
        }

    EXPECT_FALSE(
        findPixels(picture, [](juce::Colour c) { return isNear(c, lightGrey, 8); }).isEmpty())
        << "title and message";
}

TEST_F(AppLookAndFeelOnScreenTest, TooltipAtTheMousePosition)
{
    juce::DocumentWindow window("Tips", juce::Colours::black, 0, false);
    Showcase showcase;
    show(window, showcase, {200, 200});

    // Without a parent the tip becomes a desktop window of its own; 50 is the delay in
    // milliseconds before it shows.
    juce::TooltipWindow tips(nullptr, 50);
    tips.setLookAndFeel(lookAndFeel.get());

    // The pointer is moved until the button sees it (a move to where it already is tells no
    // window), then held still until the tip shows.
    const auto mouse = showcase.save.getScreenBounds().getCentre();
    const auto mouseSource = juce::Desktop::getInstance().getMainMouseSource();
    int step = 0;
    ASSERT_TRUE(messageLoop.runUntil(
        [&]
        {
            zeltest::testDisplay::movePointer(mouse + juce::Point<int>(++step % 2, 0));
            return mouseSource.getComponentUnderMouse() == &showcase.save;
        },
        readyTimeoutMs));
    // The loop may have ended one pixel to the right. The tip's expected position is computed from
    // mouse itself, so the pointer goes back there.
    zeltest::testDisplay::movePointer(mouse);
    ASSERT_TRUE(messageLoop.runUntil([&] { return tips.isVisible(); }, readyTimeoutMs));

    const auto tip = "*Save* Store the preset | Ctrl+S";
    // The parent area can be empty, as the position doesn't depend on it.
    const auto expected = lookAndFeel->getTooltipBounds(tip, mouse, {});
    EXPECT_EQ(tips.getScreenBounds(), expected);

    const auto picture =
        captureWhen([&] { return expected; }, "AppLookAndFeel-tooltip",
                    [](const juce::Image& p) {
                        return p.getPixelAt(p.getWidth() / 2, 0) == juce::Colour::greyLevel(0.96f);
                    });

    EXPECT_EQ(picture.getPixelAt(picture.getWidth() / 2, 0), juce::Colour::greyLevel(0.96f));
    EXPECT_FALSE(
        findPixels(picture, [](juce::Colour c) { return isNear(c, orange, 30); }).isEmpty())
        << "orange title";
    // The green limit of 0x60 keeps out the orange title, whose green is 0x88, so a match comes
    // from the detail line.
    EXPECT_FALSE(
        findPixels(picture, [](juce::Colour c)
                   { return c.getRed() > 0xc0 && c.getGreen() < 0x60 && c.getBlue() < 0x60; })
            .isEmpty())
        << "red detail";

    tips.setLookAndFeel(nullptr);
    window.setLookAndFeel(nullptr);
}
} // namespace
