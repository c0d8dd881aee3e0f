/*
 * Turns audio blocks into VU readings that another thread can query in dB. The audio thread feeds
 * each meter through take or idle, and both end in publish, which copies the ballistics' reading
 * into an atomic; levelDb and the functions built on it read only those atomics. A decay request
 * travels the other way, through pendingDecayMs, and takes effect when applyDecayRequest runs.
 */
#include "dsp/models/compressors/LevelMeterSet.h"

#include <algorithm>
#include <cmath>

LevelMeterSet::LevelMeterSet() noexcept
{
    for (int m = 0; m < numMeters; ++m)
    {
        meters[m].setMode(MeterBallistics::vuMode);
        publish(m);
    }
}

void LevelMeterSet::setSampleRate(float rate) noexcept
{
    for (auto& meter : meters)
        meter.setSampleRate(rate);
}

void LevelMeterSet::setCalibrationDb(float dB) noexcept
{
    for (auto& meter : meters)
        meter.setCalibrationDb(dB);
}

void LevelMeterSet::setFullScaleDb(float dB) noexcept
{
    for (auto& meter : meters)
        meter.setFullScaleDb(dB);
}

void LevelMeterSet::setFullScaleDb(int meter, float dB) noexcept
{
    meters[meter].setFullScaleDb(dB);
}

void LevelMeterSet::setInputGain(int meter, float gain) noexcept
{
    meters[meter].inputGain = gain;
}

void LevelMeterSet::take(int meter, const SampleBlock& block) noexcept
{
    if (!running)
        return;
    meters[meter].processBlock(block.data);
    publish(meter);
}

void LevelMeterSet::idle(int meter) noexcept
{
    if (!running)
        return;
    meters[meter].idleBlock();
    publish(meter);
}

void LevelMeterSet::requestDecayForSilence(int milliseconds) noexcept
{
    pendingDecayMs.store(std::max(0, milliseconds), std::memory_order_relaxed);
}

void LevelMeterSet::applyDecayRequest() noexcept
{
    // The exchange claims the request and leaves -1, meaning none, so that one request is carried
    // out once; of several made before a block, the last wins.
    const int milliseconds = pendingDecayMs.exchange(-1, std::memory_order_relaxed);
    if (milliseconds < 0)
        return;

    for (int m = 0; m < numMeters; ++m)
    {
        meters[m].decayForSilence(milliseconds);
        publish(m);
    }
}

void LevelMeterSet::publish(int meter) noexcept
{
    readings[meter].store(meters[meter].reading, std::memory_order_relaxed);
}

float LevelMeterSet::levelDb(int meter) const noexcept
{
    const float reading = readings[meter].load(std::memory_order_relaxed);
    // 1e-4 is -80 dB: a reading of 0.1 gives -20, while 0 skips the logarithm and gives silentDb.
    return reading < 1.0e-4f ? silentDb : 20.0f * std::log10(reading);
}

float LevelMeterSet::pairDb(int first, bool twoChannels) const noexcept
{
    if (twoChannels)
        return std::max(levelDb(first), levelDb(first + 1));

    return std::max(levelDb(first), monoFloorDb);
}

float LevelMeterSet::sectionDb(int first, bool side, bool midSide, bool twoChannels) const noexcept
{
    if (midSide)
        return levelDb(first + (side ? 1 : 0));

    return side ? 0.0f : pairDb(first, twoChannels);
}
