/*
 * Converts bytes to and from two text forms. The standard one packs bits from the top and may end
 * in "="; the sized one starts with a decimal byte count and a dot, uses another alphabet and
 * packs bits from the bottom. Both decoders look letters up in tables built at compile time and
 * fill their output only once the whole text has proved valid.
 */
#include "framework/core/util/Base64.h"

#include <array>

namespace kp
{
namespace
{
constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int invalidSextet = -1;

/** The alphabet of juce::MemoryBlock's own text form. */
constexpr char sizedAlphabet[] =
    ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

using SextetTable = std::array<int, 128>;

constexpr SextetTable makeSextetTable(const char* letters)
{
    SextetTable table{};

    for (auto& entry : table)
        entry = invalidSextet;

    for (int i = 0; i < 64; ++i)
        table[(size_t)letters[i]] = i;

    return table;
}

constexpr auto sextetTable = makeSextetTable(alphabet);
constexpr auto sizedSextetTable = makeSextetTable(sizedAlphabet);

int sextetOf(juce::juce_wchar c, const SextetTable& table = sextetTable) noexcept
{
    // Characters from 128 up lie outside the table and are refused before indexing.
    return c >= 0 && (size_t)c < table.size() ? table[(size_t)c] : invalidSextet;
}

/** Reads the decimal size before the ".", refusing anything but digits and any value above
    maxBytes; returns false when the size is not valid. */
bool readSizePrefix(juce::String::CharPointerType& p, size_t maxBytes, size_t& size) noexcept
{
    size = 0;
    int numDigits = 0;

    for (; *p >= '0' && *p <= '9'; ++p, ++numDigits)
    {
        size = size * 10 + (size_t)(*p - '0');

        // Checked after each digit, so a long number stops early: with a limit of 1000, "1001"
        // fails at its fourth digit.
        if (size > maxBytes)
            return false;
    }

    if (numDigits == 0 || *p != '.')
        return false;

    ++p;
    return true;
}
} // namespace

juce::String base64Encode(const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const juce::uint8*>(data.getData());
    const auto size = data.getSize();

    juce::String text;
    text.preallocateBytes((size + 2) / 3 * 4 + 1);

    for (size_t i = 0; i < size; i += 3)
    {
        const auto numBytes = juce::jmin<size_t>(3, size - i);
        juce::uint32 group = (juce::uint32)bytes[i] << 16;

        if (numBytes > 1)
            group |= (juce::uint32)bytes[i + 1] << 8;

        if (numBytes > 2)
            group |= bytes[i + 2];

        // A group of n bytes gives n + 1 letters, then padding: the single byte 0x4D becomes
        // "TQ==".
        for (size_t c = 0; c < 4; ++c)
            text << (c <= numBytes ? alphabet[(group >> (18 - 6 * c)) & 0x3f] : '=');
    }

    return text;
}

bool base64DecodeInto(juce::MemoryBlock& out, const juce::String& text)
{
    out.reset();

    // Padding is optional, and whatever follows the first "=" is ignored.
    const auto encoded = text.upToFirstOccurrenceOf("=", false, false);
    juce::MemoryOutputStream decoded((size_t)encoded.length() * 3 / 4 + 1);
    juce::uint32 group = 0;
    int numSextets = 0;

    for (auto p = encoded.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto sextet = sextetOf(*p);

        if (sextet == invalidSextet)
            return false;

        group = (group << 6) | (juce::uint32)sextet;

        if (++numSextets == 4)
        {
            decoded.writeByte((char)(group >> 16));
            decoded.writeByte((char)(group >> 8));
            decoded.writeByte((char)group);
            group = 0;
            numSextets = 0;
        }
    }

    // A final group of n sextets carries n - 1 whole bytes, left-aligned.
    if (numSextets > 1)
    {
        // "TQ" leaves 0x4D0 in the group; shifted by 12 it is 0x4D0000, whose top byte is 0x4D.
        group <<= 6 * (4 - numSextets);

        for (int i = 0; i < numSextets - 1; ++i)
            decoded.writeByte((char)(group >> (16 - 8 * i)));
    }

    out = decoded.getMemoryBlock();
    return true;
}

juce::MemoryBlock base64Decode(const juce::String& text)
{
    // Invalid text and empty text both give an empty block; base64DecodeInto() tells them apart.
    juce::MemoryBlock block;
    base64DecodeInto(block, text);
    return block;
}

bool sizedBase64DecodeInto(juce::MemoryBlock& out, const juce::String& text, size_t maxBytes)
{
    out.reset();

    auto p = text.getCharPointer();
    size_t size = 0;

    // The letter count must be the byte count times 8/6, rounded up: 2 bytes need 3 letters.
    // Checking it before allocating ties the memory used to the text's real length, and the loop
    // then fills every byte.
    if (!readSizePrefix(p, maxBytes, size) || p.length() != (size * 8 + 5) / 6)
        return false;

    juce::MemoryBlock decoded(size);
    auto* bytes = static_cast<juce::uint8*>(decoded.getData());
    juce::uint32 bits = 0;
    int numBits = 0;
    size_t written = 0;

    for (; !p.isEmpty(); ++p)
    {
        const auto sextet = sextetOf(*p, sizedSextetTable);

        if (sextet == invalidSextet)
            return false;

        // Later letters land above earlier ones: "1.AA" holds the values 1 and 1, so the bits are
        // 1 + 64 = 65 and the byte is 0x41.
        bits |= (juce::uint32)sextet << numBits;
        numBits += 6;

        // At most one byte is ready per letter, since fewer than 8 bits remain from the previous
        // round.
        if (numBits >= 8 && written < size)
        {
            bytes[written++] = (juce::uint8)bits;
            bits >>= 8;
            numBits -= 8;
        }
    }

    out.swapWith(decoded);
    return true;
}
} // namespace kp
