/*
 * Writes the new content to a hidden temporary file and swaps it in for the target only after the
 * write, the flush and the size have been checked. Each earlier failure returns with the target
 * not yet touched, and the temporary file is deleted when its object goes out of scope.
 */
#include "framework/core/util/SafeFileWriter.h"

namespace kp
{
juce::Result SafeFileWriter::replaceFileContent(const juce::File& target, const void* data,
                                                size_t numBytes)
{
    const auto quotedPath = target.getFullPathName().quoted();

    if (target.isDirectory())
        return juce::Result::fail(quotedPath + " already exists and is a directory");

    const juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);

    {
        // The stream must be closed at the end of this block, before the rename: on Windows an
        // open handle can stop it.
        juce::FileOutputStream out(temporary.getFile(), streamBufferBytes);

        if (!out.openedOk())
            return juce::Result::fail("Unable to write to " + quotedPath);

        const auto written = out.write(data, numBytes);
        out.flush(); // also syncs the file to the disk

        if (!written || out.getStatus().failed())
            return juce::Result::fail("An error occurred when writing to " + quotedPath);
    }

    if (temporary.getFile().getSize() != (juce::int64)numBytes)
        return juce::Result::fail("An error occurred when writing to " + quotedPath);

    if (!temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail(quotedPath + " already exists and cannot be replaced");

    return juce::Result::ok();
}
} // namespace kp
