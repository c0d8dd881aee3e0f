/*
 * Checks that SafeFileWriter::replaceFileContent either swaps in the new content or reports an
 * error and leaves what was there. Each test gets its own temporary folder, writes through one
 * small helper and then looks at the result text and at the disk.
 */
#include "framework/core/util/SafeFileWriter.h"

#include "support/TemporaryFolder.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
using kp::SafeFileWriter;

juce::Result write(const juce::File& file, const juce::String& text)
{
    return SafeFileWriter::replaceFileContent(file, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

class SafeFileWriterTest : public ::testing::Test
{
protected:
    zeltest::TemporaryFolder folder;
    juce::File target = folder.getChildFile("initial.bin");
};

TEST_F(SafeFileWriterTest, ReplacesTheContentAndLeavesNoTemporaryFile)
{
    ASSERT_TRUE(target.replaceWithText("old content that is longer"));

    EXPECT_TRUE(write(target, "new").wasOk());

    EXPECT_EQ(target.loadFileAsString(), "new");
    EXPECT_EQ(folder.getFolder().getNumberOfChildFiles(
                  juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"),
              1);
    // Counts hidden entries too, which the check above leaves out, so a leftover dot file would
    // show.
    EXPECT_EQ(folder.getFolder().findChildFiles(juce::File::findFilesAndDirectories, false).size(),
              1);
}

TEST_F(SafeFileWriterTest, FolderIsNotReplaced)
{
    ASSERT_TRUE(target.createDirectory());
    ASSERT_TRUE(target.getChildFile("inside").replaceWithText("kept"));

    EXPECT_EQ(write(target, "new").getErrorMessage(),
              "\"" + target.getFullPathName() + "\" already exists and is a directory");
    EXPECT_EQ(target.getChildFile("inside").loadFileAsString(), "kept");
}

TEST_F(SafeFileWriterTest, MissingFolderIsReported)
{
    const auto nowhere = folder.getChildFile("missing/initial.bin");

    EXPECT_EQ(write(nowhere, "new").getErrorMessage(),
              "Unable to write to \"" + nowhere.getFullPathName() + "\"");
    EXPECT_FALSE(nowhere.exists());
}

TEST_F(SafeFileWriterTest, FailedWriteKeepsTheOldFile)
{
    const auto readOnly = folder.getChildFile("read-only");
    const auto file = readOnly.getChildFile("initial.bin");
    ASSERT_TRUE(readOnly.createDirectory());
    ASSERT_TRUE(file.replaceWithText("old"));
    ASSERT_EQ(chmod(folder.getFolder().getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ(chmod(readOnly.getFullPathName().toRawUTF8(), 0555), 0);
    // The file itself stays writable; the write has to fail because the folder takes no new entry
    // beside it.
    ASSERT_EQ(chmod(file.getFullPathName().toRawUTF8(), 0666), 0);

    const auto expected = "Unable to write to \"" + file.getFullPathName() + "\"";
    // Permission bits do not stop root, so the write runs as another user and its outcome comes
    // back as 0 or 1.
    const auto result = zeltest::runUnprivileged(
        [&] { return write(file, "new").getErrorMessage() == expected ? 0 : 1; });
    // Restored before the skip below, so that the folder can be emptied again on either path.
    chmod(readOnly.getFullPathName().toRawUTF8(), 0755);

    if (!result.has_value())
        GTEST_SKIP() << "cannot run as an unprivileged user";

    EXPECT_EQ(*result, 0);
    EXPECT_EQ(file.loadFileAsString(), "old");
}
} // namespace
