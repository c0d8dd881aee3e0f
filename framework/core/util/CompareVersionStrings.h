#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Compares dotted version texts part by part as integers: -1 when a is older than b, 0 when
    they are equal, 1 when a is newer. Everything from the first "-" on is ignored; a missing
    part, or one without leading digits, counts as 0. */
int compareVersionStrings(const juce::String& a, const juce::String& b);
} // namespace kp
