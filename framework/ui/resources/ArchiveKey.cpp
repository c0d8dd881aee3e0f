/*
 * Hashes the key text, up to its terminating null, afresh on each call and keeps nothing between
 * calls.
 */
#include "framework/ui/resources/ArchiveKey.h"

#include "generated/ArchiveKeyText.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>

namespace kp
{
juce::MemoryBlock getArchiveKey()
{
    auto key = juce::MD5(generated::archiveKeyText, std::strlen(generated::archiveKeyText))
                   .getRawChecksumData();
    jassert(key.getSize() == archiveKeySizeBytes);
    return key;
}
} // namespace kp
