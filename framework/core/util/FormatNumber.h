#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Formats a value for display with about three significant digits: "0.0" for zero, 3
    decimals below 1, 2 below 10, 1 below 100, else a whole number. With kilo, values of 1000
    or more are shown in thousands followed by " k"; with milli, values below 1 are shown in
    thousandths followed by " m". Locale-independent. */
juce::String formatNumber(float value, bool kilo = false, bool milli = false);

/** Like formatNumber with one significant digit less. */
juce::String formatNumberShort(float value, bool kilo = false, bool milli = false);
} // namespace kp
