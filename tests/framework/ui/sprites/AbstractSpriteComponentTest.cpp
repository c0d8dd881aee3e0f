/*
 * Checks how a sprite of three frames answers requests for a frame and runs transitions. A cached
 * image that only counts invalidations takes the place of real painting, so repaints can be
 * counted without a window.
 */
#include "framework/ui/sprites/AbstractSpriteComponent.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

namespace
{
class CountingCache : public juce::CachedComponentImage
{
public:
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return ++repaints, true; }
    bool invalidate(const juce::Rectangle<int>&) override { return ++repaints, true; }
    void releaseResources() override {}

    int repaints = 0;
};

class ThreeFrames : public kp::AbstractSpriteComponent
{
public:
    ThreeFrames()
    {
        setCachedComponentImage(cache);
        // A hidden component does not repaint, so without this the cache would count nothing.
        setVisible(true);
    }

    int getNumFrames() const override { return 3; }

    CountingCache* cache = new CountingCache(); // owned by the component
};

TEST(AbstractSpriteComponent, ChangesAndRepaintsOnlyForAnotherFrameInside)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ThreeFrames sprite;
    sprite.cache->repaints = 0; // showing it repainted it

    // Pairs of a requested index and the frame shown afterwards. -1 and 3 lie outside 0 to 2 and
    // change nothing; only the first 2 and the final 1 do, which makes two repaints.
    const std::pair<int, int> steps[] = {{-1, 0}, {3, 0}, {0, 0}, {2, 2}, {2, 2}, {1, 1}};
    int expectedRepaints = 0, previous = 0;

    for (const auto& [index, shown] : steps)
    {
        sprite.setFrame(index);
        expectedRepaints += shown != previous ? 1 : 0;
        previous = shown;
        EXPECT_EQ(sprite.getCurrentFrame(), shown) << index;
        EXPECT_EQ(sprite.cache->repaints, expectedRepaints) << index;
    }
}

TEST(AbstractSpriteComponent, ATransitionStepsToItsLastFrame)
{
    zeltest::ScopedMessageLoop loop;
    ThreeFrames sprite;

    // With 0 the target is reached before the call returns; with 60 the message loop has to run
    // first.
    sprite.startTransition(2, 0);
    EXPECT_EQ(sprite.getCurrentFrame(), 2);

    sprite.startTransition(0, 60);
    EXPECT_TRUE(loop.runUntil([&] { return sprite.getCurrentFrame() == 0; }));
}
} // namespace
