/*
 * Drives three linked sliders with a simulated mouse and checks what reaches the core's parameters
 * and the gesture log. The fixture's link() builds the sliders and carers and registers them with
 * a linker that each test creates and configures itself. drag() presses and moves without
 * releasing, so a test can go on with dragOn(), change the held keys midway, and then has to call
 * mouse->release(). Values are read from the core, while the log shows the order in which gestures
 * begin and end.
 */
#include "CarerTestCore.h"
#include "ManualClock.h"
#include "framework/ui/binders/CaredSlidersLinker.h"

namespace
{
// On Windows and Linux JUCE's command modifier is Ctrl, so this means Ctrl and Alt there.
const auto linkKeys =
    juce::ModifierKeys(juce::ModifierKeys::altModifier | juce::ModifierKeys::commandModifier);

/** Sliders for "mix" (0.5), "width" (0.8) and "depth" (0.2), each with its carer, linked. */
class CaredSlidersLinkerTest : public carertest::CarerTest
{
protected:
    // currentModifiers is a static of JUCE, so it is cleared before and after each test to keep
    // held keys from leaking into the next one.
    CaredSlidersLinkerTest() { juce::ModifierKeys::currentModifiers = {}; }
    ~CaredSlidersLinkerTest() override { juce::ModifierKeys::currentModifiers = {}; }

    void link(kp::CaredSlidersLinker& linker)
    {
        const char* ids[] = {"mix", "width", "depth"};

        for (int i = 0; i < 3; ++i)
        {
            // With a range of 0 to 1 the slider's value equals the parameter's normalised value,
            // so both can be compared directly.
            sliders[i].setRange(0.0, 1.0);
            // JUCE's slider turns velocity-based while Ctrl or Alt is held, unless told not to.
            sliders[i].setVelocityModeParameters(1.0, 1, 0.0, false);
            show(sliders[i], {10, 10 + 40 * i, 300, 30});
            carers[i] = std::make_unique<kp::ParameterSliderCarer>(
                *core, kp::ParameterAddress(ids[i]), sliders[i], clock.makeTimer());
            carers[i]->refresh();
            linker.addSliderCarer(carers[i].get());
        }
        // Adds the first carer a second time on purpose: the logs expected below still show a
        // single "began mix" per move.
        linker.addSliderCarer(carers[0].get());
        // Drops whatever the setup logged, so that each test starts with an empty log.
        log.take();
    }

    /** Presses at from and drags to to, holding the keys (the ones the linker reads). */
    void drag(juce::Slider& slider, double from, double to, juce::ModifierKeys keys = linkKeys)
    {
        juce::ModifierKeys::currentModifiers = keys;
        mouse->press(slider, pointAt(slider, from), keys);
        dragOn(slider, to, keys);
    }

    /** Drags on with the button held, holding the keys. */
    void dragOn(juce::Slider& slider, double to, juce::ModifierKeys keys = linkKeys)
    {
        // Set before the mouse moves, so the move is already handled with the new keys; passing {}
        // lets go of them in mid-drag.
        juce::ModifierKeys::currentModifiers = keys;
        mouse->dragTo(slider, pointAt(slider, to));
    }

    static juce::Point<int> pointAt(juce::Slider& slider, double value)
    {
        // Rounding to a whole pixel means a drag lands near the value and not exactly on it, hence
        // the tolerance of 0.005 in the tests.
        return {juce::roundToInt(slider.getPositionOfValue(value)), slider.getHeight() / 2};
    }

    float value(const char* id) { return core->parameter(id).getNormalisedValue(); }

    carertest::ManualClock clock;
    juce::Slider sliders[3];
    // Declared after the clock and sliders they were built with, so they are destroyed first. A
    // test's local linker, which was given raw pointers to them, goes earlier still.
    std::unique_ptr<kp::ParameterSliderCarer> carers[3];
};

TEST_F(CaredSlidersLinkerTest, FollowersMoveByTheModeFromWhereTheyStarted)
{
    struct Case
    {
        int mode;
        float width; // starts at 0.8
        float depth; // starts at 0.2
    };
    // The mix slider goes from 0.5 to 0.7. The followers take 0.7 itself, or 1 - 0.7 = 0.3, or add
    // 0.2 to their start (0.8 to 1.0, 0.2 to 0.4), or subtract it (0.8 to 0.6, 0.2 to 0.0).
    const Case cases[] = {{kp::CaredSlidersLinker::sameValue, 0.7f, 0.7f},
                          {kp::CaredSlidersLinker::invertedValue, 0.3f, 0.3f},
                          {kp::CaredSlidersLinker::sameOffset, 1.0f, 0.4f},
                          {kp::CaredSlidersLinker::mirroredOffset, 0.6f, 0.0f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        // The core outlives each pass of the loop, so the starting values have to be restored.
        core->setParameterNormalisedValue(kp::ParameterAddress("mix"), 0.5f, false, nullptr);
        core->setParameterNormalisedValue(kp::ParameterAddress("width"), 0.8f, false, nullptr);
        core->setParameterNormalisedValue(kp::ParameterAddress("depth"), 0.2f, false, nullptr);
        kp::CaredSlidersLinker linker;
        linker.setMode(c.mode);
        // The drag below holds linkKeys without this mouse button flag and still links, so the
        // flag must not matter when keys are compared.
        linker.setModifierKeys(linkKeys.withFlags(juce::ModifierKeys::rightButtonModifier));
        link(linker);

        drag(sliders[0], 0.5, 0.6);
        // A second step shows that offsets are measured from the start of the move: adding 0.1 and
        // then 0.2 to depth would give 0.5 instead of 0.4.
        dragOn(sliders[0], 0.7);

        EXPECT_NEAR(value("mix"), 0.7f, 0.005f);
        EXPECT_NEAR(value("width"), c.width, 0.005f);
        EXPECT_NEAR(value("depth"), c.depth, 0.005f);
        EXPECT_EQ(sliders[1].getValue(), value("width")) << "the followers' sliders follow";
        mouse->release();
    }
}

TEST_F(CaredSlidersLinkerTest, ALinkedDragGivesEachFollowerOneGestureAndEndsThemWhenTheKeysGo)
{
    kp::CaredSlidersLinker linker;
    linker.setModifierKeys(linkKeys);
    link(linker);

    drag(sliders[0], 0.5, 0.6);
    dragOn(sliders[0], 0.65);
    // Two drag steps, yet one begin for each parameter.
    EXPECT_EQ(log.take(), "began width, began depth, began mix");

    dragOn(sliders[0], 0.7, {});
    const auto followerWidth = value("width");
    dragOn(sliders[0], 0.9, {});
    mouse->release();

    EXPECT_EQ(log.take(), "ended width, ended depth, ended mix, undo");
    EXPECT_NEAR(value("mix"), 0.9f, 0.005f) << "the moved slider goes on alone";
    EXPECT_EQ(value("width"), followerWidth);
    // One snapshot is the "Default state" made by the core's constructor, the other comes from
    // this drag.
    EXPECT_EQ(numSnapshots(), 2) << "the moved carer's undo point holds every linked value";
}

TEST_F(CaredSlidersLinkerTest, OtherKeysOrNoKeysDoNotLink)
{
    kp::CaredSlidersLinker linker;
    linker.setModifierKeys(linkKeys);
    link(linker);

    for (const auto keys :
         {juce::ModifierKeys(), juce::ModifierKeys(juce::ModifierKeys::altModifier),
          linkKeys.withFlags(juce::ModifierKeys::shiftModifier)})
    {
        drag(sliders[0], sliders[0].getValue(), 0.3, keys);
        mouse->release();
    }

    EXPECT_EQ(value("width"), 0.8f);
    EXPECT_EQ(value("depth"), 0.2f);
}

TEST_F(CaredSlidersLinkerTest, TheLinkParameterLinksWithoutKeys)
{
    kp::CaredSlidersLinker linker(*core, kp::ParameterAddress("link"));
    link(linker);
    // Switched on only after the sliders are linked, so the linker has to notice the change. No
    // mode is set, and mix and width end at the dragged value itself.
    core->setParameterBoolValue(kp::ParameterAddress("link"), true, false, nullptr);

    drag(sliders[2], 0.2, 0.4, {});
    mouse->release();

    EXPECT_NEAR(value("mix"), 0.4f, 0.005f);
    EXPECT_NEAR(value("width"), 0.4f, 0.005f);
}

TEST_F(CaredSlidersLinkerTest, MovingAnotherLinkedSliderLetsGoOfTheFirstMove)
{
    kp::CaredSlidersLinker linker;
    linker.setMode(kp::CaredSlidersLinker::sameOffset);
    linker.setModifierKeys(linkKeys);
    link(linker);

    // A move without a drag (typed or set by code) stays open until something ends it.
    juce::ModifierKeys::currentModifiers = linkKeys;
    sliders[0].setValue(0.6, juce::sendNotificationSync);
    EXPECT_NEAR(value("width"), 0.9f, 0.005f);
    EXPECT_EQ(log.take(), "began width, began depth");

    // The typed move added 0.1, leaving width at 0.9 and depth at 0.3. This drag subtracts 0.4,
    // which takes mix from 0.6 to 0.2 and stops depth at 0 instead of -0.1.
    drag(sliders[1], 0.9, 0.5);

    EXPECT_NEAR(value("width"), 0.5f, 0.005f) << "the dragged slider is not pulled back";
    EXPECT_NEAR(sliders[1].getValue(), 0.5, 0.005);
    EXPECT_NEAR(value("mix"), 0.2f, 0.005f) << "the others follow the new move";
    EXPECT_NEAR(value("depth"), 0.0f, 0.005f);
    mouse->release();
    // Together with the begins taken above, width and depth each begin twice and end twice, and
    // mix once, so no gesture stays open.
    EXPECT_EQ(log.take(), "began width, ended width, ended depth, began mix, began depth, "
                          "ended mix, ended depth, ended width, undo")
        << "the first move's gestures end before the new move's begin";
}
} // namespace
