#pragma once

#include "support/TemporaryAccount.h"

#include <sys/types.h>

namespace zeltest
{
/** JUCE's lock file that keeps a program to one instance ("juceAppLock_" + the application
    name in /var/tmp, or /tmp without it). A file left behind by another user cannot be opened
    by the account, which would make the program believe another instance runs; so for the
    life of this object the file belongs to the account, and afterwards it is put back as it
    was (removed when it did not exist). */
class InstanceLockFile
{
public:
    InstanceLockFile(const juce::String& applicationName, const TemporaryAccount& account);
    ~InstanceLockFile();

    /** True when some process held the lock when this object was made. */
    bool isHeldElsewhere() const noexcept { return heldElsewhere; }

    /** True when some process holds the lock now, i.e. the program runs here. */
    bool isHeldNow() const;

    /** True when the account can take the lock. */
    bool isReady() const noexcept { return ready; }

    const juce::File& getFile() const noexcept { return file; }

private:
    juce::File file;
    bool existed = false, heldElsewhere = false, ready = false;
    uid_t originalOwner = 0;
    gid_t originalGroup = 0;

    JUCE_DECLARE_NON_COPYABLE(InstanceLockFile)
};
} // namespace zeltest
