/*
 * Starts a program in a child process, under a given account if this process is root, and follows
 * it until it ends. The constructor prepares all texts, forks, and lets the child set up its
 * streams, descriptors and rights before it becomes the program. The other methods learn of the
 * end through reap, which collects the exit status and keeps it. A child that fails before or at
 * execve ends with code 127.
 */
#include "AccountProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace zeltest
{
namespace
{
constexpr int childDescriptor = 3;
constexpr int pollIntervalMs = 10;
constexpr int cannotStartExitCode = 127;

/** Null-terminated pointers into texts that outlive them; built before fork. */
class CStringArray
{
public:
    explicit CStringArray(const juce::StringArray& texts)
    {
        for (const auto& text : texts)
            storage.emplace_back(text.toStdString());
        // Pointers are taken only once storage is complete, because a growing vector moves its
        // strings and would leave them dangling.
        for (auto& text : storage)
            pointers.push_back(text.data());
        pointers.push_back(nullptr);
    }

    char* const* get() noexcept { return pointers.data(); }

private:
    std::vector<std::string> storage;
    std::vector<char*> pointers;
};
} // namespace

juce::File AccountProcess::findProgram(const juce::String& name)
{
    if (juce::File::isAbsolutePath(name))
        return juce::File(name);

    const auto path = juce::SystemStats::getEnvironmentVariable("PATH", "/usr/bin:/bin");

    for (const auto& folder : juce::StringArray::fromTokens(path, ":", ""))
        if (const auto candidate = juce::File(folder).getChildFile(name);
            folder.isNotEmpty() && candidate.existsAsFile() && candidate.hasReadAccess())
            return candidate;

    return {};
}

AccountProcess::AccountProcess(const TemporaryAccount& account, const Launch& launch)
{
    if (launch.arguments.isEmpty())
        return;

    const auto program = findProgram(launch.arguments[0]);

    if (program == juce::File())
        return;

    CStringArray arguments(launch.arguments);
    CStringArray environment(launch.environment);
    const auto programPath = program.getFullPathName().toStdString();
    const auto logPath = launch.logFile.getFullPathName().toStdString();
    const auto homePath = account.getHomeFolder().getFullPathName().toStdString();
    const auto dropPrivileges = geteuid() == 0 && account.isValid();
    const auto uid = account.getUid();
    const auto gid = account.getGid();
    const auto passed = launch.descriptorForChild;

    pid = fork();

    // Also taken when fork fails: pid is then -1, which isRunning and waitForExit treat as not
    // started.
    if (pid != 0)
        return;

    // The child: only async-signal-safe calls from here on.
    const auto log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    const auto nullInput = open("/dev/null", O_RDONLY);

    if (log < 0 || nullInput < 0 || dup2(nullInput, STDIN_FILENO) < 0 ||
        dup2(log, STDOUT_FILENO) < 0 || dup2(log, STDERR_FILENO) < 0)
        _exit(cannotStartExitCode);

    // If the descriptor already is 3, dup2 does nothing and keeps its close-on-exec flag, so the
    // flag is cleared explicitly.
    if (passed >= 0 &&
        (dup2(passed, childDescriptor) < 0 || fcntl(childDescriptor, F_SETFD, 0) != 0))
        _exit(cannotStartExitCode);

    const auto firstToClose = passed >= 0 ? childDescriptor + 1 : childDescriptor;
    for (int fd = firstToClose; fd < 1024; ++fd)
        close(fd);

    // Groups go first and the user last, since the right to change groups is lost with root.
    if (dropPrivileges &&
        (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() == 0))
        _exit(cannotStartExitCode);

    if (chdir(homePath.c_str()) != 0 && chdir("/") != 0)
        _exit(cannotStartExitCode);

    // A signal mask or ignored signals of this process must not reach the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGINT, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);

    // Returns only on failure.
    execve(programPath.c_str(), arguments.get(), environment.get());
    _exit(cannotStartExitCode);
}

AccountProcess::~AccountProcess()
{
    if (isRunning())
        sendSignal(SIGKILL);

    // Waits for the killed child too, so that no zombie remains.
    if (pid > 0 && !ended)
        reap(true);
}

void AccountProcess::reap(bool wait)
{
    int status = 0;
    const auto result = waitpid(pid, &status, wait ? 0 : WNOHANG);

    if (result != pid)
    {
        if (result < 0)
            ended = true; // not our child any more
        return;
    }

    ended = true;
    // Death by signal maps to 128 plus its number: SIGKILL gives 137.
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool AccountProcess::isRunning()
{
    if (pid <= 0 || ended)
        return false;

    reap(false);
    return !ended;
}

bool AccountProcess::waitForExit(int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)juce::jmax(0, timeoutMs);

    while (isRunning())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::Thread::sleep(pollIntervalMs);
    }

    // True for a program that has ended, false for one that never started.
    return pid > 0;
}

bool AccountProcess::sendSignal(int signalNumber)
{
    return isRunning() && kill(pid, signalNumber) == 0;
}

// True if the program ended by itself or within the timeout, false if it had to be killed or never
// started.
bool AccountProcess::stop(int signalNumber, int timeoutMs)
{
    if (!isRunning())
        return pid > 0;

    sendSignal(signalNumber);

    if (waitForExit(timeoutMs))
        return true;

    sendSignal(SIGKILL);
    reap(true);
    return false;
}
} // namespace zeltest
