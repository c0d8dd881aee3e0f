#pragma once

#include "support/AccountProcess.h"

#include <optional>
#include <vector>

namespace zeltest
{
/** Runs the tests' JACK client (the zel_e2e_jack_probe program) as the account, against the
    server its environment names, and reads back what it recorded. Each run uses a client
    name of its own. */
class JackProbeClient
{
public:
    /** What one measurement recorded from the target's outputs. */
    struct Recording
    {
        double sampleRate = 0.0;
        int bufferSize = 0;
        int xruns = 0;
        /** Frame of the recording at which the impulse went out. */
        size_t impulseFrame = 0;
        /** out_1 and out_2 of the target, from the moment the connections stood. */
        std::vector<float> channels[2];
    };

    /** workFolder must be writable by the account; logFile collects the client's messages. */
    JackProbeClient(const TemporaryAccount& account, const juce::StringArray& environment,
                    const juce::File& probeProgram, const juce::File& workFolder,
                    const juce::File& logFile);

    /** True when a client can talk to the server now. */
    bool canConnect();

    /** The names of all ports of the server. */
    juce::StringArray listPorts();

    /** What the target's outputs carry before the impulse: its own signal (a running
        effect's low noise), which the measurement waits for, or silence. */
    enum class Output
    {
        signal,
        silence
    };

    /** Waits for the target client's ports, connects to them and waits until the connections
        stand and, for a target that gives a signal, until its audio flows; then plays one
        impulse of the given amplitude into in_1 and in_2 after settleSeconds and records out_1
        and out_2 until recordSeconds after it. Nothing when the ports did not appear, no audio
        came or the client failed (its log says which). */
    std::optional<Recording> measure(const juce::String& targetClient, Output output,
                                     double settleSeconds, double recordSeconds, float amplitude);

private:
    std::optional<int> run(const juce::StringArray& arguments, int timeoutMs);
    juce::String makeClientName();

    const TemporaryAccount& account;
    const juce::StringArray environment;
    const juce::File program, workFolder, logFile;
    int runCount = 0;

    JUCE_DECLARE_NON_COPYABLE(JackProbeClient)
};
} // namespace zeltest
