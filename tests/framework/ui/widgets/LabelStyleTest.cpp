/*
 * Creates labels from a style and reads each setting back, first with every field of interest set
 * and then with a default style.
 */
#include "framework/ui/widgets/LabelStyle.h"

#include <gtest/gtest.h>

namespace
{
TEST(LabelStyleTest, LabelsTakeEveryPartOfTheStyle)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::LookAndFeel_V4 lookAndFeel;
    kp::LabelStyle style;
    style.justification = juce::Justification::centredRight;
    style.font = juce::Font(17.0f, juce::Font::bold);
    style.minimumHorizontalScale = 0.75f;
    style.interceptsMouseClicks = true;
    style.border = {1, 2, 3, 4};
    style.colours = {{juce::Label::textColourId, juce::Colours::orange}};
    // The style carries only a pointer, so this object must outlive the label's use of it. The
    // test compares addresses to show that the label uses this very object.
    style.lookAndFeel = &lookAndFeel;

    std::unique_ptr<juce::Label> label(kp::createLabel("title", "Presets", style));
    EXPECT_EQ(label->getName(), "title");
    EXPECT_EQ(label->getText(), "Presets");
    EXPECT_EQ(label->getJustificationType(), juce::Justification::centredRight);
    EXPECT_EQ(label->getFont(), style.font);
    EXPECT_FLOAT_EQ(label->getMinimumHorizontalScale(), 0.75f);
    bool self = false, children = false;
    label->getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    EXPECT_TRUE(children);
    EXPECT_EQ(label->getBorderSize(), juce::BorderSize<int>(1, 2, 3, 4));
    EXPECT_EQ(label->findColour(juce::Label::textColourId), juce::Colours::orange);
    EXPECT_EQ(&label->getLookAndFeel(), &lookAndFeel);
    label->setLookAndFeel(nullptr);

    std::unique_ptr<juce::Label> empty(kp::createLabel("note", kp::LabelStyle{}));
    EXPECT_EQ(empty->getText(), "");
    // Overwrites self, which the first label left true, so the false below comes from the default
    // style.
    empty->getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
}
} // namespace
