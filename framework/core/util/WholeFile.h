#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Replaces bytes with the whole content of the file, read straight into one block of the
    file's size (juce::File::loadFileAsData copies it through a small buffer, and juce::MD5
    reads a stream 512 bytes at a time). False, with bytes empty, when the file cannot be
    opened or read to its end. Any thread. */
bool loadWholeFile(const juce::File& file, juce::MemoryBlock& bytes);
} // namespace kp
