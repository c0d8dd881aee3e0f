/*
 * Reads a file into one allocation, looping until the length taken at the start is filled.
 */
#include "framework/core/util/WholeFile.h"

namespace kp
{
bool loadWholeFile(const juce::File& file, juce::MemoryBlock& bytes)
{
    bytes.reset();
    juce::FileInputStream stream(file);
    const auto size = stream.openedOk() ? stream.getTotalLength() : -1;

    if (size < 0 || (juce::uint64)size > (juce::uint64)std::numeric_limits<size_t>::max())
        return false;

    bytes.setSize((size_t)size);
    auto* data = static_cast<char*>(bytes.getData());

    for (juce::int64 done = 0; done < size;)
    {
        // read() takes an int count, so a file of 2 GB or more needs several passes.
        const auto chunk =
            (int)juce::jmin(size - done, (juce::int64)std::numeric_limits<int>::max());
        const auto numRead = stream.read(data + done, chunk);

        // Ending early, as when the file shrank meanwhile, is a failure, so no half-filled block
        // is returned.
        if (numRead <= 0)
        {
            bytes.reset();
            return false;
        }

        done += numRead;
    }

    return true;
}
} // namespace kp
