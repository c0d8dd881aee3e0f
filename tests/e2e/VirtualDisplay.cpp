/*
 * Starts an X server under a test account and learns its display number through a pipe. The
 * constructor gives the write end to the child, blocks in readLine until a number arrives and
 * builds the name from it. Failures are not thrown: the name stays empty and isRunning() returns
 * false, so check that before using the display.
 */
#include "VirtualDisplay.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace zeltest
{
namespace
{
constexpr int startTimeoutMs = 15000;
constexpr int stopTimeoutMs = 5000;

/** Reads one line from fd, waiting up to timeoutMs in all. */
juce::String readLine(int fd, int timeoutMs)
{
    // One deadline covers the whole line, and each poll gets only the time left. A time-out, error
    // or end of file discards a partial line.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    juce::String line;

    for (;;)
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (now >= end)
            return {};

        pollfd request{fd, POLLIN, 0};
        if (poll(&request, 1, (int)(end - now)) <= 0)
            return {};

        char c = 0;
        if (read(fd, &c, 1) != 1)
            return {};
        if (c == '\n')
            return line;
        line += juce::String::charToString((juce::juce_wchar)(unsigned char)c);
    }
}
} // namespace

VirtualDisplay::VirtualDisplay(const TemporaryAccount& account, const juce::File& logFile,
                               int width, int height)
{
    int pipeEnds[2] = {-1, -1};
    if (pipe(pipeEnds) != 0)
        return;

    AccountProcess::Launch launch;
    launch.arguments = {
        "Xvfb",      "-displayfd", "3",
        "-nolisten", "tcp",        "-noreset",
        "-screen",   "0",          juce::String(width) + "x" + juce::String(height) + "x24"};
    launch.environment = {"HOME=" + account.getHomeFolder().getFullPathName(),
                          "PATH=/usr/bin:/bin"};
    launch.logFile = logFile;
    launch.descriptorForChild = pipeEnds[1];

    server = std::make_unique<AccountProcess>(account, launch);
    // While this copy stayed open, a server that died early would give no end of file, and
    // readLine would wait its full 15 seconds.
    close(pipeEnds[1]);

    if (server->isStarted())
    {
        const auto number = readLine(pipeEnds[0], startTimeoutMs).trim();
        // An empty string passes containsOnly, hence the second test. The answer "3" becomes ":3".
        if (number.containsOnly("0123456789") && number.isNotEmpty())
            name = ":" + number;
    }

    close(pipeEnds[0]);
}

VirtualDisplay::~VirtualDisplay()
{
    if (server != nullptr)
        server->stop(SIGTERM, stopTimeoutMs);
}

bool VirtualDisplay::isRunning() const
{
    return server != nullptr && name.isNotEmpty() && server->isRunning();
}
} // namespace zeltest
