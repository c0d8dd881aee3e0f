/*
 * Starts jackd as the account and polls it with the probe until a client connects, the server
 * exits or the time runs out; the ready flag stays false in the last two cases.
 */
#include "JackDummyServer.h"

#include <signal.h>

namespace zeltest
{
namespace
{
constexpr int startTimeoutMs = 15000;
constexpr int retryIntervalMs = 100;
constexpr int stopTimeoutMs = 5000;
} // namespace

JackDummyServer::JackDummyServer(const TemporaryAccount& account,
                                 const juce::StringArray& environment, const juce::File& logFile,
                                 JackProbeClient& probe)
{
    AccountProcess::Launch launch;
    // Order matters: what follows "-d dummy" goes to the driver, so --no-realtime has to come
    // before it.
    launch.arguments = {
        "jackd", "--no-realtime",           "-d", "dummy", "-r", juce::String(sampleRateHz),
        "-p",    juce::String(periodFrames)};
    launch.environment = environment;
    launch.logFile = logFile;

    server = std::make_unique<AccountProcess>(account, launch);

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)startTimeoutMs;

    // The deadline is checked only between probes, so a slow last attempt can run past the 15
    // seconds.
    while (server->isRunning() && juce::Time::getMillisecondCounter() < end)
    {
        if (probe.canConnect())
        {
            ready = true;
            return;
        }

        juce::Thread::sleep(retryIntervalMs);
    }
}

JackDummyServer::~JackDummyServer()
{
    server->stop(SIGINT, stopTimeoutMs);
}
} // namespace zeltest
