/*
 * Stores frames with their offsets, draws one by index and caches the area they cover together.
 * Replacing a frame through setFrame drops that cache.
 */
#include "framework/ui/sprites/SpriteFrames.h"

namespace kp
{
SpriteFrames::SpriteFrames(int numFrames)
{
    frames.resize(juce::jmax(0, numFrames));
}

void SpriteFrames::setFrame(int index, const SpriteFrame& frame)
{
    if (!juce::isPositiveAndBelow(index, frames.size()))
        return;

    frames.set(index, frame);
    cachedBounds = {};
}

juce::Rectangle<int> SpriteFrames::getBounds()
{
    // An empty area doubles as the "not computed" mark, so a list without usable images is scanned
    // again on each call.
    if (cachedBounds.getWidth() > 0 && cachedBounds.getHeight() > 0)
        return cachedBounds;

    juce::Rectangle<int> result;

    for (const auto& frame : frames)
    {
        const auto& image = frame.image;

        if (image.image.isNull() || image.getWidth() <= 0 || image.getHeight() <= 0)
            continue;

        // Frames of 10 x 10 at (0, 0) and (5, -3) give (0, -3) with size 15 x 13.
        result = result.getUnion(image.getBounds() + frame.offset);
    }

    cachedBounds = result;
    return cachedBounds;
}

void SpriteFrames::drawFrame(juce::Graphics& g, int index, bool enabled) const
{
    if (!juce::isPositiveAndBelow(index, frames.size()))
        return;

    const auto& frame = frames.getReference(index);
    juce::Graphics::ScopedSaveState state(g);
    g.setOpacity(enabled ? 1.0f : disabledAlpha);
    frame.image.drawAt(g, frame.offset.x, frame.offset.y);
}
} // namespace kp
