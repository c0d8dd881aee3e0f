#include "dsp/dynamics/MeterBallistics.h"

#include "dsp/dynamics/Ballistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <emmintrin.h>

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

/** One envelope's per-sample follower, in locals, so that the loop-carried envelope stays in
    a register: the level data could otherwise alias the meter's members. */
struct MeterBallistics::EnvelopeFollower
{
    explicit EnvelopeFollower(const MeterBallistics& meter) noexcept
        : scale(meter.levelScale()), hold(1.0f - meter.releaseCoef), attack(meter.attackCoef),
          top(meter.ceiling), envelope(meter.envelope)
    {
    }

    /** One sample of level (its magnitude). */
    void follow(float level) noexcept
    {
        const float target = scale * level;

        if (envelope < target)
        {
            envelope += (target - envelope) * attack;
            if (envelope > top)
                envelope = top;
        }
        else
        {
            envelope *= hold;
        }
    }

    void storeTo(MeterBallistics& meter) const noexcept { meter.envelope = envelope; }

    const float scale, hold, attack, top;
    float envelope;
};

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
    EnvelopeFollower follower(*this);

    for (int i = 0; i < blockSize; ++i)
        follower.follow(level(i));

    follower.storeTo(*this);
    return smooth();
}

float MeterBallistics::processBlock(const float* data) noexcept
{
    return follow([data](int i) { return std::abs(data[i]); });
}

void MeterBallistics::processTwoBlocks(MeterBallistics& first, const float* firstData,
                                       MeterBallistics& second, const float* secondData) noexcept
{
    // Lane 0 follows the first meter and lane 1 the second; lanes 2 and 3 are thrown away.
    const auto pairOf = [&](auto value)
    { return _mm_setr_ps(value(first), value(second), 0.0f, 0.0f); };
    const auto hold = pairOf([](const MeterBallistics& m) { return 1.0f - m.releaseCoef; });
    const auto attack = pairOf([](const MeterBallistics& m) { return m.attackCoef; });
    const auto top = pairOf([](const MeterBallistics& m) { return m.ceiling; });
    const auto magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));

    // The targets, and the samples where either envelope may rise: elsewhere both only fall.
    alignas(16) float targets[2][blockSize];
    uint32_t mayRise = 0;

    for (int m = 0; m < 2; ++m)
    {
        const auto& meter = m == 0 ? first : second;
        const float* data = m == 0 ? firstData : secondData;
        const auto meterScale = _mm_set1_ps(meter.levelScale());
        const auto bound = _mm_set1_ps(meter.fallingBound());

        for (int i = 0; i < blockSize; i += 4)
        {
            const auto target =
                _mm_mul_ps(meterScale, _mm_and_ps(_mm_loadu_ps(data + i), magnitude));
            _mm_store_ps(targets[m] + i, target);
            mayRise |= static_cast<uint32_t>(_mm_movemask_ps(_mm_cmpgt_ps(target, bound))) << i;
        }
    }

    // The branch on mayRise depends on the input alone, so it is resolved long before the
    // envelope's chain reaches it; where an envelope may rise, the lanes select without a
    // branch, as the envelope's own rise would be mispredicted.
    auto e = pairOf([](const MeterBallistics& m) { return m.envelope; });

    for (int i = 0; i < blockSize; ++i)
    {
        if ((mayRise & (1u << i)) == 0)
        {
            e = _mm_mul_ps(e, hold);
            continue;
        }

        const auto target =
            _mm_unpacklo_ps(_mm_load_ss(targets[0] + i), _mm_load_ss(targets[1] + i));
        const auto rising =
            _mm_min_ps(_mm_add_ps(e, _mm_mul_ps(_mm_sub_ps(target, e), attack)), top);
        const auto falling = _mm_mul_ps(e, hold);
        const auto rises = _mm_cmplt_ps(e, target);
        e = _mm_or_ps(_mm_and_ps(rises, rising), _mm_andnot_ps(rises, falling));
    }

    alignas(16) float envelopes[4];
    _mm_store_ps(envelopes, e);
    first.envelope = envelopes[0];
    second.envelope = envelopes[1];
    first.smooth();
    second.smooth();
}

float MeterBallistics::levelScale() const noexcept
{
    return (mode == vuMode ? vuGain : ppmGain) * inputGain;
}

float MeterBallistics::fallingBound() const noexcept
{
    // Rounding to nearest keeps the order, so an envelope that only falls from min(envelope,
    // ceiling) bounds this one from below, which a rise (never below its start nor the
    // ceiling) cannot undercut. While the products stay normal floats, 32 of them lose less
    // than 32 x 2^-24 of the exact hold^32, which the margin covers. Out of these conditions
    // every sample may rise.
    constexpr double margin = 1.0 - 1.0 / 65536.0;
    constexpr double smallestBound = 1.0e-30;
    const float hold = 1.0f - releaseCoef;
    double holdPower = hold; // to the 32nd, by five squarings

    for (int power = 1; power < blockSize; power *= 2)
        holdPower *= holdPower;

    const double bound = std::min(envelope, ceiling) * holdPower * margin;

    if (!(bound > smallestBound && hold >= 0.0f && hold <= 1.0f && attackCoef >= 0.0f))
        return -std::numeric_limits<float>::infinity();

    return static_cast<float>(bound);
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
