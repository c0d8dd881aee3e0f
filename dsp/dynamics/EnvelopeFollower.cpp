#include "dsp/dynamics/EnvelopeFollower.h"

#include "dsp/dynamics/Ballistics.h"

#include <cmath>

namespace
{
constexpr int blockSize = SampleBlock::numSamples;
constexpr float defaultSampleRate = 44100.0f;
constexpr float defaultAttackSeconds = 0.001f;
constexpr float defaultReleaseSeconds = 0.1f;
constexpr float twoPi = 6.2831855f;
constexpr float envelopeFloor = 1.0e-8f;

bool isUsableTime(float seconds) noexcept
{
    return seconds >= 0.0f && std::isfinite(seconds);
}

void passThrough(FirstOrderSection& section) noexcept
{
    section.b0 = 1.0f;
    section.b1 = 0.0f;
    section.a1 = 0.0f;
}
} // namespace

void EnvelopeFollower::init() noexcept
{
    channels = 1;
    attackTime = defaultAttackSeconds;
    releaseTime = defaultReleaseSeconds;
    holdTime = 0.0f;
    prepare(1, defaultSampleRate);
    reset();
}

void EnvelopeFollower::prepare(int numChannels, float rate) noexcept
{
    channels = numChannels;
    sampleRate = smoothLowpass.sampleRate = rate;
    blockLowpass.sampleRate = rate / blockSize;
    updateAttack();
    updateRelease();
    updateHold();
}

void EnvelopeFollower::updateAttack() noexcept
{
    if (attackTime == 0.0f)
    {
        attackCoef = attackCoefBlock = 1.0f;
        passThrough(smoothLowpass);
        passThrough(blockLowpass);
        return;
    }

    const float timeSamples = attackTime * sampleRate;
    attackCoef = ballisticsCoefficient(1.0f, timeSamples);
    attackCoefBlock = ballisticsCoefficient((float)blockSize, timeSamples);
    const double w = twoPi / (2.5f * attackTime);
    setBilinearLowpass(smoothLowpass, w);
    setBilinearLowpass(blockLowpass, w);
}

void EnvelopeFollower::updateRelease() noexcept
{
    const float timeSamples = releaseTime * sampleRate;
    releaseCoef = ballisticsCoefficient(1.0f, timeSamples);
    releaseCoefBlock = ballisticsCoefficient((float)blockSize, timeSamples);
}

void EnvelopeFollower::updateHold() noexcept
{
    holdSamples = (int)(sampleRate * holdTime);
}

void EnvelopeFollower::setAttack(float seconds) noexcept
{
    if (!isUsableTime(seconds))
        return;

    attackTime = seconds;
    updateAttack();
}

void EnvelopeFollower::setRelease(float seconds) noexcept
{
    if (!isUsableTime(seconds))
        return;

    releaseTime = seconds;
    updateRelease();
}

void EnvelopeFollower::setHold(float seconds) noexcept
{
    if (!isUsableTime(seconds))
        return;

    holdTime = seconds;
    updateHold();
}

void EnvelopeFollower::reset() noexcept
{
    envelope = 0.0f;
    holdCounter = 0;
    smoothLowpass.x1 = smoothLowpass.y1 = 0.0f;
    blockLowpass.x1 = blockLowpass.y1 = 0.0f;
}

void EnvelopeFollower::processBlock(SampleBlock& envelopeOut, const SampleBlock* inputs) noexcept
{
    const float* left = inputs[0].data;
    const float* right = channels == 1 ? nullptr : inputs[1].data;

    for (int i = 0; i < blockSize; ++i)
    {
        const float x =
            right == nullptr ? std::abs(left[i]) : (std::abs(left[i]) + std::abs(right[i])) * 0.5f;
        envelope += (x - envelope) * (x > envelope ? attackCoef : releaseCoef);
        envelopeOut.data[i] = envelope;
    }

    // Written so that NaN is flushed as well.
    if (!(envelope >= envelopeFloor))
        envelope = 0.0f;
}
