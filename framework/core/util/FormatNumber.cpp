/*
 * Turns a float into short display text by choosing the number of decimals from its magnitude.
 * Both formatters take the same path: zero leaves first, then come the milli branch, the kilo
 * branch and the plain ranges, and the sign is put back in front of the formatted magnitude.
 */
#include "framework/core/util/FormatNumber.h"

namespace kp
{
namespace
{
juce::String withDecimals(float value, int decimals)
{
    return juce::String(value, decimals);
}

juce::String rounded(float value)
{
    return juce::String(juce::roundToInt(value));
}

juce::String signPrefix(float value)
{
    return value < 0.0f ? "-" : "";
}
} // namespace

juce::String formatNumber(float value, bool kilo, bool milli)
{
    // Zero must leave before the milli branch, which would turn it into "0.00 m".
    if (value == 0.0f)
        return "0.0";

    const auto magnitude = std::abs(value);

    if (milli && magnitude < 1.0f)
    {
        const auto thousandths = magnitude * 1000.0f;

        // 0.005 shows as "5.00 m", 0.05 as "50.0 m" and 0.5 as "500 m".
        if (magnitude < 0.01f)
            return signPrefix(value) + withDecimals(thousandths, 2) + " m";

        if (magnitude < 0.1f)
            return signPrefix(value) + withDecimals(thousandths, 1) + " m";

        return signPrefix(value) + rounded(thousandths) + " m";
    }

    if (kilo && magnitude >= 1000.0f)
    {
        const auto thousands = magnitude / 1000.0f;
        // 1500 gives "1.50 k" and 15000 gives "15.0 k".
        return signPrefix(value) + withDecimals(thousands, magnitude >= 10000.0f ? 1 : 2) + " k";
    }

    // Magnitudes below 1 get here only with milli off, and those of 1000 or more only with kilo
    // off.
    if (magnitude < 1.0f)
        return signPrefix(value) + withDecimals(magnitude, 3);

    if (magnitude < 10.0f)
        return signPrefix(value) + withDecimals(magnitude, 2);

    if (magnitude < 100.0f)
        return signPrefix(value) + withDecimals(magnitude, 1);

    return signPrefix(value) + rounded(magnitude);
}

juce::String formatNumberShort(float value, bool kilo, bool milli)
{
    if (value == 0.0f)
        return "0.0";

    const auto magnitude = std::abs(value);

    if (milli && magnitude < 1.0f)
    {
        const auto thousandths = magnitude * 1000.0f;

        // One threshold fewer than in formatNumber(): 0.005 gives "5.0 m", while 0.05 and 0.5 both
        // become whole thousandths, "50 m" and "500 m".
        if (magnitude < 0.01f)
            return signPrefix(value) + withDecimals(thousandths, 1) + " m";

        return signPrefix(value) + rounded(thousandths) + " m";
    }

    if (kilo && magnitude >= 1000.0f)
    {
        const auto thousands = magnitude / 1000.0f;

        if (magnitude >= 10000.0f)
            return signPrefix(value) + rounded(thousands) + " k";

        return signPrefix(value) + withDecimals(thousands, 1) + " k";
    }

    if (magnitude < 1.0f)
        return signPrefix(value) + withDecimals(magnitude, 2);

    if (magnitude < 10.0f)
        return signPrefix(value) + withDecimals(magnitude, 1);

    return signPrefix(value) + rounded(magnitude);
}
} // namespace kp
