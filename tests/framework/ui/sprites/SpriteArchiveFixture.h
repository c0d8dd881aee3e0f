#pragma once

#include "support/TemporaryFolder.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace zeltest
{
/** PNG bytes of a picture of that pixel size, filled with one colour. */
juce::MemoryBlock pngOf(int width, int height, juce::Colour colour);

/** A small sprite archive written into a temporary folder, entry by entry. */
class SpriteArchiveFixture
{
public:
    SpriteArchiveFixture& add(const juce::String& name, const juce::MemoryBlock& data);

    /** A picture entry of that pixel size and colour. */
    SpriteArchiveFixture& addPicture(const juce::String& name, int width, int height,
                                     juce::Colour colour = juce::Colours::white);

    /** An entry enciphered with the archive key, its name ending ".rc4". */
    SpriteArchiveFixture& addEnciphered(const juce::String& name, juce::MemoryBlock data);

    /** Writes the ZIP and returns its file. */
    juce::File write(const juce::String& fileName = "archive.box");

private:
    TemporaryFolder folder;
    std::vector<std::pair<juce::String, juce::MemoryBlock>> entries;
};
} // namespace zeltest
