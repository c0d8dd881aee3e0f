/*
 * Hands a lock file to a test account for one object's lifetime: the constructor records the
 * file's owner or creates the file, and the destructor undoes that, but only if the handover
 * succeeded.
 */
#include "InstanceLockFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeltest
{
namespace
{
juce::File lockFolder()
{
    const juce::File varTmp("/var/tmp");
    return varTmp.isDirectory() ? varTmp : juce::File("/tmp");
}

bool isLockedByAnyone(const juce::File& file)
{
    const auto fd = open(file.getFullPathName().toRawUTF8(), O_RDWR | O_CLOEXEC);

    if (fd < 0)
        return false;

    struct flock query
    {
    };
    // With start and length left at zero the query covers the whole file. F_GETLK reports a
    // conflicting lock of another process, never one that this process holds itself.
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    const auto held = fcntl(fd, F_GETLK, &query) == 0 && query.l_type != F_UNLCK;
    close(fd);
    return held;
}
} // namespace

InstanceLockFile::InstanceLockFile(const juce::String& applicationName,
                                   const TemporaryAccount& account)
    : file(lockFolder().getChildFile("juceAppLock_" + applicationName))
{
    struct stat status
    {
    };
    // lstat does not follow a symbolic link, so a link fails the regular-file test below and its
    // target keeps its owner.
    existed = lstat(file.getFullPathName().toRawUTF8(), &status) == 0;

    if (existed)
    {
        if (!S_ISREG(status.st_mode))
            return;

        originalOwner = status.st_uid;
        originalGroup = status.st_gid;
        heldElsewhere = isLockedByAnyone(file);

        if (heldElsewhere)
            return;
    }
    else if (!file.create())
    {
        return;
    }

    ready = account.giveOwnership(file);
}

bool InstanceLockFile::isHeldNow() const
{
    return isLockedByAnyone(file);
}

InstanceLockFile::~InstanceLockFile()
{
    if (!ready)
        return;

    if (existed)
        lchown(file.getFullPathName().toRawUTF8(), originalOwner, originalGroup);
    else
        file.deleteFile();
}
} // namespace zeltest
