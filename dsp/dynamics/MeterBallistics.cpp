#include "dsp/dynamics/MeterBallistics.h"

#include "dsp/dynamics/Ballistics.h"

#include <algorithm>
#include <cmath>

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

// Rising samples of two meters' last blocks above which processTwoBlocks() runs them in lanes:
// measured on the echo, the branches win below about two rising samples per meter.
constexpr int risingSamplesForLanes = 4;
} // namespace

/** One envelope's per-sample follower, in locals, so that the loop-carried envelope stays in
    a register: the level data could otherwise alias the meter's members. */
struct MeterBallistics::EnvelopeFollower
{
    explicit EnvelopeFollower(const MeterBallistics& meter) noexcept
        : scale((meter.mode == vuMode ? meter.vuGain : meter.ppmGain) * meter.inputGain),
          hold(1.0f - meter.releaseCoef), attack(meter.attackCoef), top(meter.ceiling),
          envelope(meter.envelope)
    {
    }

    /** One sample of level (its magnitude). */
    void follow(float level) noexcept
    {
        const float target = scale * level;

        if (envelope < target)
        {
            ++rises;
            envelope += (target - envelope) * attack;
            if (envelope > top)
                envelope = top;
        }
        else
        {
            envelope *= hold;
        }
    }

    void storeTo(MeterBallistics& meter) const noexcept
    {
        meter.envelope = envelope;
        meter.risingSamples = rises;
    }

    const float scale, hold, attack, top;
    float envelope;
    int rises = 0;
};

void MeterBallistics::init() noexcept
{
    sampleRate = defaultSampleRate;
    smoother.sampleRate = defaultSampleRate / blockSize;
    vuGain = vuGainAtZeroDb;
    ppmGain = defaultPpmGain;
    ceiling = defaultCeiling;
    inputGain = 1.0f;
    risingSamples = 0;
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
    // A rising sample costs the branch of processBlock() a likely misprediction; where they
    // are rare, the branches are cheaper than the selects' longer chain.
    if (first.risingSamples + second.risingSamples <= risingSamplesForLanes)
    {
        // Interleaved, so that the two release chains overlap.
        EnvelopeFollower a(first), b(second);

        for (int i = 0; i < blockSize; ++i)
        {
            a.follow(std::abs(firstData[i]));
            b.follow(std::abs(secondData[i]));
        }

        a.storeTo(first);
        b.storeTo(second);
        first.smooth();
        second.smooth();
        return;
    }

    // Lane 0 follows the first meter and lane 1 the second; lanes 2 and 3 are thrown away.
    const auto pairOf = [&](auto value)
    { return _mm_setr_ps(value(first), value(second), 0.0f, 0.0f); };
    const auto scale = pairOf([](const MeterBallistics& m)
                              { return (m.mode == vuMode ? m.vuGain : m.ppmGain) * m.inputGain; });
    const auto hold = pairOf([](const MeterBallistics& m) { return 1.0f - m.releaseCoef; });
    const auto attack = pairOf([](const MeterBallistics& m) { return m.attackCoef; });
    const auto top = pairOf([](const MeterBallistics& m) { return m.ceiling; });
    const auto magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    auto e = pairOf([](const MeterBallistics& m) { return m.envelope; });
    auto rising01 = _mm_setzero_si128();

    const auto follow = [&](__m128 x)
    {
        const auto target = _mm_mul_ps(scale, _mm_and_ps(x, magnitude));
        const auto rising = _mm_min_ps(_mm_add_ps(e, _mm_mul_ps(_mm_sub_ps(target, e), attack)), top);
        const auto falling = _mm_mul_ps(e, hold);
        const auto rises = _mm_cmplt_ps(e, target);
        e = _mm_or_ps(_mm_and_ps(rises, rising), _mm_andnot_ps(rises, falling));
        rising01 = _mm_sub_epi32(rising01, _mm_castps_si128(rises)); // +1 where it rose
    };

    for (int i = 0; i < blockSize; i += 4)
    {
        // Samples i and i + 1 of both meters, then i + 2 and i + 3.
        const auto a = _mm_loadu_ps(firstData + i), b = _mm_loadu_ps(secondData + i);
        const auto early = _mm_unpacklo_ps(a, b), late = _mm_unpackhi_ps(a, b);
        follow(early);
        follow(_mm_movehl_ps(early, early));
        follow(late);
        follow(_mm_movehl_ps(late, late));
    }

    alignas(16) float envelopes[4];
    _mm_store_ps(envelopes, e);
    first.envelope = envelopes[0];
    second.envelope = envelopes[1];
    alignas(16) int rises[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(rises), rising01);
    first.risingSamples = rises[0];
    second.risingSamples = rises[1];
    first.smooth();
    second.smooth();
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
