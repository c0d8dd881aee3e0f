/*
 * Starts an external opener program with one address or path as its argument. The public methods
 * check that argument and pass it to launch, which spawns the child with SpawnSettings and leaves
 * waiting for it to a detached thread. A successful result means the program started, not that it
 * managed to open anything.
 */
#include "framework/ui/platform/DesktopLauncher.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace kp
{
namespace
{
constexpr const char* webScheme = "https://";

/** Characters an address may not hold besides controls, spaces and non-ASCII: they are not
    valid unescaped in a URL and are what a careless consumer would quote with. */
constexpr const char* refusedAddressCharacters = "\"'`<>\\^{|}";

/** The spawn settings of a child that inherits nothing of ours but the environment. */
class SpawnSettings
{
public:
    SpawnSettings()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // Closes descriptors from 3 up; standard output and error stay shared with this process.
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

        posix_spawnattr_init(&attributes);
        sigset_t noSignals, allSignals;
        sigemptyset(&noSignals);
        sigfillset(&allSignals);
        posix_spawnattr_setsigmask(&attributes, &noSignals);
        posix_spawnattr_setsigdefault(&attributes, &allSignals);
        // Without these two flags the mask and the default set stored above would be ignored.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    }

    ~SpawnSettings()
    {
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
    }

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;

private:
    JUCE_DECLARE_NON_COPYABLE(SpawnSettings)
};

// An ended child stays a zombie until it is waited for. The exit status is dropped, so a failure
// of the opener itself goes unreported.
void reapInBackground(pid_t child)
{
    std::thread(
        [child]
        {
            int status = 0;
            while (waitpid(child, &status, 0) < 0 && errno == EINTR)
            {
            }
        })
        .detach();
}
} // namespace

DesktopLauncher::DesktopLauncher(juce::String openerProgram) : program(std::move(openerProgram)) {}

juce::Result DesktopLauncher::openWebAddress(const juce::String& address) const
{
    if (!isOpenableWebAddress(address))
        return juce::Result::fail("Not an https address: " + address);

    return launch(address);
}

juce::Result DesktopLauncher::openFile(const juce::File& file) const
{
    if (!file.existsAsFile())
        return juce::Result::fail("No such file: " + file.getFullPathName());

    return launch(file.getFullPathName());
}

juce::Result DesktopLauncher::revealInFileManager(const juce::File& fileOrFolder) const
{
    if (fileOrFolder.isDirectory())
        return launch(fileOrFolder.getFullPathName());

    if (fileOrFolder.existsAsFile())
        return launch(fileOrFolder.getParentDirectory().getFullPathName());

    return juce::Result::fail("No such file or folder: " + fileOrFolder.getFullPathName());
}

bool DesktopLauncher::isOpenableWebAddress(const juce::String& address)
{
    if (!address.startsWithIgnoreCase(webScheme))
        return false;

    const auto rest = address.substring((int)std::strlen(webScheme));

    // A slash, question mark or hash directly after the scheme means that the host is missing.
    if (rest.isEmpty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#')
        return false;

    // The range tests must come before strchr, which narrows its argument to a char: U+0122 would
    // otherwise be taken for the quote 0x22.
    for (auto character : rest)
        if (character <= ' ' || character >= 0x7f ||
            std::strchr(refusedAddressCharacters, (int)character) != nullptr)
            return false;

    return true;
}

juce::Result DesktopLauncher::launch(const juce::String& argument) const
{
    // These strings own the characters that argv points to, so they have to live until the spawn
    // call returns.
    const auto programText = program.toStdString();
    const auto argumentText = argument.toStdString();
    char* argv[] = {const_cast<char*>(programText.c_str()), const_cast<char*>(argumentText.c_str()),
                    nullptr};

    SpawnSettings settings;
    pid_t child = 0;
    // The error number is the return value; errno is not what reports it.
    const auto error = posix_spawnp(&child, programText.c_str(), &settings.actions,
                                    &settings.attributes, argv, environ);

    if (error != 0)
        return juce::Result::fail(program +
                                  " could not be started: " + juce::String(std::strerror(error)));

    reapInBackground(child);
    return juce::Result::ok();
}
} // namespace kp
