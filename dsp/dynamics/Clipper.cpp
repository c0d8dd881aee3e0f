#include "dsp/dynamics/Clipper.h"

#include <cmath>

namespace
{
constexpr float halfPi = 1.5707964f;

void setQuadraticSide(float ceiling, float kneeStart, float& kneeEnd, float (&curve)[3]) noexcept
{
    kneeEnd = 2.0f * ceiling - kneeStart;
    const float a = -0.25f / (ceiling - kneeStart);
    curve[0] = a;
    curve[1] = -2.0f * kneeEnd * a;
    curve[2] = kneeStart * kneeStart * a;
}

void setSineSide(float ceiling, float kneeStart, float& kneeEnd, float (&curve)[3]) noexcept
{
    const float width = ceiling - kneeStart;
    kneeEnd = kneeStart + width * halfPi;
    curve[0] = width;
    curve[1] = kneeStart;
    curve[2] = 1.0f / width;
}

inline float quadratic(const float (&curve)[3], float x) noexcept
{
    return (curve[0] * x + curve[1]) * x + curve[2];
}
} // namespace

void Clipper::setShape(int newType, float upperCeilingIn, float lowerCeilingIn,
                       float upperKneeStartIn, float lowerKneeStartIn) noexcept
{
    type = newType;

    switch (type)
    {
        case hardClip:
            upperKneeStart = upperCeilingIn;
            lowerKneeStart = lowerCeilingIn;
            break;

        case quadraticKnee:
        case quadraticKneeGain:
            upperKneeStart = upperKneeStartIn;
            lowerKneeStart = lowerKneeStartIn;
            upperCeiling = upperCeilingIn;
            lowerCeiling = lowerCeilingIn;
            setQuadraticSide(upperCeilingIn, upperKneeStartIn, upperKneeEnd, upperCurve);
            setQuadraticSide(lowerCeilingIn, lowerKneeStartIn, lowerKneeEnd, lowerCurve);
            break;

        case sineKnee:
            upperKneeStart = upperKneeStartIn;
            lowerKneeStart = lowerKneeStartIn;
            upperCeiling = upperCeilingIn;
            lowerCeiling = lowerCeilingIn;
            setSineSide(upperCeilingIn, upperKneeStartIn, upperKneeEnd, upperCurve);
            setSineSide(lowerCeilingIn, lowerKneeStartIn, lowerKneeEnd, lowerCurve);
            break;

        case thresholdExcessKnee:
        {
            upperKneeStart = upperKneeStartIn;
            upperKneeEnd = 2.0f * upperCeilingIn - upperKneeStartIn;
            upperCeiling = upperCeilingIn;
            const float r = 1.0f / (4.0f * (upperCeilingIn - upperKneeStartIn));
            lowerCurve[0] = r;
            lowerCurve[1] = -2.0f * upperKneeStartIn * r;
            lowerCurve[2] = upperKneeStartIn * upperKneeStartIn * r;
            break;
        }

        default:
            break;
    }
}

float Clipper::hardClipped(float x) const noexcept
{
    if (x > upperKneeStart)
        return upperKneeStart;
    if (x < lowerKneeStart)
        return lowerKneeStart;
    return x;
}

float Clipper::quadraticKneed(float x) const noexcept
{
    if (x > upperKneeStart)
        return x < upperKneeEnd ? quadratic(upperCurve, x) : upperCeiling;
    if (x < lowerKneeStart)
        return x > lowerKneeEnd ? quadratic(lowerCurve, x) : lowerCeiling;
    return x;
}

float Clipper::sineKneed(float x) const noexcept
{
    if (x > upperKneeStart)
        return x < upperKneeEnd
                   ? upperCurve[1] + upperCurve[0] * std::sin((x - upperCurve[1]) * upperCurve[2])
                   : upperCeiling;
    if (x < lowerKneeStart)
        return x > lowerKneeEnd
                   ? lowerCurve[1] + lowerCurve[0] * std::sin((x - lowerCurve[1]) * lowerCurve[2])
                   : lowerCeiling;
    return x;
}

float Clipper::quadraticGain(float x) const noexcept
{
    if (x > upperKneeStart || x < lowerKneeStart)
        return quadraticKneed(x) / x;
    return 1.0f;
}

float Clipper::thresholdExcess(float x) const noexcept
{
    if (x > upperKneeEnd)
        return x - upperCeiling;
    if (x > upperKneeStart)
        return lowerCurve[0] * (x - upperKneeStart) * (x - upperKneeStart);
    return 0.0f;
}

template <bool measure, typename Curve>
float Clipper::apply(float* samples, int count, Curve&& curve) noexcept
{
    float removed = 0.0f;

    for (int i = 0; i < count; ++i)
    {
        const float shaped = curve(samples[i]);

        if constexpr (measure)
            removed += std::abs(samples[i] - shaped);

        samples[i] = shaped;
    }

    return removed;
}

template <bool measure> float Clipper::run(float* samples, int count) const noexcept
{
    switch (type)
    {
        case hardClip:
            return apply<measure>(samples, count, [this](float x) { return hardClipped(x); });
        case quadraticKnee:
            return apply<measure>(samples, count, [this](float x) { return quadraticKneed(x); });
        case sineKnee:
            return apply<measure>(samples, count, [this](float x) { return sineKneed(x); });
        case thresholdExcessKnee:
            return apply<measure>(samples, count, [this](float x) { return thresholdExcess(x); });
        case quadraticKneeGain:
            return apply<measure>(samples, count, [this](float x) { return quadraticGain(x); });
        default:
            return 0.0f;
    }
}

void Clipper::process(float* samples, int count) const noexcept
{
    run<false>(samples, count);
}

float Clipper::processMeasured(float* samples, int count) const noexcept
{
    return run<true>(samples, count);
}

void Clipper::processQuadratic(float* samples, int count) const noexcept
{
    if (type == quadraticKnee)
        apply<false>(samples, count, [this](float x) { return quadraticKneed(x) - x; });
}
