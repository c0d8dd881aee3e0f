#pragma once

#include "framework/ui/resources/StuffRepository.h"
#include "product/editor/lookandfeel/AppLookAndFeel.h"
#include "support/MessageLoop.h"
#include "support/PrivateDisplay.h"
#include "support/WindowAtoms.h"

#include <gtest/gtest.h>

#include <functional>

namespace lookandfeeltest
{
/** Makes the display usable for windows before JUCE opens it. */
struct DisplayPreparation
{
    DisplayPreparation() { zeltest::prepareWindowAtoms(); }
};

/** The product look-and-feel over a store filled from the build's interface archive, on a
    display of the test's own (alert windows are windows even when they are only drawn). */
class AppLookAndFeelTest : public ::testing::Test
{
protected:
    AppLookAndFeelTest();

    /** A transparent software image of the size, painted by paint. */
    static juce::Image paintImage(int width, int height,
                                  const std::function<void(juce::Graphics&)>& paint);

    /** The smallest rectangle holding every pixel for which matches is true; empty when none. */
    static juce::Rectangle<int> findPixels(const juce::Image& image,
                                           const std::function<bool(juce::Colour)>& matches,
                                           juce::Rectangle<int> within = {});

    /** Whether colour is close to expected in every channel (alpha included). */
    static bool isNear(juce::Colour colour, juce::Colour expected, int tolerance = 3);

    /** Whether some pixel inside within has exactly (to within 3) the colour expected. */
    static bool holdsColour(const juce::Image& image, juce::Colour expected,
                            juce::Rectangle<int> within = {});

    /** A stand-in drawable of size x size pixels filled with colour, stored under key. */
    void addSquareDrawable(const juce::String& key, int size, juce::Colour colour);

    zeltest::PrivateDisplay privateDisplay;
    DisplayPreparation display;
    zeltest::ScopedMessageLoop messageLoop;
    kp::StuffRepository store;
    std::unique_ptr<AppLookAndFeel> lookAndFeel;
};
} // namespace lookandfeeltest
