/*
 * Creates a system account through useradd and removes it through userdel. The constructor makes
 * the home folder, then the account, then hands the folder over, and stops at the first failure
 * with valid still false. The destructor reads uid and home to see what there is to undo.
 */
#include "TemporaryAccount.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace zeltest
{
namespace
{
constexpr int accountToolTimeoutMs = 30000;
constexpr const char* useradd = "/usr/sbin/useradd";
constexpr const char* userdel = "/usr/sbin/userdel";

bool runTool(const juce::StringArray& arguments)
{
    juce::ChildProcess process;

    if (!process.start(arguments, juce::ChildProcess::wantStdErr))
        return false;

    // Reading to the end before waiting keeps the tool from blocking on a full pipe.
    const auto output = process.readAllProcessOutput();
    const auto finished = process.waitForProcessToFinish(accountToolTimeoutMs);

    if (finished && process.getExitCode() == 0)
        return true;

    juce::Logger::outputDebugString(arguments.joinIntoString(" ") + " failed: " + output);
    return false;
}

/** A new folder that no other process can have taken (mkdtemp makes it atomically). */
juce::File createUniqueFolder()
{
    const auto base = juce::File::getSpecialLocation(juce::File::tempDirectory);
    auto pattern = base.getChildFile("zel-home-XXXXXX").getFullPathName().toStdString();
    // mkdtemp replaces the X's in the buffer itself, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return juce::File(pattern);
}

// The process id separates parallel processes, the counter objects within one: prefix "zt" in
// process 1234 gives "zt1234x0", then "zt1234x1".
juce::String makeUniqueName(const juce::String& prefix)
{
    static std::atomic<int> counter{0};
    return prefix + juce::String(static_cast<int>(getpid())) + "x" + juce::String(counter++);
}
} // namespace

bool TemporaryAccount::canCreate()
{
    return geteuid() == 0 && juce::File(useradd).existsAsFile() &&
           juce::File(userdel).existsAsFile();
}

TemporaryAccount::TemporaryAccount(const juce::String& namePrefix)
    : name(makeUniqueName(namePrefix))
{
    if (!canCreate())
        return;

    home = createUniqueFolder();
    if (home == juce::File())
        return;

    if (!runTool({useradd, "--no-create-home", "--no-log-init", "--user-group", "--home-dir",
                  home.getFullPathName(), "--shell", "/usr/sbin/nologin", name}))
        return;

    const auto* entry = getpwnam(name.toRawUTF8());

    if (entry == nullptr)
        return;

    // Copied at once, since a later account lookup may overwrite the entry. With uid set, the
    // destructor deletes the account even if the next step fails.
    uid = entry->pw_uid;
    gid = entry->pw_gid;
    valid = chmod(home.getFullPathName().toRawUTF8(), 0700) == 0 && giveOwnership(home);
}

TemporaryAccount::~TemporaryAccount()
{
    if (uid != 0)
        runTool({userdel, name});

    if (home != juce::File())
        home.deleteRecursively();
}

bool TemporaryAccount::giveOwnership(const juce::File& file) const
{
    if (lchown(file.getFullPathName().toRawUTF8(), uid, gid) != 0)
        return false;

    // isDirectory follows links, so without the link check the recursion could change owners
    // outside the folder.
    if (!file.isDirectory() || file.isSymbolicLink())
        return true;

    for (const auto& entry :
         juce::RangedDirectoryIterator(file, false, "*", juce::File::findFilesAndDirectories))
        if (!giveOwnership(entry.getFile()))
            return false;

    return true;
}
} // namespace zeltest
