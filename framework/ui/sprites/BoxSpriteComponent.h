#pragma once

#include "framework/ui/sprites/AbstractSpriteComponent.h"
#include "framework/ui/sprites/Box.h"

namespace kp::box
{
/** A sprite component over the numbered frames of a sprite archive. It takes its size and
    hit area from the archive's "_hit_test" picture (without one it keeps the size its owner
    gives and is hit everywhere) and holds no pictures between paints. Message thread only;
    the box outlives the component.
*/
class SpriteComponent : public AbstractSpriteComponent
{
public:
    /** Asks the box to preload its frames with mode. */
    SpriteComponent(Box& box, Box::PreloadFrames mode);

    int getNumFrames() const override { return box.getNumFrames(); }

    void paint(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;

private:
    Box& box;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SpriteComponent)
};
} // namespace kp::box
