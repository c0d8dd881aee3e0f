/*
 * Resolves manifest entries to files below a settable folder and checks their size and digest.
 * Folder and remembered results share one lock in a function-local static.
 */
#include "framework/ui/sprites/FileDescriptor.h"

#include "framework/core/util/WholeFile.h"

#include <juce_cryptography/juce_cryptography.h>

#include <map>

namespace kp::box
{
namespace
{
struct ArchiveCheck
{
    juce::CriticalSection lock;
    juce::File assetsFolder;
    // Keying by full path keeps results correct when the assets folder changes, so setAssetsFolder
    // need not clear them.
    std::map<juce::String, bool> results; // by full path
};

ArchiveCheck& getArchiveCheck()
{
    static ArchiveCheck check;
    return check;
}

bool isIntact(const juce::File& file, const FileDescriptor& descriptor)
{
    if (!file.existsAsFile() || file.getSize() != descriptor.fileSize)
        return false;

    juce::MemoryBlock bytes;
    // The length is compared again after loading because the file may have changed since its size
    // was read.
    return loadWholeFile(file, bytes) && (juce::int64)bytes.getSize() == descriptor.fileSize &&
           juce::MD5(bytes).toHexString().equalsIgnoreCase(juce::String(descriptor.md5));
}
} // namespace

void setAssetsFolder(const juce::File& folder)
{
    auto& check = getArchiveCheck();
    const juce::ScopedLock lock(check.lock);
    check.assetsFolder = folder;
}

juce::File resolveFile(const FileDescriptor* descriptor)
{
    if (descriptor == nullptr)
        return {};

    auto& check = getArchiveCheck();
    const juce::ScopedLock lock(check.lock);
    return juce::URL(check.assetsFolder).getChildURL(descriptor->relativePath).getLocalFile();
}

bool verifyFile(const FileDescriptor& descriptor)
{
    auto& check = getArchiveCheck();
    // Held through the whole check, so two threads never hash the same archive twice. resolveFile
    // takes this lock again, which works because juce::CriticalSection is re-entrant.
    const juce::ScopedLock lock(check.lock);

    const auto file = resolveFile(&descriptor);
    const auto path = file.getFullPathName();

    if (const auto cached = check.results.find(path); cached != check.results.end())
        return cached->second;

    const auto result = isIntact(file, descriptor);
    check.results[path] = result;
    return result;
}
} // namespace kp::box
