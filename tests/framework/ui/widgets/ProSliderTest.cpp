/*
 * Drives a slider with synthetic presses, drags, wheel moves and typed text, and checks its values
 * and the notifications it sends. The fixture's knob covers 0 to 1 over 100 pixels of drag, so 10
 * pixels are worth 0.1. A press has to come before a drag or a release, because later events carry
 * the position and time of the last press. One recorder listens to whichever slider the fixture
 * has built, and its counts carry on when a test builds another.
 */
#include "framework/ui/widgets/ProSlider.h"

#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
using juce::ModifierKeys;
using kp::ProSlider;

constexpr int left = ModifierKeys::leftButtonModifier;
constexpr int right = ModifierKeys::rightButtonModifier;
constexpr int shift = ModifierKeys::shiftModifier;
constexpr int alt = ModifierKeys::altModifier;
constexpr int command = ModifierKeys::commandModifier;

// Keeps the values in the order they were sent, so that a missing or repeated notification shows
// up and not only a wrong final value.
struct ValueRecorder : juce::Slider::Listener
{
    void sliderValueChanged(juce::Slider* s) override { values.push_back(s->getValue()); }
    void sliderDragStarted(juce::Slider*) override { ++dragsStarted; }
    void sliderDragEnded(juce::Slider*) override { ++dragsEnded; }

    std::vector<double> values;
    int dragsStarted = 0, dragsEnded = 0;
};

/** A knob as the product editor builds it: vertical drag, 100 pixels for the whole range,
    reset on command-click, snapping bypassed with alt, fine drag with shift. */
ProSlider::Options knobOptions()
{
    ProSlider::Options options;
    options.sliderStyle = juce::Slider::RotaryVerticalDrag;
    options.snapsToMousePosition = false;
    options.resetModifiers = command;
    options.snapBypassModifiers = alt;
    options.fineDragModifiers = shift;
    options.dragSensitivity = 100;
    options.textBoxPosition = juce::Slider::NoTextBox;
    return options;
}

class ProSliderTest : public ::testing::Test
{
protected:
    void SetUp() override { makeSlider(knobOptions()); }

    // Replaces the slider, which drops the old one's value, reset value and snap zones. The
    // recorder is not cleared, so a test that rebuilds the slider part way has to clear it or
    // allow for what it already holds.
    void makeSlider(const ProSlider::Options& options)
    {
        slider = std::make_unique<ProSlider>("knob", options);
        slider->setBounds(0, 0, 100, 100);
        slider->addListener(&recorder);
    }

    // Moves the clock on by 10 ms per event, so that events reach the slider in time order, and
    // attaches the position and time of the last press.
    juce::MouseEvent event(juce::Point<float> at, int mods, bool dragged = false)
    {
        eventTime += juce::RelativeTime::milliseconds(10);
        return zeltest::makeMouseEvent(*slider, {at, mods, dragged, downAt, eventTime, downTime});
    }

    void press(int mods, juce::Point<float> at = {50, 50})
    {
        // Both must be set before event() runs, since it copies them into the event.
        downAt = at;
        downTime = eventTime;
        slider->mouseDown(event(at, mods));
    }

    /** Moves the pointer up by the pixels from where the button went down. */
    void dragUp(float pixels, int mods)
    {
        // Screen y grows downwards, hence the minus. The distance counts from the press and not
        // from the previous drag: dragUp(40) followed by dragUp(30) moves 10 pixels back down.
        slider->mouseDrag(event(downAt.translated(0, -pixels), mods, true));
    }

    // The release is placed at the press position whatever the drags did, so the dragged flag is
    // what tells a drag from a click.
    void release(int mods, bool dragged) { slider->mouseUp(event(downAt, mods, dragged)); }

    void click(int mods)
    {
        press(mods);
        release(mods, false);
    }

    void wheel(float deltaY)
    {
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        slider->mouseWheelMove(event({50, 50}, 0), details);
    }

    // Members are destroyed in reverse order: the slider goes first, then the recorder it points
    // to, and JUCE is shut down last.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Time eventTime{juce::Time::getCurrentTime()};
    juce::Time downTime{eventTime};
    juce::Point<float> downAt;
    ValueRecorder recorder;
    std::unique_ptr<ProSlider> slider;
};

TEST_F(ProSliderTest, OptionsConfigureTheSlider)
{
    ProSlider::Options options = knobOptions();
    options.minimum = -12.0;
    options.maximum = 12.0;
    options.interval = 0.5;
    // With 0 the slider keeps JUCE's own drag sensitivity, and the getter must report that value
    // and not 0.
    options.dragSensitivity = 0;
    options.colours = {{juce::Slider::thumbColourId, juce::Colours::red}};
    options.properties.set("kind", "gain");
    makeSlider(options);

    EXPECT_EQ(slider->getRange(), juce::Range<double>(-12.0, 12.0));
    EXPECT_EQ(slider->getInterval(), 0.5);
    EXPECT_EQ(slider->getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_EQ(slider->getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FALSE(slider->getSliderSnapsToMousePosition());
    EXPECT_EQ(slider->findColour(juce::Slider::thumbColourId), juce::Colours::red);
    EXPECT_EQ(slider->getProperties()["kind"].toString(), "gain");
    EXPECT_EQ(slider->getDragSensitivity(), slider->getMouseDragSensitivity());
    EXPECT_EQ(slider->hitAreaMode, kp::SettableHitArea::askLookAndFeel);
    // The options name reset modifiers, but no reset value has been set. Other tests get a working
    // reset by calling setResetValue alone.
    EXPECT_FALSE(slider->isResetEnabled());
}

TEST_F(ProSliderTest, PlainDragReportsEveryStepAndEndsTheGesture)
{
    press(left);
    for (const float pixels : {10.0f, 25.0f, 40.0f, 30.0f})
        dragUp(pixels, left);
    release(left, true);

    // Each value is the pixels divided by 100, including the step back from 0.4 to 0.3. Four drags
    // give four values, so neither the press nor the release sends one.
    EXPECT_EQ(recorder.values, (std::vector<double>{0.1, 0.25, 0.4, 0.3}));
    EXPECT_EQ(recorder.dragsStarted, 1);
    EXPECT_EQ(recorder.dragsEnded, 1);
}

TEST_F(ProSliderTest, FineDragIsTenTimesFinerWhileItsModifierIsHeld)
{
    press(left);
    dragUp(50.0f, left | shift);
    EXPECT_EQ(slider->getMouseDragSensitivity(), 1000);
    // 50 pixels over a sensitivity of 1000 give 0.05.
    EXPECT_NEAR(slider->getValue(), 0.05, 1e-12);

    // The pointer has not moved since the last drag, yet the value goes from 0.05 to 0.5. The
    // current sensitivity applies to the whole distance from the press, not just to the part after
    // shift was let go.
    dragUp(50.0f, left);
    EXPECT_EQ(slider->getMouseDragSensitivity(), 100);
    EXPECT_NEAR(slider->getValue(), 0.5, 1e-12);
    release(left, true);
}

TEST_F(ProSliderTest, FineDragMultipliesTheDefaultSensitivityToo)
{
    ProSlider::Options options = knobOptions();
    options.dragSensitivity = 0;
    makeSlider(options);
    const auto normal = slider->getMouseDragSensitivity();

    press(left);
    dragUp(1.0f, left | shift);
    // The factor has to multiply whatever sensitivity the slider had, and the next plain drag has
    // to bring exactly that number back.
    EXPECT_EQ(slider->getMouseDragSensitivity(), normal * ProSlider::fineDragFactor);
    dragUp(2.0f, left);
    EXPECT_EQ(slider->getMouseDragSensitivity(), normal);
    release(left, true);
}

TEST_F(ProSliderTest, ResetClickNeedsExactlyItsModifiersAndNoDrag)
{
    struct Case
    {
        const char* what;
        int mods;
        bool dragged;
        bool enabled;
        bool resets;
    };
    // Only the first row meets every condition. The others break at least one: a missing or extra
    // modifier, a drag, the wrong button or a disabled slider.
    const Case cases[] = {
        {"command-click", left | command, false, true, true},
        {"plain click", left, false, true, false},
        {"command-shift-click", left | command | shift, false, true, false},
        {"command-drag", left | command, true, true, false},
        {"right click", right, false, true, false},
        {"command right click", right | command, false, true, false},
        {"command-click on a disabled slider", left | command, false, false, false},
    };

    for (const auto& c : cases)
    {
        makeSlider(knobOptions());
        slider->setValue(0.8, juce::dontSendNotification);
        slider->setResetValue(0.25);
        slider->setEnabled(c.enabled);
        // The recorder still holds what the earlier rows sent.
        recorder.values.clear();

        press(c.mods);
        // Counting before the release sets aside anything the press may have sent, so the check
        // below shows that the reset itself adds exactly one value, on mouse up.
        const auto valuesBeforeRelease = recorder.values.size();
        release(c.mods, c.dragged);

        EXPECT_EQ(slider->getValue(), c.resets ? 0.25 : 0.8) << c.what;
        if (c.resets)
            EXPECT_EQ(recorder.values.size(), valuesBeforeRelease + 1) << c.what;
    }
}

TEST_F(ProSliderTest, ResetNotifiesSynchronouslyInsideTheGestureAndCanBeDisabled)
{
    slider->setValue(0.8, juce::dontSendNotification);
    slider->setResetValue(0.25);

    // Copies the gesture state at the moment the value changes, so the answer is still there after
    // the gesture has ended.
    struct GestureChecker : juce::Slider::Listener
    {
        void sliderValueChanged(juce::Slider*) override { valueChangedInGesture = inGesture; }
        void sliderDragStarted(juce::Slider*) override { inGesture = true; }
        void sliderDragEnded(juce::Slider*) override { inGesture = false; }
        bool inGesture = false, valueChangedInGesture = false;
    } checker;
    slider->addListener(&checker);

    click(left | command);
    // No message loop runs between the click and this check, so the notification must have come
    // from within the click.
    EXPECT_EQ(recorder.values, std::vector<double>{0.25});
    EXPECT_TRUE(checker.valueChangedInGesture);
    // The checker is a local while the slider belongs to the fixture, so it has to be removed
    // before it goes out of scope.
    slider->removeListener(&checker);

    slider->setValue(0.8, juce::dontSendNotification);
    // The reset value of 0.25 stays set, but the same click must now leave 0.8 alone.
    slider->setResetEnabled(false);
    click(left | command);
    EXPECT_EQ(slider->getValue(), 0.8);
}

TEST_F(ProSliderTest, ResetWithoutModifiersIsAPlainClickAndIsClamped)
{
    ProSlider::Options options = knobOptions();
    options.resetModifiers = 0;
    makeSlider(options);
    slider->setValue(0.5, juce::dontSendNotification);
    // 7.0 lies above the range of 0 to 1, so the reset below ends at 1.0.
    slider->setResetValue(7.0);

    // With no reset modifiers configured, a held command key is one too many and nothing is reset.
    click(left | command);
    EXPECT_EQ(slider->getValue(), 0.5);
    click(left);
    EXPECT_EQ(slider->getValue(), 1.0);
}

TEST_F(ProSliderTest, DisabledSliderIgnoresDrags)
{
    slider->setEnabled(false);
    const auto sensitivity = slider->getMouseDragSensitivity();
    press(left);
    // Shift would raise the sensitivity tenfold on an enabled slider, so the unchanged sensitivity
    // shows that the drag had no side effect either.
    dragUp(40.0f, left | shift);
    release(left, true);

    EXPECT_EQ(slider->getValue(), 0.0);
    EXPECT_TRUE(recorder.values.empty());
    EXPECT_EQ(slider->getMouseDragSensitivity(), sensitivity);
}

TEST(ProSliderSnapTest, ZonesMatchInsideAndAtIncludedEndsOnly)
{
    juce::ScopedJuceInitialiser_GUI juce;
    struct Case
    {
        double attempted;
        bool includeStart, includeEnd;
        double expected;
    };
    // The zone pulls 0.45 to 0.55 towards 0.5. Ends are matched with a small tolerance: 0.55 -
    // 1e-10 counts as the end itself and, with that end excluded, is left as it is although it
    // lies just inside. 0.4499 is too far off to count as the start, even when the start is
    // included.
    const Case cases[] = {
        {0.47, false, false, 0.5},
        {0.45, false, false, 0.45},
        {0.45, true, false, 0.5},
        {0.55, false, false, 0.55},
        {0.55, false, true, 0.5},
        {0.45 + 1e-10, true, false, 0.5},
        {0.55 - 1e-10, false, false, 0.55 - 1e-10},
        {0.4499, true, true, 0.4499},
        {0.5501, true, true, 0.5501},
    };

    for (const auto& c : cases)
    {
        ProSlider slider("s", {});
        slider.addSnapZone(0.5, 0.45, 0.55, c.includeStart, c.includeEnd);
        // No bypass modifier is in play, so dragged and undragged values must snap alike.
        for (const auto mode : {juce::Slider::notDragging, juce::Slider::absoluteDrag})
            EXPECT_EQ(slider.snapValue(c.attempted, mode), c.expected)
                << c.attempted << " " << c.includeStart << c.includeEnd;
    }

    ProSlider slider("s", {});
    EXPECT_EQ(slider.snapValue(0.47, juce::Slider::absoluteDrag), 0.47);
    slider.addSnapZone(0.5, 0.45, 0.55, false, false);
    // This zone overlaps the first one. 0.47 lies in both and goes to 0.5, so the zone added first
    // wins; 0.65 lies only in the second and goes to 0.6.
    slider.addSnapZone(0.6, 0.4, 0.7, false, false);
    EXPECT_EQ(slider.snapValue(0.47, juce::Slider::absoluteDrag), 0.5);
    EXPECT_EQ(slider.snapValue(0.65, juce::Slider::absoluteDrag), 0.6);
}

TEST_F(ProSliderTest, SnapZonesPullDragsUnlessTheBypassIsHeld)
{
    slider->addSnapZone(0.5, 0.45, 0.55, false, false);

    // Five drags leave four values: 40 pixels give 0.4, 47 and 53 both snap to 0.5 and so send a
    // single change, 60 gives 0.6, and 47 with alt held stays at 0.47.
    press(left);
    dragUp(40.0f, left);
    dragUp(47.0f, left);
    dragUp(53.0f, left);
    dragUp(60.0f, left);
    dragUp(47.0f, left | alt);
    release(left, true);

    ASSERT_EQ(recorder.values.size(), 4u);
    EXPECT_DOUBLE_EQ(recorder.values[0], 0.4);
    EXPECT_DOUBLE_EQ(recorder.values[1], 0.5);
    EXPECT_DOUBLE_EQ(recorder.values[2], 0.6);
    EXPECT_DOUBLE_EQ(recorder.values[3], 0.47);

    // Values that are not dragged still snap, whatever was held during the last drag.
    EXPECT_EQ(slider->snapValue(0.47, juce::Slider::notDragging), 0.5);
    // The bypass remains as the last drag left it, since the release without alt does not end it,
    // but it applies to dragged values only.
    EXPECT_EQ(slider->snapValue(0.47, juce::Slider::absoluteDrag), 0.47);
}

TEST_F(ProSliderTest, WheelStepsMoveByTheRangeShareAndSnap)
{
    slider->addSnapZone(0.5, 0.45, 0.55, false, false);
    slider->setValue(0.3, juce::dontSendNotification);

    // Half a unit adds 0.075 to 0.3 and gives 0.375. A full unit then reaches 0.525 and snaps to
    // 0.5, and the next one counts from that snapped value, giving 0.65 and not 0.675.
    wheel(0.5f);   // 0.15 of the range per unit of wheel
    wheel(1.0f);   // 0.525, inside the zone
    wheel(1.0f);   // 0.65
    wheel(-10.0f); // down to the minimum
    ASSERT_EQ(recorder.values.size(), 4u);
    EXPECT_NEAR(recorder.values[0], 0.375, 1e-9);
    EXPECT_EQ(recorder.values[1], 0.5);
    EXPECT_NEAR(recorder.values[2], 0.65, 1e-9);
    EXPECT_EQ(recorder.values[3], 0.0);
    // Every wheel move is a complete gesture of its own, with a start and an end.
    EXPECT_EQ(recorder.dragsStarted, 4);
    EXPECT_EQ(recorder.dragsEnded, 4);

    ProSlider::Options options = knobOptions();
    options.interval = 0.1;
    makeSlider(options);
    slider->setValue(0.3, juce::dontSendNotification);
    // The move asks for 0.01 * 0.15 = 0.0015, yet the value goes from 0.3 to 0.4.
    wheel(0.01f); // less than an interval still moves by one
    EXPECT_NEAR(slider->getValue(), 0.4, 1e-9);
}

TEST_F(ProSliderTest, TypedTextRoundTripsAndSnaps)
{
    ProSlider::Options options = knobOptions();
    // JUCE derives the number of decimals it shows from the interval, and 0.123 needs three of
    // them to survive the trip through text.
    options.interval = 0.001;
    options.textBoxPosition = juce::Slider::TextBoxBelow;
    makeSlider(options);
    slider->addSnapZone(0.5, 0.45, 0.55, false, false);

    // The slider offers no accessor for its text box, so it is looked up as the label among its
    // children.
    juce::Label* box = nullptr;
    for (auto* child : slider->getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            box = label;
    ASSERT_NE(box, nullptr);

    const std::pair<const char*, double> typed[] = {
        {"0.3", 0.3}, {"0.47", 0.5}, {"2", 1.0}, {"0.123", 0.123}};
    for (const auto& [text, expected] : typed)
    {
        // The synchronous notification makes the slider take the text before the checks run. 0.47
        // snaps to 0.5 and 2 is limited to 1.0, and the box must then show the corrected value and
        // not what was typed.
        box->setText(text, juce::sendNotificationSync);
        EXPECT_DOUBLE_EQ(slider->getValue(), expected) << text;
        EXPECT_EQ(slider->getValueFromText(slider->getTextFromValue(expected)), expected);
        EXPECT_EQ(box->getText(), slider->getTextFromValue(expected)) << text;
    }
}

TEST_F(ProSliderTest, InvertedSliderShowsTheMinimumAtTheTop)
{
    ProSlider::Options options;
    options.sliderStyle = juce::Slider::LinearVertical;
    options.minimum = 10.0;
    options.maximum = 20.0;
    options.inverted = true;
    options.textBoxPosition = juce::Slider::NoTextBox;
    makeSlider(options);

    // Proportion 1 is the top of a vertical slider. Inverting the range of 10 to 20 maps a
    // proportion p to 20 - 10 * p, so 17.5 sits at 0.25.
    EXPECT_EQ(slider->proportionOfLengthToValue(1.0), 10.0);
    EXPECT_EQ(slider->valueToProportionOfLength(10.0), 1.0);
    EXPECT_EQ(slider->valueToProportionOfLength(17.5), 0.25);

    press(left, {50.0f, 0.0f});
    EXPECT_EQ(slider->getValue(), 10.0);
    // The bottom of the track stands for the maximum, so dragging down raises the value.
    slider->mouseDrag(event({50.0f, 100.0f}, left, true));
    EXPECT_EQ(slider->getValue(), 20.0);
    release(left, true);
}

TEST_F(ProSliderTest, HiddenPointerComesBackWhereTheDragBegan)
{
    ProSlider::Options options = knobOptions();
    options.hideCursorWhileDragging = true;
    options.restoreMousePosition = true;
    makeSlider(options);

    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Point<float> start(30.0f, 40.0f);
    // This moves the real pointer, and reading the position back tells whether the display allowed
    // it.
    source.setScreenPosition(start);
    if (source.getScreenPosition() != start)
        GTEST_SKIP() << "the display does not move the pointer";

    press(left);
    dragUp(20.0f, left);
    // The pointer strays during the drag. The release must take it back to (30, 40), where it
    // stood at the press, and not to the (50, 50) that the press event carries.
    source.setScreenPosition({300.0f, 400.0f});
    release(left, true);

    EXPECT_EQ(source.getScreenPosition(), start);
    EXPECT_FALSE(source.isUnboundedMouseMovementEnabled());
    EXPECT_DOUBLE_EQ(slider->getValue(), 0.2);
}
} // namespace
