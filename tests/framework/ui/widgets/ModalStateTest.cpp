/*
 * Checks that modal components can be ended one at a time or all together, that a modal id is
 * stored as a component property, and that being in the key window depends on focus. The manager's
 * count of modal components drops at once, while each dialog's result arrives later through the
 * message loop. The focus test needs a display that grants focus.
 */
#include "framework/ui/widgets/ModalState.h"

#include "support/MessageLoop.h"
#include "support/WindowAtoms.h"

#include <gtest/gtest.h>

namespace
{
struct Dialog
{
    juce::Component component;
    // No exit call here passes -1, so it marks a callback that has not run yet.
    int result = -1;

    void enter()
    {
        // The callback holds a raw this, so the dialog must still exist when it runs.
        component.enterModalState(
            false, juce::ModalCallbackFunction::create([this](int r) { result = r; }));
    }
};

TEST(ModalStateTest, EndsTheTopMostOrEveryModalComponent)
{
    zeltest::ScopedMessageLoop loop;
    auto& manager = *juce::ModalComponentManager::getInstance();

    kp::exitCurrentModalState(1); // nothing modal: nothing happens
    kp::exitAllModalStates(1);

    Dialog first, second, third;
    first.enter();
    second.enter();
    third.enter();
    ASSERT_EQ(manager.getNumModalComponents(), 3);

    kp::exitCurrentModalState(7);
    EXPECT_EQ(manager.getNumModalComponents(), 2);
    // Index 0 is the topmost modal component, which is second once third has ended.
    EXPECT_EQ(manager.getModalComponent(0), &second.component);

    kp::exitAllModalStates(0);
    EXPECT_EQ(manager.getNumModalComponents(), 0);
    EXPECT_TRUE(loop.runUntil([&] { return first.result == 0; }));
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(third.result, 7);
}

TEST(ModalStateTest, ModalIdIsAWindowProperty)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Component window;
    kp::setModalId(window, 42);
    EXPECT_EQ((int)window.getProperties()["kp_modalId"], 42);
}

TEST(ModalStateTest, KeyWindowNeedsFocusOrAFocusedPeer)
{
    ASSERT_TRUE(zeltest::prepareWindowAtoms());
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Component window, child;
    window.addAndMakeVisible(child);
    EXPECT_FALSE(kp::isInKeyWindow(child)); // no peer

    window.setBounds(0, 0, 100, 100);
    window.addToDesktop(0);
    window.setVisible(true);
    window.toFront(true);
    child.setWantsKeyboardFocus(true);
    child.grabKeyboardFocus();
    // The window system decides who gets focus, so a refusal skips the rest instead of failing it.
    if (!child.hasKeyboardFocus(false))
        GTEST_SKIP() << "the display gives no focus";

    EXPECT_TRUE(kp::isInKeyWindow(child));
    EXPECT_TRUE(kp::isInKeyWindow(window));

    juce::Component other;
    other.setBounds(200, 0, 100, 100);
    other.addToDesktop(0);
    other.setVisible(true);
    EXPECT_FALSE(kp::isInKeyWindow(other));
    other.removeFromDesktop();
    window.removeFromDesktop();
}
} // namespace
