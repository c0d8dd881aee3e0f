#pragma once

#include "Picture.h"

namespace artwork
{
constexpr int meterSize = 70;
constexpr int meterFrames = 257; // -32 dB to 0 dB in steps of 1/8 dB
constexpr float meterFloorDb = -32.0f;

/** A needle meter: frame f shows meterFloorDb + f / 8 dB. */
ArchiveContent makeNeedleMeter();
} // namespace artwork
