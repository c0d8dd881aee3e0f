/*
 * Drives a label from one parameter in two ways: its text follows the value, and in the
 * changing-only mode its visibility follows the open gestures. The tests act on the core and read
 * the label afterwards.
 */
#include "CarerTestCore.h"
#include "framework/ui/binders/ParameterDisplayCarer.h"

namespace
{
class ParameterDisplayCarerTest : public carertest::CarerTest
{
protected:
    juce::Label label;
};

TEST_F(ParameterDisplayCarerTest, TheLabelShowsTheValueTextOfEveryChange)
{
    kp::ParameterDisplayCarer carer(*core, kp::ParameterAddress("mode"), label);
    carer.refresh();
    EXPECT_EQ(label.getText(), "Tape");

    core->setParameterIndex(kp::ParameterAddress("mode"), 2, true, nullptr);
    EXPECT_EQ(label.getText(), "Both");

    // Nothing changes "mode" after this point, so the first carer, which shares the label, stays
    // quiet and only the inert one's refresh could overwrite the text.
    kp::ParameterDisplayCarer inert(*core, kp::ParameterAddress(""), label);
    label.setText("untouched", juce::dontSendNotification);
    inert.refresh();
    EXPECT_EQ(label.getText(), "untouched");
}

TEST_F(ParameterDisplayCarerTest, ShownOnlyWhileChangingTheLabelIsVisibleWhileAGestureIsOpen)
{
    show(label);
    juce::Label other;
    show(other);
    kp::ParameterDisplayCarer carer(*core, kp::ParameterAddress("mix"), label);
    carer.setShowsOnlyWhileChanging(true);
    const kp::ParameterAddress mix("mix");

    core->beginParameterChangeGesture(mix, true);
    EXPECT_TRUE(label.isVisible());
    EXPECT_EQ(window.getIndexOfChildComponent(&label), window.getNumChildComponents() - 1)
        << "brought to the front";

    // Gestures on one parameter nest: this makes two open, the next line leaves one, and the label
    // hides only when the last one ends.
    core->beginParameterChangeGesture(mix, true);
    core->endParameterChangeGesture(mix, true);
    EXPECT_TRUE(label.isVisible()) << "one gesture is still open";

    core->beginParameterChangeGesture(kp::ParameterAddress("width"), true);
    core->endParameterChangeGesture(kp::ParameterAddress("width"), true);
    EXPECT_TRUE(label.isVisible()) << "another parameter's gestures do not count";

    core->endParameterChangeGesture(mix, true);
    EXPECT_FALSE(label.isVisible());
}
} // namespace
