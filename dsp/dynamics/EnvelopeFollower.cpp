/*
 * Tracks the level of one or two channels with a one-pole follower that rises at the attack rate
 * and falls at the release rate. Setters store a time in seconds and refresh the coefficients
 * derived from it, and prepare refreshes them all when the sample rate changes. The envelope
 * carries over from block to block until reset. processTwoBlocks advances two followers side by
 * side with the same arithmetic as processBlock.
 */
#include "dsp/dynamics/EnvelopeFollower.h"

#include "dsp/dynamics/Ballistics.h"

#include <cmath>

#include <emmintrin.h>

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
    // Zero is accepted and means an immediate response. NaN fails the comparison, so the setters
    // keep their previous value for it, as they do for negative or infinite times.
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
    // The times must be set first, because prepare derives the coefficients from them.
    prepare(1, defaultSampleRate);
    reset();
}

void EnvelopeFollower::prepare(int numChannels, float rate) noexcept
{
    channels = numChannels;
    // The rates must be stored before the updates below, which read them. blockLowpass gets the
    // rate of a filter that is stepped once per block. The running envelope is left alone.
    sampleRate = smoothLowpass.sampleRate = rate;
    blockLowpass.sampleRate = rate / blockSize;
    updateAttack();
    updateRelease();
    updateHold();
}

void EnvelopeFollower::updateAttack() noexcept
{
    // A zero time would make w infinite below and turn the low-pass coefficients into NaN, so
    // instant attack is set directly.
    if (attackTime == 0.0f)
    {
        attackCoef = attackCoefBlock = 1.0f;
        passThrough(smoothLowpass);
        passThrough(blockLowpass);
        return;
    }

    const float timeSamples = attackTime * sampleRate;
    attackCoef = ballisticsCoefficient(1.0f, timeSamples);
    // One step with this coefficient covers the same distance towards a constant target as
    // blockSize steps with attackCoef.
    attackCoefBlock = ballisticsCoefficient((float)blockSize, timeSamples);
    // The default attack of 1 ms gives about 2513 rad/s, or 400 Hz. Both filters share this cutoff
    // and differ in their sample rates.
    const double w = twoPi / (2.5f * attackTime);
    setBilinearLowpass(smoothLowpass, w);
    setBilinearLowpass(blockLowpass, w);
}

void EnvelopeFollower::updateRelease() noexcept
{
    // A release of zero needs no branch: the exponent becomes minus infinity, the power 0 and the
    // coefficient 1.
    const float timeSamples = releaseTime * sampleRate;
    releaseCoef = ballisticsCoefficient(1.0f, timeSamples);
    releaseCoefBlock = ballisticsCoefficient((float)blockSize, timeSamples);
}

void EnvelopeFollower::updateHold() noexcept
{
    // Rounds down to whole samples: 0.0105 s at 44100 Hz is 463.05 and becomes 463.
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
    // Clears the signal history; times, rates and coefficients stay, so no new prepare is needed.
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
        // Moves a fraction of the way to x, so a coefficient of 1 lands on it at once. Equal
        // values take the release branch, where the step is zero anyway.
        envelope += (x - envelope) * (x > envelope ? attackCoef : releaseCoef);
        envelopeOut.data[i] = envelope;
    }

    // Done once per block, after the outputs are written: a NaN can fill the rest of this block
    // but does not reach the next one.
    flushEnvelope();
}

void EnvelopeFollower::processTwoBlocks(EnvelopeFollower& first, SampleBlock& firstOut,
                                        const SampleBlock* firstInputs, EnvelopeFollower& second,
                                        SampleBlock& secondOut,
                                        const SampleBlock* secondInputs) noexcept
{
    // The levels are rectified first, then the envelopes run in lanes 0 and 1 with the attack
    // or release picked by mask; they are written as pairs and parted at the end.
    SampleBlock firstLevels, secondLevels;
    // Both inputs are read in full into local blocks before any output is written. Each follower
    // applies its own channel count here, so a mono and a stereo one can be paired.
    first.rectify(firstLevels, firstInputs);
    second.rectify(secondLevels, secondInputs);

    const __m128 attack = _mm_setr_ps(first.attackCoef, second.attackCoef, 0.0f, 0.0f);
    const __m128 release = _mm_setr_ps(first.releaseCoef, second.releaseCoef, 0.0f, 0.0f);
    __m128 envelopes = _mm_setr_ps(first.envelope, second.envelope, 0.0f, 0.0f);
    alignas(16) float pairs[2 * blockSize];

    for (int i = 0; i < blockSize; ++i)
    {
        const __m128 x = _mm_unpacklo_ps(_mm_load_ss(firstLevels.data + i),
                                         _mm_load_ss(secondLevels.data + i));
        // Each sample depends on the one before it, so the lanes hold different followers rather
        // than successive samples.
        const __m128 rising = _mm_cmpgt_ps(x, envelopes);
        const __m128 coef = _mm_or_ps(_mm_and_ps(rising, attack), _mm_andnot_ps(rising, release));
        envelopes = _mm_add_ps(envelopes, _mm_mul_ps(_mm_sub_ps(x, envelopes), coef));
        _mm_storel_pi(reinterpret_cast<__m64*>(pairs + 2 * i), envelopes);
    }

    for (int i = 0; i < blockSize; ++i)
    {
        firstOut.data[i] = pairs[2 * i];
        secondOut.data[i] = pairs[2 * i + 1];
    }

    // The last pair holds the final envelopes. The two followers must be distinct objects, since
    // both states were loaded before either is stored.
    first.envelope = pairs[2 * blockSize - 2];
    second.envelope = pairs[2 * blockSize - 1];
    first.flushEnvelope();
    second.flushEnvelope();
}

void EnvelopeFollower::rectify(SampleBlock& levels, const SampleBlock* inputs) const noexcept
{
    const float* left = inputs[0].data;

    if (channels == 1)
        for (int i = 0; i < blockSize; ++i)
            levels.data[i] = std::abs(left[i]);
    else
        for (int i = 0; i < blockSize; ++i)
            levels.data[i] = (std::abs(left[i]) + std::abs(inputs[1].data[i])) * 0.5f;
}

void EnvelopeFollower::flushEnvelope() noexcept
{
    // Written so that NaN is flushed as well.
    if (!(envelope >= envelopeFloor))
        envelope = 0.0f;
}
