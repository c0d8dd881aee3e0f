#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace zeltest
{
/** A user account made for the life of the object, with a fresh, empty home folder of its own
    under the system's temporary folder (mode 0700). Programs that take the home folder from the
   account entry (getpwuid) rather than from $HOME see this folder when they run as the account.

    Making and deleting accounts needs root; check isValid() (and canCreate() first). The
    destructor deletes the account, its group and its home folder; processes of the account
    must have ended by then. */
class TemporaryAccount
{
public:
    /** Makes an account with a unique name starting with namePrefix (a few lowercase letters). */
    explicit TemporaryAccount(const juce::String& namePrefix);
    ~TemporaryAccount();

    /** True when this process may make accounts (it runs as root and useradd exists). */
    static bool canCreate();

    /** True when the account and its home folder exist. */
    bool isValid() const noexcept { return valid; }

    const juce::String& getName() const noexcept { return name; }
    uid_t getUid() const noexcept { return uid; }
    gid_t getGid() const noexcept { return gid; }
    const juce::File& getHomeFolder() const noexcept { return home; }

    /** Makes file (a file or folder, recursively) belong to the account. */
    bool giveOwnership(const juce::File& file) const;

private:
    juce::String name;
    juce::File home;
    uid_t uid = 0;
    gid_t gid = 0;
    bool valid = false;

    JUCE_DECLARE_NON_COPYABLE(TemporaryAccount)
};
} // namespace zeltest
