/*
 * Exercises the two-way link between a slider and a parameter through simulated mouse input, a
 * hand-driven clock and a second thread. A drag or click gives one gesture and one undo point at
 * its release, while wheel steps each give a gesture but share a delayed undo point. The fixture's
 * log records gestures and undo points in order, and taking it also empties it, so each check sees
 * only what happened since the last one.
 */
#include "CarerTestCore.h"
#include "ManualClock.h"
#include "framework/ui/binders/ParameterSliderCarer.h"
#include "framework/ui/widgets/ProSlider.h"

#include <thread>

namespace
{
class ParameterSliderCarerTest : public carertest::CarerTest
{
protected:
    ParameterSliderCarerTest()
    {
        slider.setRange(0.0, 1.0);
        show(slider, {10, 10, 300, 30});
    }

    // Refreshes the carer and empties the log before returning it, so a test's first check holds
    // only the entries of its own actions.
    std::unique_ptr<kp::ParameterSliderCarer> makeCarer(const juce::String& id)
    {
        auto carer = std::make_unique<kp::ParameterSliderCarer>(*core, kp::ParameterAddress(id),
                                                                slider, clock.makeTimer());
        carer->refresh();
        log.take();
        return carer;
    }

    // Turns a slider value into a pixel, so the value reached by the mouse is rounded. Tests
    // compare such values with a tolerance.
    juce::Point<int> pointAt(double value) const
    {
        return {juce::roundToInt(slider.getPositionOfValue(value)), slider.getHeight() / 2};
    }

    // Must outlive each carer, because a timer removes itself from the clock when destroyed. The
    // carers are locals of the test bodies, so they go before this member.
    carertest::ManualClock clock;
    juce::Slider slider{juce::Slider::LinearHorizontal, juce::Slider::NoTextBox};
};

TEST_F(ParameterSliderCarerTest, TheSliderStepsAsItsParameterDoes)
{
    // The interval is one step of the normalised range: "mode" has three choices, so 1 / (3 - 1) =
    // 0.5, and two values give 1. Zero means no stepping.
    const std::pair<const char*, double> cases[] = {{"power", 1.0},  {"pair", 1.0}, {"mode", 0.5},
                                                    {"single", 0.0}, {"mix", 0.0},  {"", 0.0}};

    for (const auto& [id, interval] : cases)
    {
        // Starts from a step that no case expects, so the interval read below must have been set
        // by the carer, even for the empty id.
        slider.setRange(0.0, 1.0, 0.25);
        auto carer = makeCarer(id);
        EXPECT_EQ(slider.getInterval(), interval) << id;
        EXPECT_EQ(slider.getMaximum(), 1.0) << id;
    }
}

TEST_F(ParameterSliderCarerTest, ADragIsOneGestureWithOneUndoPointAtTheRelease)
{
    auto carer = makeCarer("mix");
    EXPECT_EQ(slider.getValue(), 0.5);

    mouse->press(slider, pointAt(0.5));
    mouse->dragTo(slider, pointAt(0.6));
    mouse->dragTo(slider, pointAt(0.75));
    EXPECT_EQ(log.take(), "began mix");
    EXPECT_NEAR(core->parameter("mix").getNormalisedValue(), 0.75f, 0.01f);
    EXPECT_EQ((float)slider.getValue(), core->parameter("mix").getNormalisedValue());

    mouse->release();
    EXPECT_EQ(log.take(), "ended mix, undo");
    EXPECT_EQ(newestSnapshotName(), "Mix");

    mouse->click(slider, pointAt(0.75));
    EXPECT_EQ(log.take(), "began mix, ended mix, undo") << "a click without a drag";
    // The starting snapshot, the drag and the click make three.
    EXPECT_EQ(numSnapshots(), 3);
}

TEST_F(ParameterSliderCarerTest, ARunOfWheelStepsMakesOneUndoPointAfterTheLastStep)
{
    auto carer = makeCarer("mix");

    // The steps come at 0, 500 and 1000 ms and the loop ends at 1500. A timer left running from
    // the first step would expire on the last advance, so a log without an undo shows that every
    // step restarts the delay.
    for (int step = 0; step < 3; ++step)
    {
        mouse->wheel(slider, 0.1f);
        clock.advance(500);
    }
    EXPECT_GT(core->parameter("mix").getNormalisedValue(), 0.5f);
    EXPECT_EQ(log.take(), "began mix, ended mix, began mix, ended mix, began mix, ended mix");

    // The loop has already spent 500 ms since the last step, so this stops 1 ms before the delay
    // runs out.
    clock.advance(kp::ParameterSliderCarer::wheelCommitDelayMs - 500 - 1);
    EXPECT_EQ(log.take(), "") << "1499 ms after the last step";
    clock.advance(1);
    EXPECT_EQ(log.take(), "undo");
    clock.advance(10000);
    EXPECT_EQ(log.take(), "");
    EXPECT_EQ(numSnapshots(), 2);
}

TEST_F(ParameterSliderCarerTest, LeavingOrPressingTheSliderCommitsAWheelRunAtOnce)
{
    juce::Component elsewhere;
    show(elsewhere, {10, 100, 100, 100});

    for (const bool leave : {true, false})
    {
        SCOPED_TRACE(leave ? "leaving" : "pressing");
        auto carer = makeCarer("mix");
        mouse->wheel(slider, 0.1f);
        log.take();

        if (leave)
            mouse->moveTo(elsewhere);
        else
            mouse->press(slider, pointAt(slider.getValue()));

        // Only the end of the log is compared, as a press may log a gesture of its own beside the
        // commit.
        EXPECT_TRUE(log.take().endsWith("undo"));
        if (!leave)
            mouse->release();
        // Discards the undo point that the release makes for its own click, so the check after the
        // full delay can only see a second commit of the wheel run.
        log.take();
        clock.advance(kp::ParameterSliderCarer::wheelCommitDelayMs);
        EXPECT_EQ(log.take(), "") << "the run is committed once";
    }
}

TEST_F(ParameterSliderCarerTest, AutomationFromAnotherThreadReachesTheSliderOnTheMessageThread)
{
    auto carer = makeCarer("mix");
    bool refreshedOffMessageThread = false;
    slider.onValueChange = [&]
    { refreshedOffMessageThread |= !juce::MessageManager::existsAndIsCurrentThread(); };

    std::thread host([this] { core->mixAutomation->setValue(0.9f); });
    // Joining first means the host thread has finished before the slider is read, and the message
    // loop can then be run until the update arrives.
    host.join();

    EXPECT_TRUE(
        messageLoop.runUntil([this] { return std::abs(slider.getValue() - 0.9) < 1.0e-6; }));
    EXPECT_FALSE(refreshedOffMessageThread);
    EXPECT_EQ(numSnapshots(), 1) << "automation makes no undo point";
}

TEST_F(ParameterSliderCarerTest, AnEmptyIdMakesAnInertCarer)
{
    auto carer = makeCarer("");
    slider.setValue(0.3, juce::dontSendNotification);

    mouse->press(slider, pointAt(0.3));
    mouse->dragTo(slider, pointAt(0.9));
    mouse->release();
    mouse->wheel(slider, 0.1f);
    clock.advance(kp::ParameterSliderCarer::wheelCommitDelayMs);
    // The drag left the slider near 0.9, so a carer that followed "mix" would pull it down to 0.1.
    core->setParameterNormalisedValue(kp::ParameterAddress("mix"), 0.1f, true, nullptr);

    EXPECT_EQ(log.take(), "");
    EXPECT_EQ(core->parameter("mix").getNormalisedValue(), 0.1f);
    EXPECT_GT(slider.getValue(), 0.5) << "not refreshed";
}
} // namespace

namespace
{
TEST_F(ParameterSliderCarerTest, AProSliderResetsToTheDefaultAndAnInertOneNotAtAll)
{
    kp::ProSlider proSlider("pro", {});
    // Moves the value off its default, so a reset value of 0.8 cannot have come from the current
    // value.
    core->setParameterNormalisedValue(kp::ParameterAddress("width"), 0.1f, false, nullptr);

    {
        kp::ParameterSliderCarer carer(*core, kp::ParameterAddress("width"), proSlider);
        EXPECT_TRUE(proSlider.isResetEnabled());
        EXPECT_DOUBLE_EQ(proSlider.getResetValue(), 0.8f);
    }

    kp::ParameterSliderCarer inert(*core, kp::ParameterAddress(""), proSlider);
    EXPECT_FALSE(proSlider.isResetEnabled());
}
} // namespace
