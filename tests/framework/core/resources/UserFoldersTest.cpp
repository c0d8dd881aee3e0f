/*
 * Checks the home lookup, the writable-folder check and the folder migration against real files in
 * temporary folders. The folder checks that run in this process go through a helper that gives a
 * fixed answer to the replace question and records its text, so a test sees both the result and
 * what was asked. The migration tests start from a fixture with a filled old folder under one home
 * and nothing yet at the matching place under the other. Each then calls the migration and looks
 * at both sides. Cases that need another user or changed ownership skip themselves where that
 * cannot be arranged.
 */
#include "framework/core/resources/UserFolders.h"

#include "support/TemporaryFolder.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
TEST(UserHomeFolderTest, ComesFromTheAccountEntryNotFromHome)
{
    const zeltest::TemporaryFolder otherHome;
    const auto* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    // The value is copied because the pointer from getenv() may stop being valid once setenv()
    // changes the same variable.
    const juce::String savedHome(getenv("HOME"));

    // HOME now names a folder other than the account's, so a lookup that read the variable would
    // return a different path and fail the comparison below.
    setenv("HOME", otherHome.getFolder().getFullPathName().toRawUTF8(), 1);
    const auto home = kp::getUserHomeFolder();
    // The environment belongs to the whole process, so HOME is put back before anything is checked
    // and later tests see the old value.
    setenv("HOME", savedHome.toRawUTF8(), 1);

    EXPECT_EQ(home.getFullPathName(), juce::String::fromUTF8(account->pw_dir));
}

//==============================================================================
class EnsureWritableFolderTest : public ::testing::Test
{
protected:
    /** ensureWritableFolder() answering the question with answer, recording what was asked. */
    bool ensure(const juce::File& folder, bool answer, const juce::String& appName = "Zel MIRVANE")
    {
        return kp::ensureWritableFolder(folder, appName,
                                        [&](const juce::String& title, const juce::String& message)
                                        {
                                            // Title and message are joined with a bar so that one
                                            // string comparison covers both. The list also keeps
                                            // the number and order of the questions.
                                            questions.add(title + "|" + message);
                                            return answer;
                                        });
    }

    // Builds the text in the form ensure() records it, so a change in wording or line breaks shows
    // up as a mismatch.
    static juce::String question(const juce::String& title, const juce::File& folder)
    {
        return title +
               "|The following path must be a folder, but it appears to be a file "
               "instead:\n" +
               folder.getFullPathName() + "\nDelete the file and create the folder in its place?";
    }

    zeltest::TemporaryFolder temporary;
    juce::StringArray questions;
};

TEST_F(EnsureWritableFolderTest, ExistingFolderIsAcceptedAndMissingOneIsCreatedWithParents)
{
    // The prepared answer is no, so success here cannot come from an agreed replacement.
    EXPECT_TRUE(ensure(temporary.getFolder(), false));

    // Neither a nor a/b exists yet, so the call has to create the parents as well as the last
    // folder.
    const auto nested = temporary.getChildFile("a/b/Zel MIRVANE");
    EXPECT_TRUE(ensure(nested, false));
    EXPECT_TRUE(nested.isDirectory());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(EnsureWritableFolderTest, FileInThePlaceIsReplacedOnlyWhenTheUserAgrees)
{
    const auto path = temporary.getChildFile("Zel MIRVANE");
    ASSERT_TRUE(path.replaceWithText("keep me"));

    // A refusal makes the call fail, and the file must keep its contents.
    EXPECT_FALSE(ensure(path, false));
    EXPECT_EQ(path.loadFileAsString(), "keep me");

    EXPECT_TRUE(ensure(path, true));
    EXPECT_TRUE(path.isDirectory());

    const auto unnamed = temporary.getChildFile("other");
    ASSERT_TRUE(unnamed.replaceWithText("x"));
    // With an empty application name the title falls back to "Warning!" instead of "<name>
    // alert!".
    EXPECT_TRUE(ensure(unnamed, true, {}));

    // The same path appears twice because the refusal left the file in place, so the second call
    // had to ask again.
    const juce::StringArray expected{question("Zel MIRVANE alert!", path),
                                     question("Zel MIRVANE alert!", path),
                                     question("Warning!", unnamed)};
    EXPECT_EQ(questions, expected);
}

TEST_F(EnsureWritableFolderTest, FolderThatCannotBeCreatedOrWrittenFails)
{
    const auto file = temporary.getChildFile("plain");
    ASSERT_TRUE(file.replaceWithText("x"));
    // The file is the parent here, not the requested path. The call fails without asking, although
    // the prepared answer would have been yes.
    EXPECT_FALSE(ensure(file.getChildFile("Zel MIRVANE"), true));
    EXPECT_TRUE(questions.isEmpty());

    // Root writes anywhere, so the read-only folder is tried by an unprivileged child.
    const auto readOnly = temporary.getChildFile("read-only");
    ASSERT_TRUE(readOnly.createDirectory());
    // The child runs as another user and needs to pass through the temporary folder to reach the
    // read-only one inside it.
    ASSERT_EQ(chmod(temporary.getFolder().getFullPathName().toRawUTF8(), 0755), 0);
    // Mode 0555 lets everyone list and enter the folder but gives nobody write permission.
    ASSERT_EQ(chmod(readOnly.getFullPathName().toRawUTF8(), 0555), 0);

    const auto result = zeltest::runUnprivileged(
        [&]
        {
            // Code 2 means the child could not even see the folder, which would otherwise look
            // like the expected refusal. Code 1 means the folder was wrongly accepted, and 0 is
            // the wanted result.
            if (!readOnly.isDirectory())
                return 2;

            const auto asked = [](const juce::String&, const juce::String&) { return true; };
            return kp::ensureWritableFolder(readOnly, "Zel MIRVANE", asked) ? 1 : 0;
        });

    if (!result.has_value())
        GTEST_SKIP() << "cannot run as an unprivileged user";

    EXPECT_EQ(*result, 0);
}

//==============================================================================
/** An account home, a different $HOME, and a user folder left under $HOME. */
class MigrateUserFolderTest : public ::testing::Test
{
protected:
    // Creating sub also creates the old folder and its parents. The contents cover a plain file, a
    // hidden file and a nested one. Only the account home itself is made on the other side, so a
    // migration has to create the .config levels.
    void SetUp() override
    {
        ASSERT_TRUE(oldFolder.getChildFile("sub").createDirectory());
        ASSERT_TRUE(oldFolder.getChildFile("preferences.xml").replaceWithText("<prefs/>"));
        ASSERT_TRUE(oldFolder.getChildFile(".hidden").replaceWithText("hidden"));
        ASSERT_TRUE(oldFolder.getChildFile("sub/presets.db").replaceWithText("database"));
        ASSERT_TRUE(accountHome.createDirectory());
    }

    // The old folder is not passed in. It follows from the position of userFolder below
    // accountHome, applied to environmentHome.
    bool migrate() const { return kp::migrateUserFolder(userFolder, accountHome, environmentHome); }

    void expectOldFolderUntouched() const
    {
        EXPECT_TRUE(oldFolder.isDirectory());
        EXPECT_EQ(oldFolder.getChildFile("sub/presets.db").loadFileAsString(), "database");
        EXPECT_FALSE(userFolder.exists());
        // Looking for any entry beside the user folder also catches a partial copy under another
        // name. A parent that was never created counts as empty.
        EXPECT_EQ(userFolder.getParentDirectory()
                      .findChildFiles(juce::File::findFilesAndDirectories, false)
                      .size(),
                  0)
            << "no copy is left behind";
    }

    // Members are initialised in the order of declaration, so this one must stay first and the two
    // homes must come before the folders derived from them.
    zeltest::TemporaryFolder temporary;
    const juce::File accountHome = temporary.getChildFile("account");
    const juce::File environmentHome = temporary.getChildFile("environment");
    const juce::File userFolder = accountHome.getChildFile(".config/Calvenor/Zel MIRVANE");
    const juce::File oldFolder = environmentHome.getChildFile(".config/Calvenor/Zel MIRVANE");
};

TEST_F(MigrateUserFolderTest, MovesTheFolderAndCopiesLinksAsLinks)
{
    const auto outside = temporary.getChildFile("outside");
    ASSERT_TRUE(outside.createDirectory());
    ASSERT_TRUE(outside.getChildFile("secret").replaceWithText("elsewhere"));
    // The link is created at oldFolder/linked and points to outside, a folder beyond the tree
    // being moved.
    ASSERT_TRUE(outside.createSymbolicLink(oldFolder.getChildFile("linked"), false));

    EXPECT_TRUE(migrate());

    EXPECT_FALSE(oldFolder.exists());
    EXPECT_EQ(userFolder.getChildFile("preferences.xml").loadFileAsString(), "<prefs/>");
    EXPECT_EQ(userFolder.getChildFile(".hidden").loadFileAsString(), "hidden");
    EXPECT_EQ(userFolder.getChildFile("sub/presets.db").loadFileAsString(), "database");

    const auto link = userFolder.getChildFile("linked");
    EXPECT_TRUE(link.isSymbolicLink());
    // This compares the target text stored in the link itself, so the link must arrive unchanged.
    EXPECT_EQ(link.getNativeLinkedTarget(), outside.getFullPathName());
    EXPECT_EQ(outside.getChildFile("secret").loadFileAsString(), "elsewhere")
        << "deleting the old folder must not follow its link";
}

TEST_F(MigrateUserFolderTest, SymbolicLinkInPlaceOfTheOldFolderIsNotFollowed)
{
    const auto real = temporary.getChildFile("real");
    // The move frees the old path, so the link can be created there without overwriting anything.
    ASSERT_TRUE(oldFolder.moveFileTo(real));
    ASSERT_TRUE(real.createSymbolicLink(oldFolder, false));

    EXPECT_FALSE(migrate());

    EXPECT_TRUE(oldFolder.isSymbolicLink());
    EXPECT_EQ(real.getChildFile("sub/presets.db").loadFileAsString(), "database");
    EXPECT_FALSE(userFolder.exists());
}

TEST_F(MigrateUserFolderTest, NothingMovesOutsideTheCase)
{
    // The user folder exists already.
    ASSERT_TRUE(userFolder.createDirectory());
    EXPECT_FALSE(migrate());
    EXPECT_TRUE(oldFolder.isDirectory());
    // The folder has to go again, or the next two cases could be refused merely because it exists.
    // The final check also expects it to be absent.
    ASSERT_TRUE(userFolder.deleteRecursively());

    // Both homes are the same.
    EXPECT_FALSE(kp::migrateUserFolder(userFolder, accountHome, accountHome));

    // The user folder lies outside the account home.
    const auto elsewhere = temporary.getChildFile("elsewhere/Zel MIRVANE");
    // The homes differ and the target does not exist, which leaves its location as the reason for
    // the refusal.
    EXPECT_FALSE(kp::migrateUserFolder(elsewhere, accountHome, environmentHome));
    EXPECT_FALSE(elsewhere.exists());

    expectOldFolderUntouched();
}

TEST_F(MigrateUserFolderTest, FolderOfAnotherUserStays)
{
    const auto* nobody = getpwnam("nobody");

    // The null test must come first because the later conditions read the entry. Giving a folder
    // away normally needs root, so an ordinary run skips here.
    if (nobody == nullptr || nobody->pw_uid == getuid() ||
        chown(oldFolder.getFullPathName().toRawUTF8(), nobody->pw_uid, nobody->pw_gid) != 0)
        GTEST_SKIP() << "cannot give the folder to another user";

    // Only the top folder changed owner and its contents did not, so the owner of the folder
    // itself decides.
    EXPECT_FALSE(migrate());
    expectOldFolderUntouched();
}

TEST_F(MigrateUserFolderTest, FailedCopyLeavesTheOldFolderAndNoCopy)
{
    // A pipe is neither a file, a folder nor a link: the copy fails.
    ASSERT_EQ(mkfifo(oldFolder.getChildFile("sub/pipe").getFullPathName().toRawUTF8(), 0600), 0);

    // The pipe sits one level down, so a failure inside a subfolder must also undo whatever was
    // already copied.
    EXPECT_FALSE(migrate());
    expectOldFolderUntouched();
}
} // namespace
