/*
 * Scales the distance above -32 dB by 8 and clamps it, so -10 dB gives frame 22 * 8 = 176.
 */
#include "product/editor/panel/MeterFrame.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace
{
constexpr double floorDb = -32.0;
constexpr double framesPerDb = 8.0;
constexpr double topFrame = 256.0;
} // namespace

int getMeterFrame(float levelDb) noexcept
{
    // NaN would pass through the clamp, and converting it to int is undefined.
    if (std::isnan(levelDb))
        return 0;

    const auto position = std::clamp(((double)levelDb - floorDb) * framesPerDb, 0.0, topFrame);
    return (int)std::nearbyint(position); // the default rounding mode goes half to even
}
