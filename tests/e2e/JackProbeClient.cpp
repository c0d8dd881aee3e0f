/*
 * Launches the probe program as a new process for each request and turns its exit code and files
 * into results. Connection checks and measurements share one launcher that logs to the common
 * file, while the port listing launches its own process so that the output lands in a file it can
 * parse. Each launch takes a fresh client name from a counter, and failures come back as false, an
 * empty list or no value.
 */
#include "JackProbeClient.h"

#include <signal.h>
#include <unistd.h>

namespace zeltest
{
namespace
{
constexpr int quickRunTimeoutMs = 10000;
constexpr int measureOverheadMs = 50000; // waiting for the target's ports and audio included
constexpr int numChannels = 2;
} // namespace

// The account is kept by reference and must outlive this object; the environment is copied, so
// later changes to the caller's list have no effect here.
JackProbeClient::JackProbeClient(const TemporaryAccount& accountIn,
                                 const juce::StringArray& environmentIn,
                                 const juce::File& probeProgram, const juce::File& workFolderIn,
                                 const juce::File& logFileIn)
    : account(accountIn), environment(environmentIn), program(probeProgram),
      workFolder(workFolderIn), logFile(logFileIn)
{
}

juce::String JackProbeClient::makeClientName()
{
    // libjack shares client socket names between servers: unique per process and run.
    return "zel-e2e-probe-" + juce::String((int)getpid()) + "-" + juce::String(++runCount);
}

std::optional<int> JackProbeClient::run(const juce::StringArray& arguments, int timeoutMs)
{
    AccountProcess::Launch launch;
    launch.arguments = arguments;
    launch.arguments.insert(0, program.getFullPathName());
    launch.environment = environment;
    launch.logFile = logFile;

    AccountProcess process(account, launch);

    if (!process.isStarted() || !process.waitForExit(timeoutMs))
        return std::nullopt;

    return process.getExitCode();
}

bool JackProbeClient::canConnect()
{
    // An empty optional never equals 0, so a failed start or a timeout also counts as no
    // connection.
    return run({"check", makeClientName()}, quickRunTimeoutMs) == 0;
}

juce::StringArray JackProbeClient::listPorts()
{
    const auto listFile = workFolder.getNonexistentChildFile("ports", ".txt", false);
    AccountProcess::Launch launch;
    launch.arguments = {program.getFullPathName(), "ports", makeClientName()};
    launch.environment = environment;
    launch.logFile = listFile;

    AccountProcess process(account, launch);
    juce::StringArray ports;

    if (process.isStarted() && process.waitForExit(quickRunTimeoutMs) && process.getExitCode() == 0)
        ports.addLines(listFile.loadFileAsString());

    ports.removeEmptyStrings();
    listFile.deleteFile();
    return ports;
}

std::optional<JackProbeClient::Recording> JackProbeClient::measure(const juce::String& targetClient,
                                                                   Output output,
                                                                   double settleSeconds,
                                                                   double recordSeconds,
                                                                   float amplitude)
{
    const auto prefix = workFolder.getNonexistentChildFile("recording", "", false);
    const auto samplesFile = prefix.withFileExtension("f32");
    const auto reportFile = prefix.withFileExtension("txt");
    // Settling for 0.5 s and recording for 1 s, for example, gives 1500 + 50000 = 51500 ms.
    const auto timeoutMs = (int)((settleSeconds + recordSeconds) * 1000.0) + measureOverheadMs;

    const auto result =
        run({"measure", makeClientName(), targetClient, prefix.getFullPathName(),
             juce::String(settleSeconds), juce::String(recordSeconds), juce::String(amplitude),
             output == Output::signal ? "signal" : "silence"},
            timeoutMs);

    std::optional<Recording> recording;

    if (result == 0)
    {
        juce::StringPairArray report;
        // Each line is split at its first space: "frames 44100" becomes the key frames with the
        // value 44100.
        for (const auto& line : juce::StringArray::fromLines(reportFile.loadFileAsString()))
            report.set(line.upToFirstOccurrenceOf(" ", false, false),
                       line.fromFirstOccurrenceOf(" ", false, false));

        juce::MemoryBlock samples;
        samplesFile.loadFileAsData(samples);

        const auto frames = (size_t)report["frames"].getLargeIntValue();
        // The size must match exactly, or the copies below could read past the block: 44100 frames
        // in two channels of 4-byte floats need 352800 bytes. A report without a frames line reads
        // as 0 and gives no recording.
        if (frames > 0 && samples.getSize() == frames * numChannels * sizeof(float))
        {
            recording.emplace();
            recording->sampleRate = report["sampleRate"].getDoubleValue();
            recording->bufferSize = report["bufferSize"].getIntValue();
            recording->xruns = report["xruns"].getIntValue();
            recording->impulseFrame = (size_t)report["impulseFrame"].getLargeIntValue();

            const auto* data = static_cast<const float*>(samples.getData());
            // The channels lie one after the other, not interleaved: with 44100 frames, channel 1
            // takes samples 44100 to 88199.
            for (int c = 0; c < numChannels; ++c)
                recording->channels[c].assign(data + (size_t)c * frames,
                                              data + (size_t)(c + 1) * frames);
        }
    }

    // Both are removed whatever the outcome: the free-name search above looks only at the bare
    // prefix, so a later call can arrive at these same names.
    samplesFile.deleteFile();
    reportFile.deleteFile();
    return recording;
}
} // namespace zeltest
