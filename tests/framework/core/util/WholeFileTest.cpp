/*
 * Checks that kp::loadWholeFile replaces the caller's block with the bytes of a file, and that it
 * leaves the block empty when a read fails. An empty file counts as success, a folder or a missing
 * path as failure, so the return value and not the size tells them apart.
 */
#include "framework/core/util/WholeFile.h"

#include <gtest/gtest.h>

namespace
{
TEST(WholeFile, ReadsEveryByteOfTheFile)
{
    const juce::TemporaryFile temporary;
    juce::MemoryBlock written;
    juce::Random random(7);
    // Appends one to three bytes of i per round, about 600000 in total; the fixed seed keeps the
    // content the same in each run.
    for (int i = 0; i < 300000; ++i)
        written.append(&i, 1 + (size_t)random.nextInt(3));
    ASSERT_TRUE(temporary.getFile().replaceWithData(written.getData(), written.getSize()));

    juce::MemoryBlock bytes("old", 3);
    ASSERT_TRUE(kp::loadWholeFile(temporary.getFile(), bytes));
    EXPECT_EQ(bytes, written);
}

TEST(WholeFile, AnEmptyFileIsReadAndWhatCannotBeReadFails)
{
    const juce::TemporaryFile empty;
    ASSERT_TRUE(empty.getFile().create());
    juce::MemoryBlock bytes("old", 3);
    EXPECT_TRUE(kp::loadWholeFile(empty.getFile(), bytes));
    EXPECT_EQ(bytes.getSize(), 0u);

    const juce::TemporaryFile folder;
    ASSERT_TRUE(folder.getFile().createDirectory());
    for (const auto& unreadable : {folder.getFile(), folder.getFile().getChildFile("missing")})
    {
        bytes = juce::MemoryBlock("old", 3);
        EXPECT_FALSE(kp::loadWholeFile(unreadable, bytes)) << unreadable.getFullPathName();
        EXPECT_EQ(bytes.getSize(), 0u);
    }
    folder.getFile().deleteRecursively();
}
} // namespace
