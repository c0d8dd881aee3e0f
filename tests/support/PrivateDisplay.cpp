#include "PrivateDisplay.h"

#include <X11/Xlib.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zeltest
{
namespace
{
constexpr int firstDisplayNumber = 200;
constexpr int displayNumbersTried = 200;
constexpr int startTimeoutMs = 10000;
constexpr int pollIntervalMs = 20;

juce::File lockFileFor(int number)
{
    return juce::File("/tmp/.X" + juce::String(number) + "-lock");
}

juce::File socketFor(int number)
{
    return juce::File("/tmp/.X11-unix").getChildFile("X" + juce::String(number));
}

bool hasExited(int process)
{
    int status = 0;
    return waitpid(process, &status, WNOHANG) == process;
}
} // namespace

PrivateDisplay::PrivateDisplay()
    : previousDisplay(juce::SystemStats::getEnvironmentVariable("DISPLAY", {}))
{
    // Spread over the numbers by process, so that tests starting together rarely collide.
    const auto offset = (int)(getpid() % displayNumbersTried);

    for (int i = 0; i < displayNumbersTried && !running; ++i)
    {
        const auto number = firstDisplayNumber + (offset + i) % displayNumbersTried;

        if (start(number))
        {
            running = true;
            setenv("DISPLAY", (":" + juce::String(number)).toRawUTF8(), 1);
        }
    }
}

PrivateDisplay::~PrivateDisplay()
{
    if (!running)
        return;

    stop();

    if (previousDisplay.isEmpty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", previousDisplay.toRawUTF8(), 1);
}

// A number in use has a lock file; Xvfb refuses one that another server took meanwhile, and
// then ends at once, so the next number is tried.
bool PrivateDisplay::start(int number)
{
    if (lockFileFor(number).exists() || socketFor(number).exists())
        return false;

    const auto name = ":" + juce::String(number);
    // -terminate: the server ends when its last client goes, so it cannot outlive a test
    // process that dies; the connection kept open here is that last client.
    const char* arguments[] = {"Xvfb", name.toRawUTF8(), "-screen",
                               "0",    "1920x1080x24",   "-nolisten",
                               "tcp",  "-terminate",     nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t process = -1;
    const auto spawned = posix_spawnp(&process, "Xvfb", &actions, nullptr,
                                      const_cast<char* const*>(arguments), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);

    if (!spawned)
        return false;

    serverProcess = process;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)startTimeoutMs;

    while (juce::Time::getMillisecondCounter() < deadline)
    {
        if (hasExited(serverProcess))
        {
            serverProcess = -1;
            return false;
        }

        // The socket appears a little before the server takes connections.
        if (socketFor(number).exists())
            if ((keepAlive = XOpenDisplay(name.toRawUTF8())) != nullptr)
                return true;

        juce::Thread::sleep(pollIntervalMs);
    }

    stop();
    return false;
}

// SIGTERM lets the server remove its lock file and socket.
void PrivateDisplay::stop()
{
    if (keepAlive != nullptr)
        XCloseDisplay(keepAlive);
    keepAlive = nullptr;

    if (serverProcess <= 0)
        return;

    kill(serverProcess, SIGTERM);

    int status = 0;
    while (waitpid(serverProcess, &status, 0) < 0 && errno == EINTR)
    {
    }

    serverProcess = -1;
}
} // namespace zeltest
