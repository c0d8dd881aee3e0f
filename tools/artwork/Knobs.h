#pragma once

#include "Picture.h"

namespace artwork
{
constexpr int knobSize = 70;
constexpr float knobStartAngle = -2.356194f; // -135 degrees from straight up
constexpr float knobEndAngle = 2.356194f;
constexpr float selectorSpread = 0.75f; // stepped selectors turn this far either side of up

enum class KnobStyle
{
    skirted,    // black cap over a chrome skirt with a cream index
    skirtedRed, // the same with a red cap (the master output)
    pointer     // a bakelite pointer knob for stepped selectors
};

/** numFrames frames of the knob turning over angles (radians, 0 = up) evenly from first
    to last. */
ArchiveContent makeKnob(KnobStyle style, int numFrames, float firstAngle, float lastAngle);
} // namespace artwork
