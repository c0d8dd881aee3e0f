#pragma once

#include "Picture.h"

namespace artwork
{
constexpr int wheelsWidth = 634, wheelsHeight = 78;
constexpr int wheelsFrames = 30; // one loop; the last frame leads into the first

/** The tape transport seen through the lid: two reels, guide rollers, the record head and
    four playback heads, the capstan. */
ArchiveContent makeWheels();

/** The transport standing still, for the open lid behind the animation. */
void drawTransport(juce::Graphics& g, float phase);
} // namespace artwork
