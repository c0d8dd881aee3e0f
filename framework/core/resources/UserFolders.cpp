/*
 * Finds the user's home folder, makes sure a folder exists and can be written, and moves a user
 * folder left under a different home. The move never works on the original in place: it copies to
 * a sibling of the destination, compares the copy with the source, renames it and only then
 * deletes the source. Entries are classified without following symbolic links, so neither copying
 * nor comparing leaves the folder being moved.
 */
#include "framework/core/resources/UserFolders.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp
{
namespace
{
enum class EntryKind
{
    missing,
    directory,
    regularFile,
    symbolicLink,
    other
};

/** What is at the path itself; a symbolic link is not followed. */
EntryKind kindOf(const juce::File& file, uid_t* owner = nullptr)
{
    // The struct keyword is required, because the function stat() hides the type of the same name.
    struct stat info
    {
    };

    // Any lstat() failure is reported as missing, and owner is then left unwritten.
    if (lstat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return EntryKind::missing;

    if (owner != nullptr)
        *owner = info.st_uid;

    if (S_ISLNK(info.st_mode))
        return EntryKind::symbolicLink;

    if (S_ISDIR(info.st_mode))
        return EntryKind::directory;

    return S_ISREG(info.st_mode) ? EntryKind::regularFile : EntryKind::other;
}

juce::Array<juce::File> childrenOf(const juce::File& folder)
{
    auto children = folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*",
                                          juce::File::FollowSymlinks::no);
    // The file system lists entries in no fixed order; sorting lets haveSameContents() compare two
    // folders index by index.
    children.sort();
    return children;
}

/** Copies the folder's contents into the existing folder target; links are copied as links,
    anything that is neither a file, a folder nor a link fails the copy. */
bool copyContents(const juce::File& source, const juce::File& target)
{
    for (const auto& child : childrenOf(source))
    {
        const auto copy = target.getChildFile(child.getFileName());

        switch (kindOf(child))
        {
            case EntryKind::directory:
                // The subfolder must exist before the recursive call, which expects an existing
                // target.
                if (!copy.createDirectory() || !copyContents(child, copy))
                    return false;
                break;

            case EntryKind::regularFile:
                if (!child.copyFileTo(copy))
                    return false;
                break;

            case EntryKind::symbolicLink:
                // The link's text is copied unresolved, so a relative link stays relative and a
                // dangling one is still copied.
                if (!juce::File::createSymbolicLink(copy, child.getNativeLinkedTarget(), false))
                    return false;
                break;

            // Sockets, pipes and devices end here, as does an entry that vanished after the
            // listing.
            case EntryKind::missing:
            case EntryKind::other:
                return false;
        }
    }

    return true;
}

/** True when copy holds the same names, kinds, file contents and link targets as original. */
bool haveSameContents(const juce::File& original, const juce::File& copy)
{
    const auto originals = childrenOf(original);
    const auto copies = childrenOf(copy);

    // Equal counts also make every index of the loop valid in both arrays.
    if (originals.size() != copies.size())
        return false;

    for (int i = 0; i < originals.size(); ++i)
    {
        const auto& a = originals.getReference(i);
        const auto& b = copies.getReference(i);
        const auto kind = kindOf(a);

        if (a.getFileName() != b.getFileName() || kind != kindOf(b))
            return false;

        const auto same = kind == EntryKind::directory     ? haveSameContents(a, b)
                          : kind == EntryKind::regularFile ? a.hasIdenticalContentTo(b)
                          : kind == EntryKind::symbolicLink
                              ? a.getNativeLinkedTarget() == b.getNativeLinkedTarget()
                              : false;

        if (!same)
            return false;
    }

    return true;
}
} // namespace

juce::File getUserHomeFolder()
{
    // getpwuid() returns shared static storage, so the path is copied into a string at once. An
    // empty or relative entry falls through to JUCE's folder.
    if (const auto* account = getpwuid(getuid());
        account != nullptr && account->pw_dir != nullptr && account->pw_dir[0] == '/')
        return juce::File(juce::String::fromUTF8(account->pw_dir));

    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

bool ensureWritableFolder(const juce::File& folder, const juce::String& appName)
{
    return ensureWritableFolder(folder, appName,
                                [](const juce::String& title, const juce::String& message)
                                {
                                    return juce::NativeMessageBox::showOkCancelBox(
                                        juce::MessageBoxIconType::WarningIcon, title, message);
                                });
}

bool ensureWritableFolder(const juce::File& folder, const juce::String& appName,
                          const ReplaceFileQuestion& askToReplaceFile)
{
    if (folder.isDirectory() && folder.hasWriteAccess())
        return true;

    if (folder.existsAsFile())
    {
        const auto title = appName.isEmpty() ? juce::String("Warning!") : appName + " alert!";
        const auto message = "The following path must be a folder, but it appears to be a file "
                             "instead:\n" +
                             folder.getFullPathName() +
                             "\nDelete the file and create the folder in its place?";

        // A refusal returns before deleteFile() is reached, so the file stays.
        if (!askToReplaceFile(title, message) || !folder.deleteFile())
            return false;
    }

    if (!folder.exists())
        folder.createDirectory();

    // This test alone decides the result, so a failed creation needs no check of its own. An
    // existing folder without write access also ends here with false.
    return folder.isDirectory() && folder.hasWriteAccess();
}

bool migrateUserFolder(const juce::File& userDataFolder, const juce::File& accountHome,
                       const juce::File& environmentHome)
{
    if (kindOf(userDataFolder) != EntryKind::missing || accountHome == environmentHome ||
        !userDataFolder.isAChildOf(accountHome))
        return false;

    // With homes /home/a and /data/a, the folder /home/a/.config/x gives /data/a/.config/x. The
    // child test above keeps the relative path from climbing out of the home.
    const auto oldFolder =
        environmentHome.getChildFile(userDataFolder.getRelativePathFrom(accountHome));
    uid_t owner = 0;

    // owner is read only when the path is a directory, so its initial 0 is never compared.
    if (kindOf(oldFolder, &owner) != EntryKind::directory || owner != getuid())
        return false;

    const auto parent = userDataFolder.getParentDirectory();

    if (!parent.createDirectory())
        return false;

    // A sibling of the destination allows a plain rename at the end. If an interrupted run left a
    // ".migrating" folder, a number is added to the name instead of reusing it.
    const auto copy =
        parent.getNonexistentChildFile(userDataFolder.getFileName() + ".migrating", "", false);
    // The chain stops at the first failure, so an incomplete or differing copy is never renamed
    // into place.
    const auto moved = copy.createDirectory() && copyContents(oldFolder, copy) &&
                       haveSameContents(oldFolder, copy) && copy.moveFileTo(userDataFolder);

    if (!moved)
    {
        copy.deleteRecursively(false);
        return false;
    }

    // The data is already in place, so leftovers from a partial deletion do not change the result.
    // Later calls return early because the destination exists.
    oldFolder.deleteRecursively(false);
    return true;
}
} // namespace kp
