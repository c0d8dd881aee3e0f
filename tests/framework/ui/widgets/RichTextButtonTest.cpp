/*
 * Builds a button from its options and checks that the settings reach it, then clicks it with
 * various mouse buttons and modifiers. The fixture sends a mouse down and a mouse up straight to
 * the button and counts the onClick calls. A test has to call make() before clickWith(), because
 * there is no button until then.
 */
#include "framework/ui/widgets/RichTextButton.h"

#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
using juce::ModifierKeys;
using kp::RichTextButton;

class RichTextButtonTest : public ::testing::Test
{
protected:
    void clickWith(int mods)
    {
        // Press and release share one point inside the 40 by 20 bounds, so a button that accepts
        // the press sees a full click.
        button->mouseDown(zeltest::makeMouseEvent(*button, {{5, 5}, mods}));
        button->mouseUp(zeltest::makeMouseEvent(*button, {{5, 5}, mods}));
    }

    juce::ScopedJuceInitialiser_GUI juce;
    // Declared ahead of the button so that it is destroyed after it; a component must not outlive
    // the look-and-feel it uses.
    juce::LookAndFeel_V4 lookAndFeel;
    std::unique_ptr<RichTextButton> button;
    int clicks = 0;

    void make(const RichTextButton::Options& options)
    {
        button = std::make_unique<RichTextButton>("save", options);
        button->setBounds(0, 0, 40, 20);
        button->setVisible(true);
        button->onClick = [this] { ++clicks; };
    }
};

TEST_F(RichTextButtonTest, OptionsConfigureTheButton)
{
    RichTextButton::Options options;
    options.clickingTogglesState = true;
    options.lookAndFeel = &lookAndFeel;
    options.radioGroupId = 3;
    options.colours = {{juce::TextButton::buttonColourId, juce::Colours::green},
                       {juce::TextButton::textColourOffId, juce::Colours::blue}};
    options.properties.set("role", "save");
    options.wantsKeyboardFocus = true;
    make(options);

    // A JUCE button normally starts out showing its name as its text. Here the name is kept for
    // getName() only.
    EXPECT_EQ(button->getButtonText(), "");
    EXPECT_EQ(button->getName(), "save");
    EXPECT_TRUE(button->getClickingTogglesState());
    EXPECT_EQ(button->getRadioGroupId(), 3);
    EXPECT_EQ(&button->getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ(button->findColour(juce::TextButton::buttonColourId), juce::Colours::green);
    EXPECT_EQ(button->findColour(juce::TextButton::textColourOffId), juce::Colours::blue);
    EXPECT_EQ(button->getProperties()["role"].toString(), "save");
    EXPECT_TRUE(button->getWantsKeyboardFocus());
    button->setLookAndFeel(nullptr);
}

TEST_F(RichTextButtonTest, OnlyTheLeftButtonClicksOrToggles)
{
    RichTextButton::Options options;
    options.clickingTogglesState = true;
    make(options);

    const std::tuple<const char*, int, bool> cases[] = {
        {"right", ModifierKeys::rightButtonModifier, false},
        {"middle", ModifierKeys::middleButtonModifier, false},
        {"ctrl-right", ModifierKeys::rightButtonModifier | ModifierKeys::ctrlModifier, false},
        {"left", ModifierKeys::leftButtonModifier, true},
        {"ctrl-left", ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier, true},
    };
    for (const auto& [what, mods, presses] : cases)
    {
        clicks = 0;
        // The toggle state carries over between rows, so each row is compared with its own
        // starting point: ctrl-left switches off again what left switched on.
        const auto wasOn = button->getToggleState();
        clickWith(mods);
        EXPECT_EQ(clicks, presses ? 1 : 0) << what;
        EXPECT_EQ(button->getToggleState() != wasOn, presses) << what;
        // A press that is ignored must not leave the button held down either.
        EXPECT_FALSE(button->isDown()) << what;
    }
}
} // namespace
