/*
 * Checks modal plugin dialogs: the size of message labels, the layout of messages and wait
 * messages, the ways a dialog can end, and the rule for centring it again over another window.
 * Tests open a dialog through a static show function and then fetch it as JUCE's currently modal
 * component. Ending the modal state takes effect at once, but the window is deleted on a later
 * turn of the message loop, so a test has to run the loop before it opens the next dialog or
 * finishes.
 */
#include "framework/ui/editor/PluginDialog.h"
#include "framework/ui/lookandfeel/SnowWhiteTheme.h"
#include "framework/ui/widgets/ModalState.h"
#include "framework/ui/widgets/WaitingWheel.h"
#include "support/MessageLoop.h"
#include "support/WindowAtoms.h"

#include <gtest/gtest.h>

namespace
{
/** Records the result its dialog ended with. */
struct ModalResult : juce::ModalComponentManager::Callback
{
    explicit ModalResult(int& target) : result(target) {}
    void modalStateFinished(int returnValue) override { result = returnValue; }

    int& result;
};

class PluginDialogTest : public ::testing::Test
{
protected:
    PluginDialogTest() { zeltest::prepareWindowAtoms(); }

    // A failed ASSERT can leave a dialog open, so all of them are ended here and the loop runs
    // until their windows are gone. This works because messageLoop, as a member, is destroyed
    // after this body.
    ~PluginDialogTest() override
    {
        kp::exitAllModalStates(0);
        messageLoop.runUntil([] { return juce::TopLevelWindow::getNumTopLevelWindows() == 0; });
    }

    static kp::PluginDialog* currentDialog()
    {
        // Null if nothing is modal or if the modal component is no PluginDialog.
        return dynamic_cast<kp::PluginDialog*>(juce::Component::getCurrentlyModalComponent());
    }

    // Searches the direct children of the content component and returns null if none has the name.
    static juce::Component* child(kp::PluginDialog& dialog, const juce::String& name)
    {
        for (auto* component : dialog.getContentComponent()->getChildren())
            if (component->getName() == name)
                return component;

        return nullptr;
    }

    /** Runs the loop until no dialog is left (dismissed dialogs are deleted a turn later). */
    bool waitUntilAllDialogsAreGone()
    {
        return messageLoop.runUntil([]
                                    { return juce::TopLevelWindow::getNumTopLevelWindows() == 0; });
    }

    zeltest::ScopedMessageLoop messageLoop;
};

TEST_F(PluginDialogTest, MessageLabelsAreSizedByTheirLines)
{
    const juce::Font font(15.0f);
    // Each message contains this longest line, so one width, the text width plus 2.5 percent,
    // holds for all cases.
    const auto widest = juce::roundToInt(font.getStringWidthFloat("a longer second line") * 1.025f);
    struct Case
    {
        const char* message;
        int height;
    };
    // A line counts as 19.5 pixels, so two give 39 and three give 58.5. The second message mixes
    // "\r\n" and a lone "\r"; three lines come out when each of them counts as one break.
    const Case cases[] = {{"short\na longer second line", 39},
                          {"short\r\na longer second line\rthird", 58}, // 58.5 goes to the even 58
                          {"a longer second line", 20}};                // 19.5 goes to 20

    for (const auto& c : cases)
    {
        std::unique_ptr<juce::Label> label(kp::PluginDialog::createMessageLabel(
            c.message, font, juce::Justification::centredLeft));
        EXPECT_EQ(label->getName(), "messageLabel");
        EXPECT_EQ(label->getText(), c.message);
        EXPECT_EQ(label->getWidth(), widest) << c.message;
        EXPECT_EQ(label->getHeight(), c.height) << c.message;
        // Both start as true, so the check fails if the label leaves mouse clicks switched on.
        bool clicks = true, childClicks = true;
        label->getInterceptsMouseClicks(clicks, childClicks);
        EXPECT_FALSE(clicks || childClicks);
        EXPECT_TRUE(label->getBorderSize().getLeftAndRight() == 0) << "the widest line fits";
    }

    std::unique_ptr<juce::Label> empty(kp::PluginDialog::createMessageLabel({}, font, juce::Justification::centred));
    EXPECT_EQ(empty->getBounds(), juce::Rectangle<int>());
}

TEST_F(PluginDialogTest, AMessageHasItsOkButtonCentredBelowTheTextAndClosesWithIt)
{
    kp::PluginDialog::showMessage("Title", "first line\nsecond line", juce::Justification::centred,
                                  7, nullptr);

    auto* dialog = currentDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getName(), "Title");
    EXPECT_EQ((int)dialog->getProperties()[kp::modalIdProperty], 7);
    EXPECT_TRUE(dialog->isUsingNativeTitleBar());
    EXPECT_FALSE(dialog->isResizable());

    auto* panel = dialog->getContentComponent();
    auto* label = child(*dialog, "messageLabel");
    auto* button = dynamic_cast<kp::PluginDialog::ExitModalStateButton*>(child(*dialog, "OK"));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(button, nullptr);
    const auto lw = label->getWidth(), lh = label->getHeight();
    EXPECT_EQ(panel->getName(), "panel");
    // The panel adds a margin of 10 on each side. Its height is 10 + label + 10 + a button of 30 +
    // 10, or label + 60. Centring a button of 50 gives x = (lw + 20 - 50) / 2 = (lw - 30) / 2.
    EXPECT_EQ(panel->getBounds().withZeroOrigin(), juce::Rectangle<int>(lw + 20, lh + 60));
    EXPECT_EQ(label->getPosition(), juce::Point<int>(10, 10));
    EXPECT_EQ(button->getBounds(), juce::Rectangle<int>((lw - 30) / 2, lh + 20, 50, 30));
    EXPECT_EQ(button->getButtonText(), "OK");

    button->clicked();
    // The dialog stops being modal within the click, while its window still exists until the loop
    // has run.
    EXPECT_EQ(currentDialog(), nullptr);
    EXPECT_TRUE(waitUntilAllDialogsAreGone()) << "the dialog deletes itself";
}

TEST_F(PluginDialogTest, AWaitMessageHasAWheelOfFortyToSeventyPixelsAndNoWayOutOfItsOwn)
{
    for (const auto& message :
         {juce::String("Please wait"), juce::String("1\n2\n3\n4\n5\n6\n7\n8\n9\n10")})
    {
        kp::PluginDialog::showWaitMessage("Busy", message, 3, nullptr);
        auto* dialog = currentDialog();
        ASSERT_NE(dialog, nullptr);
        auto* panel = dialog->getContentComponent();
        auto* label = child(*dialog, "messageLabel");
        auto* wheel = dynamic_cast<kp::WaitingWheel*>(child(*dialog, "waitingWheel"));
        ASSERT_NE(label, nullptr);
        ASSERT_NE(wheel, nullptr);

        const auto lh = label->getHeight();
        // The wheel follows the label's height between 40 and 70. A label 20 high gives a wheel of
        // 40, a panel of 60 and a wheel at y = 10; a label 100 high gives 70, 120 and y = (120 -
        // 70) / 2 = 25. The label stays at y = 10 in both.
        const auto side = juce::jlimit(40, 70, lh);
        EXPECT_EQ(wheel->getWidth(), lh < 40 ? 40 : (lh > 70 ? 70 : lh)) << message;
        EXPECT_EQ(wheel->getHeight(), side);
        EXPECT_EQ(panel->getHeight(), juce::jmax(lh, side) + 20);
        EXPECT_EQ(panel->getWidth(), side + label->getWidth() + 30);
        EXPECT_EQ(wheel->getPosition(), juce::Point<int>(10, (panel->getHeight() - side) / 2));
        EXPECT_EQ(label->getPosition(), juce::Point<int>(side + 20, 10));
        EXPECT_TRUE(wheel->isAnimating());
        EXPECT_EQ(panel->getNumChildComponents(), 2) << "no button";

        // A wait message ends when the program calls an exit function, so the close request must
        // leave the same dialog modal.
        dialog->closeButtonPressed();
        EXPECT_EQ(currentDialog(), dialog) << "the window manager's close request is ignored";

        kp::exitCurrentModalState(0);
        EXPECT_TRUE(waitUntilAllDialogsAreGone());
    }
}

TEST_F(PluginDialogTest, TheCloseButtonAndAnExitOfAllModalStatesEndADialogWithResultZero)
{
    for (const bool useCloseButton : {true, false})
    {
        // Starting from -1 tells a reported 0 from a callback that never ran.
        int result = -1;
        kp::PluginDialog::showModalDialog("Dialog", juce::DocumentWindow::closeButton,
                                          new juce::Component("content"), 5, nullptr,
                                          new ModalResult(result));
        auto* dialog = currentDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->getContentComponent()->getName(), "content");

        if (useCloseButton)
            dialog->closeButtonPressed();
        else
            kp::exitAllModalStates(0);

        // The result arrives through the message loop. Waiting for it also keeps the callback from
        // writing to result after this pass of the loop has ended.
        EXPECT_TRUE(messageLoop.runUntil([&] { return result == 0; }));
        EXPECT_TRUE(waitUntilAllDialogsAreGone());
    }
}

TEST_F(PluginDialogTest, AClickOnAnotherWindowRecentresOnlyAfterASecondAndWithoutOverlap)
{
    const juce::Rectangle<int> dialog(100, 100, 201, 101), window(500, 300, 401, 301);
    const juce::Point<int> centred(500 + 200 - 100, 300 + 150 - 50);
    struct Case
    {
        juce::int64 elapsedMs;
        juce::Rectangle<int> dialog, window;
        std::optional<juce::Point<int>> position;
    };
    // The limit of one second is inclusive: 999 ms gives no position and 1000 ms does. A window of
    // width 0 lies within the dialog's area but does not count as overlapping. The last case fixes
    // the rounding at negative coordinates: half the size is added to the left edge, -101 + 50 =
    // -51, where halving the sum of the edges would give -50.
    const Case cases[] = {
        {999, dialog, window, std::nullopt},
        {1000, dialog, window, centred},
        {5000, dialog, window, centred},
        {5000, dialog, {250, 150, 400, 300}, std::nullopt}, // overlapping
        {5000, dialog, {250, 150, 0, 300}, juce::Point<int>(250 + 0 - 100, 150 + 150 - 50)},
        {5000, dialog, {-101, -51, 101, 51}, juce::Point<int>(-101 + 50 - 100, -51 + 25 - 50)},
    };

    for (const auto& c : cases)
        EXPECT_EQ(
            kp::PluginDialog::findRecentredPosition(10000, 10000 + c.elapsedMs, c.dialog, c.window),
            c.position)
            << c.elapsedMs << " ms, window " << c.window.toString();

    // An opening time of 0 means the dialog has not been opened, so there is no position even
    // though 5000 ms seem to have passed.
    EXPECT_EQ(kp::PluginDialog::findRecentredPosition(0, 5000, dialog, window), std::nullopt)
        << "not opened yet";
}
} // namespace
