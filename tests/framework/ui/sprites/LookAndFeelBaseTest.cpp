/*
 * Checks when a box's decoded frames are released after a look-and-feel using it is destroyed, and
 * that hit tests follow the mask. The knob's last argument decides the release: -1 leaves the
 * frames alone, 0 drops them at once and 1 hands the job to a timer of the box. That timer needs
 * the message loop the fixture provides.
 */
#include "framework/ui/sprites/KnobLaF.h"
#include "framework/ui/sprites/SwitchLaF.h"

#include "SpriteArchiveFixture.h"
#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
class LookAndFeelBaseTest : public ::testing::Test
{
protected:
    LookAndFeelBaseTest()
    {
        archive.addPicture("0@1x.png", 2, 2)
            .addPicture("1@1x.png", 2, 2)
            .addPicture("up@1x.png", 2, 2);
        box = std::make_unique<kp::box::Box>(archive.write());
    }

    /** Decodes the frames, and waits for the preload that the first access wakes to end, so
        that it decodes nothing after a release. */
    void decodeFrames()
    {
        box->getFrame(0);
        box->getFrame(1);
        ASSERT_TRUE(loop.runUntil([this] { return !box->isPreloading(); }));
    }

    // Declared first, so the loop exists before the box and outlives it and its timer.
    zeltest::ScopedMessageLoop loop;
    zeltest::SpriteArchiveFixture archive;
    std::unique_ptr<kp::box::Box> box;
};

TEST_F(LookAndFeelBaseTest, AKnobWithoutDelayReleasesTheBoxsFramesAsItGoes)
{
    // The knob is gone before any frame is decoded; the preload it asked for remains and is woken
    // by decodeFrames.
    std::make_unique<kp::box::KnobLaF>(*box, kp::box::Box::preloadOnFirstFrameAccess, -1).reset();
    decodeFrames();
    EXPECT_TRUE(box->isFrameDecoded(0));

    {
        const kp::box::SwitchLaF switchLaF(*box, 2, -1); // holds "up"
        // The switch is still alive while this knob goes, so its picture has a second holder and
        // the frames have none.
        std::make_unique<kp::box::KnobLaF>(*box, kp::box::Box::preloadOnFirstFrameAccess, 0)
            .reset();
        EXPECT_FALSE(box->isFrameDecoded(0));
        EXPECT_FALSE(box->isFrameDecoded(1));
        EXPECT_TRUE(box->getImage("up").image.getReferenceCount() > 1);
    }
}

TEST_F(LookAndFeelBaseTest, ADelayReleasesTheFramesLater)
{
    decodeFrames();
    std::make_unique<kp::box::KnobLaF>(*box, kp::box::Box::preloadOnFirstFrameAccess, 1).reset();

    // Right after the knob's end nothing is released yet. The timer fires only while the loop
    // runs, and has stopped once the frames are gone.
    EXPECT_TRUE(box->isFrameDecoded(0));
    EXPECT_TRUE(box->getReleaseTimer().isTimerRunning());
    EXPECT_TRUE(loop.runUntil([&] { return !box->isFrameDecoded(0); }));
    EXPECT_FALSE(box->getReleaseTimer().isTimerRunning());
}

TEST_F(LookAndFeelBaseTest, HitTestFollowsTheMask)
{
    zeltest::SpriteArchiveFixture masked;
    juce::Image mask(juce::Image::ARGB, 2, 1, true);
    // Only the left pixel becomes opaque; the right one stays transparent, so x = 0 hits and x = 1
    // does not.
    mask.setPixelAt(0, 0, juce::Colours::white);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(mask, png);
    masked.add("_hit_test@1x.png", png.getMemoryBlock());
    kp::box::Box maskedBox(masked.write());
    const kp::box::KnobLaF lookAndFeel(maskedBox, kp::box::Box::preloadAtOnce, -1);
    juce::Slider slider;

    EXPECT_TRUE(const_cast<kp::box::KnobLaF&>(lookAndFeel).hitTest(slider, 0, 0));
    EXPECT_FALSE(const_cast<kp::box::KnobLaF&>(lookAndFeel).hitTest(slider, 1, 0));
}
} // namespace
