/*
 * Hands each setting and decay request to both channel meters, and runs the block-wise work per
 * channel. take and idle first advance a meter's ballistics by one block and then publish, so the
 * reading passed on belongs to the block just processed.
 */
#include "dsp/models/colouring/ChannelMeters.h"

void ChannelMeters::reset() noexcept
{
    for (auto& meter : meters)
    {
        meter.ballistics.reset();
        // Without this, the reading from before the reset would stay published until the next
        // block.
        meter.publish();
    }
}

void ChannelMeters::setSampleRate(float rate) noexcept
{
    for (auto& meter : meters)
        meter.ballistics.setSampleRate(rate);
}

void ChannelMeters::setMode(float meterMode) noexcept
{
    // A NaN fails the comparison and selects VU.
    for (auto& meter : meters)
        meter.ballistics.setMode(meterMode >= 0.5f ? MeterBallistics::ppmMode
                                                   : MeterBallistics::vuMode);
}

void ChannelMeters::setCalibrationDb(float dB) noexcept
{
    for (auto& meter : meters)
        meter.ballistics.setCalibrationDb(dB);
}

void ChannelMeters::setFullScaleDb(float dB) noexcept
{
    for (auto& meter : meters)
        meter.ballistics.setFullScaleDb(dB);
}

void ChannelMeters::take(int c, const float* block) noexcept
{
    // c is used as an index unchecked, so it must be 0 or 1.
    meters[c].ballistics.processBlock(block);
    meters[c].publish();
}

void ChannelMeters::idle(int numChannels) noexcept
{
    for (int c = 0; c < numChannels; ++c)
    {
        meters[c].ballistics.idleBlock();
        meters[c].publish();
    }
}

void ChannelMeters::applyRequestedDecay() noexcept
{
    for (auto& meter : meters)
        meter.applyRequestedDecay();
}

void ChannelMeters::requestDecay(int milliseconds) noexcept
{
    for (auto& meter : meters)
        meter.requestDecay(milliseconds);
}

float ChannelMeters::channelDb(int numChannels, int index, float offsetDb,
                               float floorDb) const noexcept
{
    return PublishedMeter::channelDb(meters, numChannels, index, offsetDb, floorDb);
}
