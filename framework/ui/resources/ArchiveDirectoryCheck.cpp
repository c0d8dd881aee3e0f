/*
 * Walks a ZIP archive's central directory in memory before juce::ZipFile opens it and fails on the
 * first entry with a malformed name or an implausible size. findDirectory finds the directory and
 * the entry count through the bounds-checked ArchiveBytes, then check steps from header to header,
 * testing that each lies inside the data before it reads it. Where the directory cannot be found
 * or breaks off, the walk ends with ok, since the check judges just the entries JUCE would list.
 */
#include "framework/ui/resources/ArchiveDirectoryCheck.h"

#include "framework/core/util/Utf8Text.h"

#include <cstring>

namespace kp
{
namespace
{
constexpr juce::uint32 endOfDirectorySignature = 0x06054b50;
constexpr juce::uint32 directoryEntrySignature = 0x02014b50;
constexpr size_t endOfDirectoryBytes = 22, directoryEntryBytes = 46;
constexpr juce::int64 maxSearchBytes = 1048576;

/** The archive as the stream JUCE reads it through: reads past the end give what is there. */
struct ArchiveBytes
{
    const juce::uint8* data;
    juce::int64 size;

    size_t read(juce::int64 position, void* out, size_t numBytes) const
    {
        if (position < 0 || position >= size)
            return 0;

        const auto available = (size_t)juce::jmin((juce::int64)numBytes, size - position);
        std::memcpy(out, data + position, available);
        return available;
    }

    juce::uint32 readInt(juce::int64 position) const
    {
        // A short read gives 0, which matches neither signature.
        juce::uint8 bytes[4] = {};
        return read(position, bytes, 4) == 4 ? juce::ByteOrder::littleEndianInt(bytes) : 0;
    }
};

juce::uint32 intAt(const juce::uint8* p)
{
    return juce::ByteOrder::littleEndianInt(p);
}
juce::uint16 shortAt(const juce::uint8* p)
{
    return juce::ByteOrder::littleEndianShort(p);
}

/** The search of juce::ZipFile for the central directory, step for step: windows of 22 bytes
    from the end, the first signature found, then the offset it gives (mended by 4 when it
    points just past an entry's signature). */
juce::int64 findDirectory(const ArchiveBytes& in, int& numEntries)
{
    auto pos = in.size;
    const auto lowestPos = juce::jmax((juce::int64)0, pos - maxSearchBytes);
    juce::uint8 buffer[32] = {};

    while (pos > lowestPos)
    {
        pos = juce::jmax((juce::int64)0, pos - (juce::int64)endOfDirectoryBytes);
        // The windows go back 22 bytes at a time, so the start of the later window is kept behind
        // this one; a signature split across the two, say at i = 20, then still reads whole. On
        // the first pass those bytes are zero.
        std::memcpy(buffer + 22, buffer, 4);

        if (in.read(pos, buffer, endOfDirectoryBytes) != endOfDirectoryBytes)
            return 0;

        for (int i = 0; i < 22; ++i)
        {
            if (intAt(buffer + i) != endOfDirectorySignature)
                continue;

            in.read(pos + i, buffer, endOfDirectoryBytes);
            numEntries = shortAt(buffer + 10);
            auto offset = (juce::int64)intAt(buffer + 16);

            // An offset of 104 whose four bytes are no entry signature, but with one at 100,
            // becomes 100.
            if (offset >= 4 && in.readInt(offset) != directoryEntrySignature &&
                in.readInt(offset - 4) == directoryEntrySignature)
                offset -= 4;

            return offset;
        }
    }

    return 0;
}
} // namespace

juce::Result ArchiveDirectoryCheck::check(const void* archive, size_t numBytes)
{
    const ArchiveBytes in{static_cast<const juce::uint8*>(archive), (juce::int64)numBytes};
    int numEntries = 0;
    const auto directory = findDirectory(in, numEntries);

    if (directory < 0 || directory >= in.size)
        return juce::Result::ok(); // JUCE lists nothing

    const auto* headers = in.data + directory;
    const auto size = (size_t)(in.size - directory);
    // A 1,000-byte archive may declare at most 1,032,000 bytes for an entry; from 65,028 bytes on,
    // maxEntryBytes is the lower limit.
    const auto maxUnpacked = juce::jmin(maxEntryBytes, in.size * maxDeflateRatio);
    size_t pos = 0;

    for (int i = 0; i < numEntries && pos + directoryEntryBytes <= size; ++i)
    {
        const auto* entry = headers + pos;
        const auto nameBytes = (size_t)shortAt(entry + 28);

        if (pos + directoryEntryBytes + nameBytes > size)
            break;

        const auto* name = reinterpret_cast<const char*>(entry + directoryEntryBytes);

        if (!isValidUtf8Text(name, nameBytes))
            return juce::Result::fail("An entry's name is not valid UTF-8");

        if ((juce::int64)intAt(entry + 20) > in.size ||
            (juce::int64)intAt(entry + 24) > maxUnpacked)
            return juce::Result::fail("The entry " + juce::String::fromUTF8(name, (int)nameBytes) +
                                      " declares a size the archive cannot hold");

        // The extra field and the comment follow the name, so their lengths count too; if the sum
        // passes the end, the loop condition stops the walk.
        pos += directoryEntryBytes + nameBytes + shortAt(entry + 30) + shortAt(entry + 32);
    }

    return juce::Result::ok();
}
} // namespace kp
