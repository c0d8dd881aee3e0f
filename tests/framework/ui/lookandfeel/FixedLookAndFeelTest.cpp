/*
 * Tests that an alert window made by a look-and-feel derived from kp::FixedLookAndFeel uses that
 * derived object and has the two buttons asked for.
 */
#include "framework/ui/lookandfeel/FixedLookAndFeel.h"

#include "support/WindowAtoms.h"

#include <gtest/gtest.h>

namespace
{
TEST(FixedLookAndFeelTest, AlertWindowsKeepTheDerivedLookAndFeel)
{
    ASSERT_TRUE(zeltest::prepareWindowAtoms()); // alert windows go on the desktop
    juce::ScopedJuceInitialiser_GUI juce;
    struct ProductLookAndFeel : kp::FixedLookAndFeel
    {
    } lookAndFeel;

    std::unique_ptr<juce::AlertWindow> window(lookAndFeel.createAlertWindow(
        "Title", "Message", "OK", "Cancel", {}, juce::MessageBoxIconType::InfoIcon, 2, nullptr));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(&window->getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ(window->getNumButtons(), 2);
    // Detaches the window before lookAndFeel, a local of this test, goes away.
    window->setLookAndFeel(nullptr);
}
} // namespace
