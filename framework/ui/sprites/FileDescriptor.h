#pragma once

#include <juce_core/juce_core.h>

namespace kp::box
{
/** One installed sprite archive as a manifest lists it. Static data. */
struct FileDescriptor
{
    const char* relativePath; // below the assets folder, "/" between folders
    juce::int64 fileSize;     // bytes
    const char* md5;          // 32 hexadecimal digits
};

/** Sets the process-wide folder against which descriptors are resolved. Any thread. */
void setAssetsFolder(const juce::File& folder);

/** The descriptor's file below the assets folder; an empty file for a null descriptor. */
juce::File resolveFile(const FileDescriptor* descriptor);

/** Whether the installed archive exists with the descriptor's size and MD5 digest (the digest
    is only computed when the size matches). The result, true or false, is kept per full path
    for the life of the process. Checks run one at a time; any thread. */
bool verifyFile(const FileDescriptor& descriptor);
} // namespace kp::box
