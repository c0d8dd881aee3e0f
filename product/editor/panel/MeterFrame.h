#pragma once

/** The frame of a level meter's sprite for a level in dB: 257 frames, 1/8 dB each, frame 0 at
    -32 dB and below, frame 256 at 0 dB and above, halves to the even neighbour; a level that is
    not a number gives frame 0. */
int getMeterFrame(float levelDb) noexcept;
