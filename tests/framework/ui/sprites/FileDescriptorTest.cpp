/*
 * Checks descriptors that name a file below the assets folder with its expected size and MD5
 * digest. The fixture's install writes a file and records both values, from which the tests build
 * descriptors that match or differ on purpose. Results are remembered, so a file has to be in its
 * intended state before it is first verified.
 */
#include "framework/ui/sprites/FileDescriptor.h"

#include "support/TemporaryFolder.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

namespace
{
// Each test uses folders of its own: results are kept per full path for the whole process.
class FileDescriptorTest : public ::testing::Test
{
protected:
    FileDescriptorTest()
    {
        assets = folder.getChildFile("Zel MIRVANE/assets_box");
        kp::box::setAssetsFolder(assets);
    }

    // Writes the file and keeps its size and digest for a descriptor.
    void install(const char* relativePath, const juce::String& content)
    {
        const auto file = assets.getChildFile(relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText(content);
        // Taken from the file on disk and not from the text, so they fit whatever bytes the write
        // produced.
        size = file.getSize();
        md5 = juce::MD5(file).toHexString().toStdString();
    }

    zeltest::TemporaryFolder folder;
    juce::File assets;
    juce::int64 size = 0;
    std::string md5;
};

TEST_F(FileDescriptorTest, ResolvesBelowTheAssetsFolder)
{
    // No such file exists: resolving only builds the path.
    const kp::box::FileDescriptor descriptor{"mono/tone/abc.box", 1, "0"};
    EXPECT_EQ(kp::box::resolveFile(&descriptor), assets.getChildFile("mono/tone/abc.box"));
    EXPECT_EQ(kp::box::resolveFile(nullptr), juce::File());
}

TEST_F(FileDescriptorTest, AcceptsOnlyTheListedSizeAndDigest)
{
    install("bg/a.box", "background");
    // The next install overwrites md5, so the first digest is copied for the descriptors built
    // from it.
    const auto digest = md5;
    const auto upper = juce::String(md5).toUpperCase().toStdString();
    const kp::box::FileDescriptor intact{"bg/a.box", size, digest.c_str()};
    const kp::box::FileDescriptor upperCase{"bg/a.box", size, upper.c_str()};
    EXPECT_TRUE(kp::box::verifyFile(intact));
    EXPECT_TRUE(kp::box::verifyFile(upperCase));

    install("bg/b.box", "backgroune"); // same size, other bytes
    const kp::box::FileDescriptor changed{"bg/b.box", size, intact.md5};
    const kp::box::FileDescriptor shorter{"bg/b.box", size + 1, md5.c_str()};
    const kp::box::FileDescriptor missing{"bg/c.box", size, md5.c_str()};
    // Each descriptor is wrong in one way: both texts have 10 characters, so the first differs in
    // digest alone, the second expects one byte too many, and the third names no file.
    EXPECT_FALSE(kp::box::verifyFile(changed));
    EXPECT_FALSE(kp::box::verifyFile(shorter));
    EXPECT_FALSE(kp::box::verifyFile(missing));
}

TEST_F(FileDescriptorTest, KeepsEveryResultForTheLifeOfTheProcess)
{
    install("wheels/w.box", "wheels");
    const kp::box::FileDescriptor descriptor{"wheels/w.box", size, md5.c_str()};
    const kp::box::FileDescriptor missing{"wheels/x.box", size, md5.c_str()};
    ASSERT_TRUE(kp::box::verifyFile(descriptor));
    ASSERT_FALSE(kp::box::verifyFile(missing));

    assets.getChildFile("wheels/w.box").deleteFile();
    assets.getChildFile("wheels/w.box").copyFileTo(assets.getChildFile("wheels/x.box"));
    install("wheels/x.box", "wheels");

    // By now the first file is gone and the second holds the right content, so a fresh check would
    // reverse both answers.
    EXPECT_TRUE(kp::box::verifyFile(descriptor));
    EXPECT_FALSE(kp::box::verifyFile(missing));
}
} // namespace
