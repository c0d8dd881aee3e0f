#pragma once

#include <cstddef>

namespace kp
{
/** True when the bytes are well-formed UTF-8 text without NUL characters: no stray or missing
    continuation bytes, no overlong forms, no surrogates, nothing above U+10FFFF. Outside text
    passes this before any JUCE text class sees it, since those step over a malformed
    sequence's end. */
bool isValidUtf8Text(const char* data, size_t numBytes) noexcept;
} // namespace kp
