#pragma once

#include "Picture.h"

namespace artwork
{
constexpr int switchSize = 33;

/** A chrome bat-lever toggle: "up" and "down" with their "_over", "_pressed" and "_disabled"
    pictures. */
ArchiveContent makeToggleSwitch();

/** A jewel lamp: frame 0 unlit, frame 1 lit with a soft glow. */
ArchiveContent makeLamp();
} // namespace artwork
