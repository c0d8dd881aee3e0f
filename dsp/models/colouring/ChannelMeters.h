#pragma once

#include "dsp/models/common/PublishedMeter.h"

/** The level meters of a colouring model, one per channel (0 and 1), each published for
    getMeter.

    Threads: as PublishedMeter's: the settings and the blocks belong to the audio thread (or to
    prepare and reset while no audio runs); requestDecay and channelDb may be called from any
    thread.
*/
class ChannelMeters
{
public:
    /** Clears both meters and publishes their readings. */
    void reset() noexcept;

    void setSampleRate(float rate) noexcept;

    /** A "Meter mode" value: PPM from 0.5 up, VU below. */
    void setMode(float meterMode) noexcept;

    void setCalibrationDb(float dB) noexcept;
    void setFullScaleDb(float dB) noexcept;

    /** Follows one block with channel c's meter and publishes its reading. */
    void take(int c, const float* block) noexcept;

    /** One block of silence for the meters of the first numChannels channels. */
    void idle(int numChannels) noexcept;

    /** Carries out the decay requested of each meter (at the start of a block). */
    void applyRequestedDecay() noexcept;

    /** Asks both meters to fall as after that many milliseconds of silence. Any thread. */
    void requestDecay(int milliseconds) noexcept;

    /** getMeter for index 0 or 1 (PublishedMeter::channelDb). Any thread. */
    float channelDb(int numChannels, int index, float offsetDb, float floorDb) const noexcept;

private:
    PublishedMeter meters[2];
};
