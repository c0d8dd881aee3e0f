#pragma once

#include "JackProbeClient.h"

#include <memory>

namespace zeltest
{
/** A JACK server with the dummy driver (44100 Hz, 512-frame periods, two capture and two
    playback ports that carry silence), run as the account under the server name that the
    environment's JACK_DEFAULT_SERVER gives; stopped with SIGINT, which lets it clean up. */
class JackDummyServer
{
public:
    static constexpr int sampleRateHz = 44100;
    static constexpr int periodFrames = 512;

    /** Starts the server and waits until the probe can connect. */
    JackDummyServer(const TemporaryAccount& account, const juce::StringArray& environment,
                    const juce::File& logFile, JackProbeClient& probe);
    ~JackDummyServer();

    /** True when the server runs and took clients. */
    bool isReady() const noexcept { return ready; }

private:
    std::unique_ptr<AccountProcess> server;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE(JackDummyServer)
};
} // namespace zeltest
