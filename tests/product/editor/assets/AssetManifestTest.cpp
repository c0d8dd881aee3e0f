/*
 * Checks the manifest's descriptors against the archives, then shows that checkArchives accepts a
 * complete folder and rejects a damaged one, and what the getters return when an archive is
 * missing. The results of a check and of a getter outlive a single call, so both the folder used
 * and the order of calls matter in each test.
 */
#include "product/editor/assets/AssetManifest.h"

#include "generated/InstallationBuild.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace
{
using assets::Archive;

// A copy of the build's archives: checks keep their results per path, so each test damages a
// copy of its own.
class AssetManifestTest : public ::testing::Test
{
protected:
    AssetManifestTest()
    {
        assetsFolder = folder.getChildFile("Zel MIRVANE/assets_box");
        juce::File(generated::installationBuild::assetsBox).copyDirectoryTo(assetsFolder);
    }

    juce::File fileOf(Archive archive) const
    {
        return assetsFolder.getChildFile(assets::getDescriptor(archive).relativePath);
    }

    zeltest::TemporaryFolder folder;
    juce::File assetsFolder;
};

TEST_F(AssetManifestTest, ListsOneArchivePerFolderNamedByItsDigest)
{
    for (size_t i = 0; i < assets::numArchives; ++i)
    {
        const auto& descriptor = assets::getDescriptor((Archive)i);
        const juce::String path(descriptor.relativePath);
        // The digest is part of the file's name, so changed contents also mean a new path.
        EXPECT_EQ(path, juce::String(assets::folders[i]) + "/" + descriptor.md5 + ".box");
        // An MD5 digest written in hexadecimal has 32 digits.
        EXPECT_EQ(juce::String(descriptor.md5).length(), 32);
        EXPECT_EQ(fileOf((Archive)i).getSize(), descriptor.fileSize) << path;
    }
}

TEST_F(AssetManifestTest, TheInstalledSetPassesAndStaysPassedWhenAFileGoesLater)
{
    ASSERT_TRUE(assets::checkArchives(assetsFolder));

    // The path has already passed, so the second call gives the remembered result and does not
    // notice the missing file.
    fileOf(Archive::monoTone).deleteFile();
    EXPECT_TRUE(assets::checkArchives(assetsFolder));
}

TEST_F(AssetManifestTest, AMissingShortOrChangedArchiveFailsTheCheck)
{
    // Each kind of damage calls for a different check: the file's presence, its size, and its
    // contents at an unchanged size.
    const std::pair<const char*, std::function<void(const juce::File&)>> damages[] = {
        {"removed", [](const juce::File& file) { file.deleteFile(); }},
        {"one byte short",
         [](const juce::File& file)
         {
             juce::MemoryBlock data;
             file.loadFileAsData(data);
             file.replaceWithData(data.getData(), data.getSize() - 1);
         }},
        {"one byte changed", [](const juce::File& file)
         {
             juce::MemoryBlock data;
             file.loadFileAsData(data);
             // Flipping the lowest bit is sure to change the byte, whatever its value was.
             data[data.getSize() / 2] = (char)(data[data.getSize() / 2] ^ 1);
             file.replaceWithData(data.getData(), data.getSize());
         }}};

    for (const auto& [name, damage] : damages)
        for (const auto archive : {Archive::scribble, Archive::monoMeter, Archive::wheels})
        {
            // Each of the nine cases gets a folder of its own, since a path used before could
            // bring back an earlier result.
            zeltest::TemporaryFolder copyFolder;
            const auto copy = copyFolder.getChildFile("assets_box");
            assetsFolder.copyDirectoryTo(copy);
            damage(copy.getChildFile(assets::getDescriptor(archive).relativePath));

            EXPECT_FALSE(assets::checkArchives(copy)) << name << " " << (int)archive;
        }
}

TEST_F(AssetManifestTest, AGetterOverAMissingArchiveGivesAnEmptyBox)
{
    // The getter keeps what it found at its first call for the rest of the process.
    fileOf(Archive::stereoLinkLed).deleteFile();
    EXPECT_FALSE(assets::checkArchives(assetsFolder));

    auto& box = assets::getArchive<Archive::stereoLinkLed>();
    EXPECT_EQ(box.getNumFrames(), 0);
    // The same address shows that a repeated call gives the same box and does not open another.
    EXPECT_EQ(&assets::getArchive<Archive::stereoLinkLed>(), &box);

    // One missing archive fails the check of the whole set, yet the other archives can still be
    // read.
    EXPECT_EQ(assets::getArchive<Archive::monoLinkLed>().getNumFrames(), 2);
}
} // namespace
