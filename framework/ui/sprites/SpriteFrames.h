#pragma once

#include "framework/ui/sprites/SpriteImage.h"

namespace kp
{
/** One frame of a sprite: a picture and where its top-left lands in the owning component. */
struct SpriteFrame
{
    SpriteImage image;
    juce::Point<int> offset;
};

/** The frame list a sprite component draws from; index = frame number.
    A value type: copies share the pixel data. Message thread.
*/
class SpriteFrames
{
public:
    /** numFrames frames with null images and offset (0, 0). */
    explicit SpriteFrames(int numFrames);

    /** Replaces frame index; an index outside 0..size-1 is ignored. */
    void setFrame(int index, const SpriteFrame& frame);

    /** The union of the areas of the frames that have an image of positive size. */
    juce::Rectangle<int> getBounds();

    /** Draws frame index at its offset, at disabledAlpha opacity when not enabled; nothing
        for an index outside 0..size-1.
    */
    void drawFrame(juce::Graphics& g, int index, bool enabled) const;

    int size() const noexcept { return frames.size(); }

    juce::Array<SpriteFrame> frames;
    juce::Rectangle<int> cachedBounds;
    float disabledAlpha = 0.5f;
};
} // namespace kp
