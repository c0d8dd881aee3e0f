#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Replaces a file's content so that the file is either the old one or the whole new one:
    the data goes to a temporary file beside the target, is flushed to the disk and checked,
    then renamed over the target. A failed write leaves the old file as it was. Any thread
    (no shared state). */
class SafeFileWriter
{
public:
    /** Bytes buffered by the output stream. */
    static constexpr int streamBufferBytes = 0x8000;

    /** Writes numBytes of data as the target's whole content. Fails, with the target's full
        path in double quotes in the message, when the target is a folder ("... already exists
        and is a directory"), the temporary file cannot be opened ("Unable to write to ..."),
        writing, flushing or the size check fail ("An error occurred when writing to ...") or
        the rename fails ("... already exists and cannot be replaced"). */
    static juce::Result replaceFileContent(const juce::File& target, const void* data,
                                           size_t numBytes);

private:
    SafeFileWriter() = delete;
};
} // namespace kp
