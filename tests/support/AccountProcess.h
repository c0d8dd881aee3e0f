#pragma once

#include "TemporaryAccount.h"

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace zeltest
{
/** A program started as a TemporaryAccount (or as this process's own user when it is not root),
    with an environment of its own, its output going to a log file. The object ends the program
    (SIGKILL) if it still runs when the object goes.

    All calls on the thread that made the object. */
class AccountProcess
{
public:
    struct Launch
    {
        /** The program (a full path, or a name searched in $PATH) and its arguments. */
        juce::StringArray arguments;
        /** The whole environment of the program, as "NAME=value" lines. */
        juce::StringArray environment;
        /** Where the program's standard output and error go (appended). */
        juce::File logFile;
        /** A descriptor of this process that the program gets as descriptor 3, or -1. */
        int descriptorForChild = -1;
    };

    /** Starts the program; check isStarted(). */
    AccountProcess(const TemporaryAccount& account, const Launch& launch);
    ~AccountProcess();

    /** The full path of a program found in $PATH, or an empty path. */
    static juce::File findProgram(const juce::String& name);

    bool isStarted() const noexcept { return pid > 0; }
    pid_t getPid() const noexcept { return pid; }

    /** True while the program has not ended. */
    bool isRunning();

    /** Waits up to timeoutMs for the program to end; true when it has ended. */
    bool waitForExit(int timeoutMs);

    /** The exit code of an ended program, or 128 + the signal that ended it; -1 while it runs. */
    int getExitCode() const noexcept { return exitCode; }

    /** Sends a signal to the running program. */
    bool sendSignal(int signalNumber);

    /** Sends signalNumber and waits up to timeoutMs; a program still running then is killed.
        True when it ended within the time. */
    bool stop(int signalNumber, int timeoutMs);

private:
    void reap(bool wait);

    pid_t pid = -1;
    int exitCode = -1;
    bool ended = false;

    JUCE_DECLARE_NON_COPYABLE(AccountProcess)
};
} // namespace zeltest
