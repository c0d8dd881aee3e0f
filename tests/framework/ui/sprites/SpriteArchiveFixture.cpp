/*
 * Collects named entries in memory and packs them into a ZIP file for tests that need an archive.
 * The adding methods return the fixture itself so that calls can be chained, and they touch no
 * file. Writing packs the entries in the order they were added and keeps them, so a second write
 * contains them again.
 */
#include "SpriteArchiveFixture.h"

#include "framework/ui/resources/ArchiveKey.h"
#include "framework/ui/resources/RC4Cipher.h"

namespace zeltest
{
juce::MemoryBlock pngOf(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), colour);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream(image, png);
    return png.getMemoryBlock();
}

SpriteArchiveFixture& SpriteArchiveFixture::add(const juce::String& name,
                                                const juce::MemoryBlock& data)
{
    entries.emplace_back(name, data);
    return *this;
}

SpriteArchiveFixture& SpriteArchiveFixture::addPicture(const juce::String& name, int width,
                                                       int height, juce::Colour colour)
{
    return add(name, pngOf(width, height, colour));
}

SpriteArchiveFixture& SpriteArchiveFixture::addEnciphered(const juce::String& name,
                                                          juce::MemoryBlock data)
{
    const auto key = kp::getArchiveKey();
    // The data came in by value, so enciphering it in place leaves the caller's block unchanged.
    kp::RC4Cipher(static_cast<const juce::uint8*>(key.getData()), key.getSize(), 0)
        .process(static_cast<juce::uint8*>(data.getData()), data.getSize());
    return add(name + ".rc4", data);
}

juce::File SpriteArchiveFixture::write(const juce::String& fileName)
{
    juce::ZipFile::Builder builder;

    // ZIP times start in 1980.
    const juce::Time entryTime(2024, 0, 1, 12, 0, 0, 0, true);

    // Each stream holds its own copy of the data and is owned by the builder from here on. Level 0
    // stores the bytes uncompressed.
    for (const auto& [name, data] : entries)
        builder.addEntry(new juce::MemoryInputStream(data, true), 0, name, entryTime);

    const auto file = folder.getChildFile(fileName);
    // A FileOutputStream appends to an existing file, so an earlier archive of that name has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream out(file);
    builder.writeToStream(out, nullptr);
    return file;
}
} // namespace zeltest
