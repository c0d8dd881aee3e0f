#include "dsp/modulation/Lfo.h"

#include "dsp/modulation/RandomGenerator.h"

#include <algorithm>
#include <cmath>

namespace
{
// One period of the phase: 65535 x 65536, not 2^32.
constexpr double phasePerPeriod = 4294901760.0;
constexpr double breakpointScale = 2147450880.0;
constexpr float phaseToUnit = 1.0f / 2147483648.0f; // 2^-31
constexpr float phaseToRadians = 1.46287493e-9f;
constexpr float minimumSideWidth = 1.0e-3f; // of the asymmetric triangle, in units of 2^31

// Wraps a phase step to 32 bits, as the phase accumulator itself does.
int wrapToInt32(double value) noexcept
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)));
}

int addWrapping(int a, int b) noexcept
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

float triangleAt(float p) noexcept
{
    return 2.0f * (std::abs(p) - 0.5f);
}
} // namespace

void Lfo::setShape(int newShape, float newFrequency, float newSymmetry) noexcept
{
    shape = newShape;
    symmetry = newSymmetry;
    setFrequency(newFrequency);

    // A symmetry of 0 or 1 leaves one side of the asymmetric triangle no width; its slope is
    // kept finite (and the value inside -1..1 by tick) instead of dividing by zero.
    const auto b = 2.0f * symmetry - 1.0f;
    const auto rise = std::max(b + 1.0f, minimumSideWidth);
    const auto fall = std::max(1.0f - b, minimumSideWidth);
    breakpoint = static_cast<int>(breakpointScale * b);
    slope1 = 2.0f / rise;
    offset1 = slope1 - 1.0f;
    slope2 = -2.0f / fall;
    offset2 = 2.0f * b / fall + 1.0f;
}

void Lfo::setFrequency(float newFrequency) noexcept
{
    frequency = newFrequency;
    increment = wrapToInt32(tickPeriod * phasePerPeriod * frequency);
}

float Lfo::tick() noexcept
{
    const auto p = static_cast<float>(phase) * phaseToUnit;
    const auto next = addWrapping(phase, increment);
    float value = 0.0f;

    switch (shape)
    {
        case triangle:
            value = triangleAt(p);
            break;
        case square:
            value = phase >= 0 ? 1.0f : -1.0f;
            break;
        case saw:
            value = p;
            break;
        case sine:
            value = std::sin(static_cast<float>(phase) * phaseToRadians);
            break;
        case sampleAndHold:
            if ((phase < 0) != (next < 0))
                heldValue = RandomGenerator::shared().nextSample();

            value = heldValue;
            break;
        case asymmetricTriangle:
            value = std::clamp(phase < breakpoint ? p * slope1 + offset1 : p * slope2 + offset2,
                               -1.0f, 1.0f);
            break;
        case triangleCosineBlend:
            value = (1.0f - symmetry) * triangleAt(p) -
                    symmetry * std::cos(static_cast<float>(phase) * phaseToRadians);
            break;
        default:
            break;
    }

    phase = next;
    return value;
}
