/*
 * Tests that standard JUCE widgets paint nothing under kp::TransparentLookAndFeel and yet still
 * react to the mouse. expectInvisible() attaches the look-and-feel and a size, render() paints the
 * widget over a solid colour, and isUntouched() looks for any pixel that changed. Mouse events
 * from eventOn() are passed straight to the widget's handlers, so these tests need no window. The
 * widgets are locals and the look-and-feel belongs to the fixture, which outlives them.
 */
#include "framework/ui/lookandfeel/TransparentLookAndFeel.h"

#include "support/MouseEvents.h"
#include "support/WindowAtoms.h"

#include <gtest/gtest.h>

namespace
{
using kp::TransparentLookAndFeel;

// Opaque and neither black nor white, so stray painting in those colours shows up.
constexpr juce::uint32 background = 0xFF336699;

/** The component drawn with its children over an opaque background. */
juce::Image render(juce::Component& component)
{
    // The image takes the component's size, so the bounds must be set before the call.
    juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g(image);
    g.fillAll(juce::Colour(background));
    component.paintEntireComponent(g, true);
    return image;
}

// Compares exactly, so even a faint trace counts. An image without pixels would pass, which is why
// expectInvisible() sets a real size first.
bool isUntouched(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getARGB() != background)
                return false;
    return true;
}

juce::MouseEvent eventOn(juce::Component& c, juce::Point<float> at, bool dragged = false)
{
    return zeltest::makeMouseEvent(c, {at, juce::ModifierKeys::leftButtonModifier, dragged});
}

class TransparentLookAndFeelTest : public ::testing::Test
{
protected:
    /** Gives the widget the look-and-feel and a size, and checks it draws nothing. */
    void expectInvisible(juce::Component& widget, const char* what)
    {
        // The widget keeps pointing at lookAndFeel after the check, so that callers can go on to
        // test its behaviour under it.
        widget.setLookAndFeel(&lookAndFeel);
        widget.setBounds(0, 0, 120, 40);
        widget.setVisible(true);
        EXPECT_TRUE(isUntouched(render(widget))) << what;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    TransparentLookAndFeel lookAndFeel;
};

TEST_F(TransparentLookAndFeelTest, EveryListedColourIsTransparentBlack)
{
    const auto& ids = TransparentLookAndFeel::getTransparentColourIds();
    // The loop below cannot notice an id that was dropped from the list, but the count does.
    // Adding or removing an id means changing this number.
    EXPECT_EQ(ids.size(), 108);
    for (const auto id : ids)
        EXPECT_EQ(lookAndFeel.findColour(id).getARGB(), 0x00000000u) << std::hex << id;

    juce::TextButton button;
    button.setLookAndFeel(&lookAndFeel);
    // Asks through the widget: a button without a colour of its own gets the one from its
    // look-and-feel.
    EXPECT_TRUE(button.findColour(juce::TextButton::buttonColourId).isTransparent());
    button.setLookAndFeel(nullptr);
}

TEST_F(TransparentLookAndFeelTest, ButtonsDrawNothingButStillClick)
{
    juce::TextButton text("text");
    text.setButtonText("Save");
    juce::ToggleButton toggle("toggle");
    toggle.setButtonText("On");
    juce::Button* buttons[] = {&text, &toggle};

    for (auto* button : buttons)
    {
        int clicks = 0;
        button->onClick = [&] { ++clicks; };
        expectInvisible(*button, button->getName().toRawUTF8());
        // The mouse handlers are protected in juce::Button but public in juce::Component, hence
        // the call through the base class.
        auto& component = static_cast<juce::Component&>(*button);
        component.mouseDown(eventOn(*button, {10, 10}));
        component.mouseUp(eventOn(*button, {10, 10}));
        // Press and release inside the bounds make one click, and it is delivered without running
        // a message loop.
        EXPECT_EQ(clicks, 1) << button->getName();
        button->setLookAndFeel(nullptr);
    }
    // The single click in the loop switched it from off to on.
    EXPECT_TRUE(toggle.getToggleState());
}

TEST_F(TransparentLookAndFeelTest, SlidersWithTextBoxesAndButtonsDrawNothingButStillDrag)
{
    const std::pair<juce::Slider::SliderStyle, juce::Slider::TextEntryBoxPosition> kinds[] = {
        {juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft},
        {juce::Slider::LinearVertical, juce::Slider::NoTextBox},
        {juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow},
        {juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft},
    };
    for (const auto& [style, textBox] : kinds)
    {
        juce::Slider slider(style, textBox);
        slider.setRange(0.0, 1.0);
        expectInvisible(slider, "slider");
        // Confirms that text boxes and buttons exist as children where expected, so the check
        // above really covered them.
        EXPECT_EQ(slider.getNumChildComponents() > 0, textBox != juce::Slider::NoTextBox);

        // This style is tested for its drawing alone and skips the drag.
        if (style == juce::Slider::IncDecButtons)
            continue;

        slider.setSliderSnapsToMousePosition(true);
        slider.mouseDown(eventOn(slider, {60, 20}));
        // Moves from the middle of the 120 x 40 widget to its top right corner. Right raises a
        // horizontal slider and up raises a vertical one, so one path serves all the dragged
        // styles.
        slider.mouseDrag(eventOn(slider, {119, 0}, true));
        slider.mouseUp(eventOn(slider, {119, 0}, true));
        EXPECT_GT(slider.getValue(), 0.0) << style;
        slider.setLookAndFeel(nullptr);
    }
}

TEST_F(TransparentLookAndFeelTest, ComboBoxesAndEditorsDrawNothing)
{
    juce::ComboBox box("box");
    box.addItem("One", 1);
    box.addItem("Two", 2);
    // A selected item gives the box a text that could be painted; an empty box would prove less.
    box.setSelectedId(2);
    expectInvisible(box, "combo box");
    EXPECT_EQ(box.getText(), "Two");
    box.setLookAndFeel(nullptr);

    juce::TextEditor editor("editor");
    editor.setLookAndFeel(&lookAndFeel); // text takes its colour when it is typed
    editor.setText("typed");
    expectInvisible(editor, "text editor");
    editor.setLookAndFeel(nullptr);

    juce::Label label("label", "Text");
    expectInvisible(label, "label");
    label.setLookAndFeel(nullptr);

    // This widget is built from a combo box and a browse button, so nested children are covered as
    // well.
    juce::FilenameComponent file("file", {}, true, false, false, "*", {}, "none");
    expectInvisible(file, "file name");
    file.setLookAndFeel(nullptr);

    juce::TabbedButtonBar tabs(juce::TabbedButtonBar::TabsAtTop);
    // Twenty tabs on 120 pixels leave 6 for each, so the bar is checked when crowded. Their red
    // would stand out if it were painted.
    for (int i = 0; i < 20; ++i)
        tabs.addTab("Tab " + juce::String(i), juce::Colours::red, -1);
    expectInvisible(tabs, "tabs");
    tabs.setLookAndFeel(nullptr);
}

TEST_F(TransparentLookAndFeelTest, QueriesAnswerNeutralValues)
{
    juce::TabbedButtonBar bar(juce::TabbedButtonBar::TabsAtTop);
    juce::TabBarButton tab("tab", bar);
    juce::SidePanel panel("side", 100, true);
    juce::TextButton button;
    juce::Slider slider;
    // A real size keeps the layout check below from comparing two empty rectangles.
    slider.setBounds(0, 0, 80, 30);

    EXPECT_FLOAT_EQ(lookAndFeel.getTabButtonFont(tab, 13.0f).getHeight(), 13.0f);
    EXPECT_EQ(lookAndFeel.getSidePanelTitleJustification(panel), juce::Justification::centred);
    // The width is 0 whatever the height passed in, so a button sized to fit its text collapses.
    EXPECT_EQ(lookAndFeel.getTextButtonWidthToFitText(button, 20), 0);
    EXPECT_FALSE(lookAndFeel.areScrollbarButtonsVisible());
    EXPECT_TRUE(lookAndFeel.getTickShape(10.0f).isEmpty());
    EXPECT_EQ(lookAndFeel.getSliderLayout(slider).sliderBounds, slider.getLocalBounds());
    // A null from these create methods means that no object was made, so there is nothing to
    // delete.
    EXPECT_EQ(lookAndFeel.createCaretComponent(nullptr), nullptr);
    EXPECT_EQ(lookAndFeel.createDocumentWindowButton(juce::DocumentWindow::closeButton), nullptr);
    EXPECT_EQ(lookAndFeel.getDefaultFolderImage(), nullptr);
}

TEST_F(TransparentLookAndFeelTest, AlertWindowsHaveButtonsThatAnswer)
{
    ASSERT_TRUE(zeltest::prepareWindowAtoms()); // alert windows go on the desktop
    // Runs through each number of buttons JUCE's alert windows are created with here, passing all
    // three texts every time; numButtons alone decides how many are used.
    for (int numButtons = 1; numButtons <= 3; ++numButtons)
    {
        std::unique_ptr<juce::AlertWindow> window(
            lookAndFeel.createAlertWindow("Title", "Message", "Yes", "No", "Cancel",
                                          juce::MessageBoxIconType::NoIcon, numButtons, nullptr));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getNumButtons(), numButtons);
        juce::StringArray texts;
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::TextButton*>(child))
                texts.add(button->getButtonText());
        // The first button carries the first text for each count. A StringArray returns an empty
        // string for an index out of range, so a window without text buttons fails here and does
        // not crash.
        EXPECT_EQ(texts[0], "Yes");
    }
}
} // namespace
