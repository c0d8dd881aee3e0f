/*
 * Vets typeface bytes by two routes, neither of which builds a JUCE typeface. Font files are
 * opened by FreeType itself, in a library instance that lives for one call. Serialised typefaces
 * are unpacked into memory and then walked from front to back by a cursor that moves on only when
 * enough bytes remain. The walk must keep the order of the format, since nothing in the data marks
 * where a field starts, and the first step that fails ends it.
 */
#include "framework/ui/resources/TypefaceDataCheck.h"

#include "framework/core/util/Utf8Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstring>

namespace kp
{
namespace
{
/** Reads the unpacked serialised form as JUCE's reader does, refusing where it would not end
    or would hand on values it cannot use. */
class SerialisedReader
{
public:
    // Keeps bare pointers into the block, so the block must outlive the reader and stay unchanged.
    SerialisedReader(const juce::MemoryBlock& bytes)
        : p(static_cast<const char*>(bytes.getData())), end(p + bytes.getSize())
    {
    }

    bool readName()
    {
        // An empty block may have a null data pointer, which memchr must not be given.
        if (p == end)
            return false;

        const auto* terminator = static_cast<const char*>(std::memchr(p, 0, (size_t)(end - p)));

        if (terminator == nullptr || !isValidUtf8Text(p, (size_t)(terminator - p)))
            return false;

        p = terminator + 1;
        return true;
    }

    bool skip(size_t numBytes)
    {
        // Compares sizes rather than forming p + numBytes, which could point far outside the
        // block.
        if ((size_t)(end - p) < numBytes)
            return false;

        p += numBytes;
        return true;
    }

    bool readCount(int& count)
    {
        if (!skip(4))
            return false;

        // The cursor has already moved, so the value lies just behind it. A set top bit turns
        // negative: ff ff ff ff reads as -1 and is refused.
        count = (int)juce::ByteOrder::littleEndianInt(p - 4);
        return count >= 0;
    }

    bool readFloat(float limit)
    {
        if (!skip(4))
            return false;

        float value;
        const auto bits = juce::ByteOrder::littleEndianInt(p - 4);
        std::memcpy(&value, &bits, 4);
        return std::isfinite(value) && std::abs(value) <= limit;
    }

    bool readChar()
    {
        if (!skip(2))
            return false;

        const auto unit = juce::ByteOrder::littleEndianShort(p - 2);
        // A surrogate is half of a UTF-16 pair, so its second unit is stepped over too: 0xd83d
        // takes four bytes in total, 0x0041 two.
        return unit < 0xd800 || unit > 0xdfff || skip(2);
    }

    bool readPath()
    {
        while (p < end)
        {
            int numFloats = 0;

            // A marker byte tells how many floats follow: 'l' takes 1 + 2 * 4 = 9 bytes, 'b' 25.
            // Data that runs out before an 'e' is refused.
            switch (*p++)
            {
                case 'm':
                case 'l':
                    numFloats = 2;
                    break;
                case 'q':
                    numFloats = 4;
                    break;
                case 'b':
                    numFloats = 6;
                    break;
                case 'c':
                case 'n':
                case 'z':
                    break;
                case 'e':
                    return true;
                default:
                    return false;
            }

            for (int i = 0; i < numFloats; ++i)
                if (!readFloat(TypefaceDataCheck::maxCoordinate))
                    return false;
        }

        return false;
    }

private:
    const char* p;
    const char* const end;
};

bool isReadableSerialisedTypeface(const juce::MemoryBlock& bytes)
{
    SerialisedReader in(bytes);
    int numGlyphs = 0, numKerningPairs = 0;

    if (!in.readName() || !in.skip(2) || !in.readFloat(TypefaceDataCheck::maxCoordinate) ||
        !in.readChar() || !in.readCount(numGlyphs))
        return false;

    // A glyph takes at least 2 + 4 + 1 = 7 bytes, so a count of millions over 70 bytes fails by
    // the eleventh glyph instead of looping on.
    for (int i = 0; i < numGlyphs; ++i)
        if (!in.readChar() || !in.readFloat(TypefaceDataCheck::maxCoordinate) || !in.readPath())
            return false;

    if (!in.readCount(numKerningPairs))
        return false;

    for (int i = 0; i < numKerningPairs; ++i)
        if (!in.readChar() || !in.readChar() || !in.readFloat(TypefaceDataCheck::maxCoordinate))
            return false;

    return true;
}
} // namespace

juce::Result TypefaceDataCheck::checkFontFile(const void* data, size_t numBytes)
{
    FT_Library library = nullptr;

    if (FT_Init_FreeType(&library) != 0)
        return juce::Result::fail("The font library cannot start");

    FT_Face face = nullptr;
    auto result = juce::Result::ok();

    if (FT_New_Memory_Face(library, static_cast<const FT_Byte*>(data), (FT_Long)numBytes, 0,
                           &face) != 0)
        result = juce::Result::fail("Not a font file");
    else if (face->num_charmaps <= 0) // JUCE then selects the first of none
        result = juce::Result::fail("The font file has no character map");

    // The face goes before its library, because FT_Done_FreeType would free it as well and leave
    // the pointer dangling.
    if (face != nullptr)
        FT_Done_Face(face);

    FT_Done_FreeType(library);
    return result;
}

juce::Result TypefaceDataCheck::checkSerialisedTypeface(const void* data, size_t numBytes)
{
    juce::MemoryInputStream packed(data, numBytes, false);
    juce::GZIPDecompressorInputStream unpacking(packed);
    juce::MemoryBlock bytes;

    // Asks for one byte more than the limit, so an oversized typeface shows itself while the
    // memory used stays bounded.
    if (unpacking.readIntoMemoryBlock(bytes, (ssize_t)maxSerialisedBytes + 1) > maxSerialisedBytes)
        return juce::Result::fail("The serialised typeface is too large");

    return isReadableSerialisedTypeface(bytes)
               ? juce::Result::ok()
               : juce::Result::fail("Not a readable serialised typeface");
}
} // namespace kp
