#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Outside number texts that JUCE's readers would overflow on: its double reader gathers the
    exponent in an int, its JSON reader also the digits before the point in 64 bits. A number
    stays in range with at most maxExponentDigits significant digits in its exponent and, for
    JSON, at most maxIntegerDigits significant digits before the point. Thread-safe (no
    state). */
struct NumberText
{
    static constexpr int maxIntegerDigits = 18;
    static constexpr int maxExponentDigits = 4;

    /** Whether JUCE's double reader stays in range on the number the text starts with (after
        white space and a sign); a text that does not start with a number passes. */
    static bool isLeadingNumberInRange(juce::StringRef text) noexcept;

    /** Whether every number of a JSON text, outside its string literals, is in range; a minus
        sign must be followed by a digit. */
    static bool areJsonNumbersInRange(juce::StringRef json) noexcept;
};
} // namespace kp
