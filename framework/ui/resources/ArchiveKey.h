#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Size of the archive key in bytes. */
constexpr size_t archiveKeySizeBytes = 16;

/** The archive key that enciphers the interface archive and the ".rc4" entries of sprite
    archives: the MD5 digest of the build's key text (the CMake setting ZEL_ARCHIVE_KEY),
    built at run time.

    The key ships with the program, so the cipher only obscures the files; it protects
    nothing. Any thread.
*/
juce::MemoryBlock getArchiveKey();
} // namespace kp
