/*
 * Sends made-up mouse events straight to the helper and checks when it shows and hides its popups.
 * A press counts only on a watched component, while a release on any component ends the display.
 */
#include "product/editor/PopupDisplayHelper.h"

#include <gtest/gtest.h>

namespace
{
class PopupDisplayHelperTest : public ::testing::Test
{
protected:
    PopupDisplayHelperTest()
    {
        for (auto* component : {&knob, &other, &label, &lateLabel})
        {
            // The labels start out visible, so a label found hidden later was hidden by the
            // helper.
            parent.addAndMakeVisible(component);
            component->setBounds(0, 0, 10, 10);
        }
    }

    // A press or release as the component's own mouse listeners receive it.
    juce::MouseEvent eventOn(juce::Component& component)
    {
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {},
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &component, &component, juce::Time(), {}, juce::Time(), 1,
                                false);
    }

    // Members are destroyed in reverse order: the helper goes before the components it was given,
    // and JUCE shuts down last.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Component parent, knob, other, label, lateLabel;
    PopupDisplayHelper helper;
};

TEST_F(PopupDisplayHelperTest, ShowsThePopupsWhileAWatchedComponentIsPressed)
{
    // Both are added twice on purpose: a repeated call must do no harm.
    helper.addWatchedComponent(&knob);
    helper.addWatchedComponent(&knob);
    helper.addPopupComponent(&label);
    helper.addPopupComponent(&label);
    EXPECT_FALSE(label.isVisible());

    helper.mouseDown(eventOn(other));
    EXPECT_FALSE(label.isVisible());

    helper.mouseDown(eventOn(knob));
    EXPECT_TRUE(label.isVisible());
    // The shown popup becomes the last child and so lies on top. Before the press, lateLabel was
    // the last one.
    EXPECT_EQ(parent.getIndexOfChildComponent(&label), parent.getNumChildComponents() - 1);

    // A popup added while the press lasts shows at once; any release hides them all.
    helper.addPopupComponent(&lateLabel);
    EXPECT_TRUE(lateLabel.isVisible());

    helper.mouseUp(eventOn(other));
    EXPECT_FALSE(label.isVisible());
    EXPECT_FALSE(lateLabel.isVisible());
}
} // namespace
