#include "dsp/dynamics/MeterBallistics.h"

#include "dsp/dynamics/Ballistics.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr float defaultSampleRate = 44100.0f;
constexpr float vuAttackSeconds = 0.023f;
constexpr float ppmAttackSeconds = 0.0014f;
constexpr float releaseSeconds = 0.67f;
// 2 pi / (2.5 x attack time), rad/s
constexpr double vuSmoothingW = 109.272789;
constexpr double ppmSmoothingW = 1795.19592;
constexpr float twoPi = 6.2831855f;
constexpr float vuGainAtZeroDb = 4.05f;
constexpr float calibrationOffsetDb = -14.0f;
constexpr float defaultPpmGain = 5.2f;
constexpr float defaultCeiling = 2.0f;
constexpr float envelopeFloor = 1.0e-6f;
} // namespace

void MeterBallistics::init() noexcept
{
    sampleRate = defaultSampleRate;
    smoother.sampleRate = defaultSampleRate / blockSize;
    vuGain = vuGainAtZeroDb;
    ppmGain = defaultPpmGain;
    ceiling = defaultCeiling;
    inputGain = 1.0f;
    setMode(vuMode);
    reset();
}

void MeterBallistics::updateCoefficients(double smoothingW) noexcept
{
    attackCoef = ballisticsCoefficient(1.0f, attackTime * sampleRate);
    releaseCoef = ballisticsCoefficient(1.0f, sampleRate * releaseTime);
    setBilinearLowpass(smoother, smoothingW);
}

void MeterBallistics::setMode(int newMode) noexcept
{
    mode = newMode == vuMode ? vuMode : ppmMode;
    attackTime = mode == vuMode ? vuAttackSeconds : ppmAttackSeconds;
    releaseTime = releaseSeconds;
    updateCoefficients(mode == vuMode ? vuSmoothingW : ppmSmoothingW);
}

void MeterBallistics::setSampleRate(float rate) noexcept
{
    if (!(std::abs(rate - sampleRate) > 1.0f))
        return;

    sampleRate = rate;
    smoother.sampleRate = rate / blockSize;
    updateCoefficients(twoPi / (attackTime * 2.5f));
}

void MeterBallistics::reset() noexcept
{
    envelope = 0.0f;
    smoother.x1 = smoother.y1 = 0.0f;
    reading = envelopeFloor;
}

void MeterBallistics::setCalibrationDb(float dB) noexcept
{
    if (!std::isfinite(dB))
        return;

    vuGain = std::pow(10.0f, (calibrationOffsetDb - dB) / 20.0f) * vuGainAtZeroDb;
}

void MeterBallistics::setFullScaleDb(float dB) noexcept
{
    if (!std::isfinite(dB))
        return;

    ceiling = std::pow(10.0f, dB / 20.0f);
}

float MeterBallistics::smooth() noexcept
{
    // Written so that NaN is floored as well.
    if (!(envelope >= envelopeFloor))
        envelope = envelopeFloor;

    const float y = smoother.b0 * envelope + smoother.b1 * smoother.x1 + smoother.a1 * smoother.y1;
    smoother.x1 = envelope;
    smoother.y1 = y;
    reading = y;
    return y;
}

template <typename Level> float MeterBallistics::follow(Level&& level) noexcept
{
    const float scale = (mode == vuMode ? vuGain : ppmGain) * inputGain;
    const float hold = 1.0f - releaseCoef;

    // In locals, so that the loop-carried envelope stays in a register: the level data could
    // otherwise alias the members.
    const float attack = attackCoef, top = ceiling;
    float e = envelope;

    for (int i = 0; i < blockSize; ++i)
    {
        const float target = scale * level(i);

        if (e < target)
        {
            e += (target - e) * attack;
            if (e > top)
                e = top;
        }
        else
        {
            e *= hold;
        }
    }

    envelope = e;
    return smooth();
}

float MeterBallistics::processBlock(const float* data) noexcept
{
    return follow([data](int i) { return std::abs(data[i]); });
}

float MeterBallistics::processStereoBlock(const SampleBlock* pair) noexcept
{
    const float* left = pair[0].data;
    const float* right = pair[1].data;
    return follow([left, right](int i) { return 0.5f * (std::abs(left[i]) + std::abs(right[i])); });
}

float MeterBallistics::idleBlock() noexcept
{
    envelope *= std::pow(1.0f - releaseCoef, (float)blockSize);
    return smooth();
}

void MeterBallistics::decayForSilence(int milliseconds) noexcept
{
    const auto fallen = (float)(envelope * std::exp(-0.001 * milliseconds / releaseTime));
    const float value = std::max(envelopeFloor, fallen);
    envelope = smoother.x1 = smoother.y1 = reading = value;
}
