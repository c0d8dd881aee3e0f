/*
 * Checks bytes for well-formed UTF-8 in one forward pass, a character at a time: the lead byte
 * gives the length and the first bits, continuation bytes add six bits each, and the finished code
 * point is tested against its limits.
 */
#include "framework/core/util/Utf8Text.h"

namespace kp
{
namespace
{
bool isContinuation(unsigned char byte) noexcept { return (byte & 0xc0) == 0x80; }
} // namespace

bool isValidUtf8Text(const char* data, size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;

    while (i < numBytes)
    {
        const auto lead = bytes[i];

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t length = 0;
        unsigned int codePoint = 0;
        unsigned int smallest = 0;

        // smallest is the lowest code point that needs this length; C0 80 decodes to 0, below
        // 0x80, and is refused as overlong.
        if ((lead & 0xe0) == 0xc0) { length = 2; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { length = 3; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { length = 4; codePoint = lead & 0x07u; smallest = 0x10000; }
        else return false;

        // Must precede the loop, which reads length - 1 bytes beyond the lead.
        if (numBytes - i < length)
            return false;

        for (size_t k = 1; k < length; ++k)
        {
            if (!isContinuation(bytes[i + k]))
                return false;

            // E2 82 AC builds up as 0x2, 0x82, 0x20ac.
            codePoint = (codePoint << 6) | (bytes[i + k] & 0x3fu);
        }

        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += length;
    }

    return true;
}
} // namespace kp
