#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Checks a ZIP archive's central directory as juce::ZipFile will read it, before it does:
    JUCE decodes entry names without checking their UTF-8 and trusts each entry's declared size
    when it allocates. Thread-safe (no state). */
class ArchiveDirectoryCheck
{
public:
    /** Largest entry accepted once unpacked. */
    static constexpr juce::int64 maxEntryBytes = 64 * 1024 * 1024;
    /** Deflate packs at most this many bytes into one. */
    static constexpr juce::int64 maxDeflateRatio = 1032;

    /** Ok when every entry JUCE would list has a name that is valid UTF-8 and sizes the archive
        can hold: packed no larger than the archive, unpacked no larger than maxEntryBytes nor
        than the archive's size times maxDeflateRatio. */
    static juce::Result check(const void* archive, size_t numBytes);

private:
    ArchiveDirectoryCheck() = delete;
};
} // namespace kp
