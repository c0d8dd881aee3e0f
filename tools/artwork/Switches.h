#pragma once

#include "Picture.h"

namespace artwork
{
constexpr int switchSize = 33;

/** A chrome bat-lever toggle: "up" and "down" with their "_over", "_pressed" and "_disabled"
    pictures. The tip is chrome, or a bakelite ball of tipColour when that is not transparent. */
ArchiveContent makeToggleSwitch(juce::Colour tipColour = juce::Colours::transparentBlack);

/** A jewel lamp: frame 0 unlit, frame 1 lit with a soft glow. */
ArchiveContent makeLamp();
} // namespace artwork
