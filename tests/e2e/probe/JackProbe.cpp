// A small JACK client of the end-to-end tests. It talks to the server named by
// JACK_DEFAULT_SERVER and never starts one.
//
//   zel_e2e_jack_probe check <name>
//       exits 0 when a client can be opened.
//   zel_e2e_jack_probe ports <name>
//       prints the names of all ports, one a line.
//   zel_e2e_jack_probe measure <name> <target> <prefix> <settleSeconds> <recordSeconds> <amplitude>
//                              <signal|silence>
//       waits for the target client's in_1, in_2, out_1 and out_2, connects its own out_1/out_2
//       to them and their outputs to its in_1/in_2 and waits until the connections stand and,
//       with "signal", until audio flows (both outputs of the target carry samples other than
//       0 for several cycles in a row). Then it lets settleSeconds pass, plays one impulse of
//       the amplitude on both outputs and records both inputs, from the moment it was ready
//       until recordSeconds after the impulse. Writes <prefix>.f32 (the two channels one after
//       the other, 32-bit floats) and <prefix>.txt ("key value" lines: sampleRate, bufferSize,
//       frames, impulseFrame, xruns).
//
// Exit codes: 0 done, 1 bad arguments or I/O failure, 2 no server, 3 no target ports or
// connections, 4 time-out, 5 no audio from the target.

#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr int exitDone = 0, exitBadArguments = 1, exitNoServer = 2, exitNoTarget = 3,
              exitTimedOut = 4, exitNoAudio = 5;
constexpr int numChannels = 2;
constexpr double targetWaitSeconds = 15.0;
constexpr double extraWaitSeconds = 10.0;
// A loaded machine makes JACK skip cycles of a client now and then; those carry silence.
constexpr double audioWaitSeconds = 20.0;
constexpr int flowingCyclesNeeded = 2; // cycles in a row with signal on both target outputs
constexpr auto pollInterval = std::chrono::milliseconds(10);

jack_client_t* openClient(const std::string& name)
{
    jack_status_t status{};
    return jack_client_open(
        name.c_str(), static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), &status);
}

/** Plays the impulse and records; process() runs on JACK's thread and touches only what the
    constructor allocated. */
class JackProbe
{
public:
    JackProbe(jack_client_t* clientIn, double settleSeconds, double recordSeconds, float amplitude,
              bool waitForSignal)
        : client(clientIn), sampleRate(jack_get_sample_rate(client)), needsSignal(waitForSignal),
          impulseFrame(static_cast<size_t>(settleSeconds * sampleRate)),
          totalFrames(impulseFrame + static_cast<size_t>(recordSeconds * sampleRate)),
          impulseAmplitude(amplitude)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const auto number = std::to_string(c + 1);
            inputs[c] = jack_port_register(client, ("in_" + number).c_str(),
                                           JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
            outputs[c] = jack_port_register(client, ("out_" + number).c_str(),
                                            JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
            recorded[c].assign(totalFrames, 0.0f);
        }

        jack_set_process_callback(client, processCallback, this);
        jack_set_xrun_callback(client, xrunCallback, this);
    }

    bool hasPorts() const
    {
        for (int c = 0; c < numChannels; ++c)
            if (inputs[c] == nullptr || outputs[c] == nullptr)
                return false;
        return true;
    }

    /** Connects to the target's ports both ways and waits until JACK reports every
        connection, then lets the process callback look for the target's audio. */
    bool connectTo(const std::string& target)
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const auto number = std::to_string(c + 1);
            if (jack_connect(client, jack_port_name(outputs[c]),
                             (target + ":in_" + number).c_str()) != 0 ||
                jack_connect(client, (target + ":out_" + number).c_str(),
                             jack_port_name(inputs[c])) != 0)
                return false;
        }

        const auto connected = [&]
        {
            for (int c = 0; c < numChannels; ++c)
            {
                const auto number = std::to_string(c + 1);
                if (!jack_port_connected_to(outputs[c], (target + ":in_" + number).c_str()) ||
                    !jack_port_connected_to(inputs[c], (target + ":out_" + number).c_str()))
                    return false;
            }
            return true;
        };

        if (!waitFor(connected, targetWaitSeconds))
            return false;

        armed.store(true);
        return true;
    }

    /** Until the target's audio flows (or at once, when no signal is expected). */
    bool waitUntilReady() const
    {
        return waitFor([this] { return ready.load(); }, audioWaitSeconds);
    }

    bool waitUntilDone(double timeoutSeconds) const
    {
        return waitFor([this] { return done.load(); }, timeoutSeconds);
    }

    bool write(const std::string& prefix) const
    {
        std::ofstream samples(prefix + ".f32", std::ios::binary);
        for (const auto& channel : recorded)
            samples.write(reinterpret_cast<const char*>(channel.data()),
                          static_cast<std::streamsize>(channel.size() * sizeof(float)));

        std::ofstream report(prefix + ".txt");
        report << "sampleRate " << sampleRate << "\nbufferSize " << jack_get_buffer_size(client)
               << "\nframes " << totalFrames << "\nimpulseFrame " << impulseFrame << "\nxruns "
               << xruns.load() << "\n";

        return samples.good() && report.good();
    }

    double getDuration() const { return static_cast<double>(totalFrames) / sampleRate; }

private:
    static int processCallback(jack_nframes_t numFrames, void* self)
    {
        static_cast<JackProbe*>(self)->process(numFrames);
        return 0;
    }

    static int xrunCallback(void* self)
    {
        auto& probe = *static_cast<JackProbe*>(self);
        if (probe.ready.load() && !probe.done.load())
            ++probe.xruns;
        return 0;
    }

    template <typename Condition>
    static bool waitFor(Condition&& condition, double timeoutSeconds)
    {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(pollInterval);
        }
        return true;
    }

    /** Whether every input carries a sample other than 0 in this cycle. */
    bool targetSounds(jack_nframes_t numFrames) const noexcept
    {
        for (int c = 0; c < numChannels; ++c)
        {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(inputs[c], numFrames));
            if (std::none_of(in, in + numFrames, [](float x) { return x != 0.0f; }))
                return false;
        }
        return true;
    }

    void process(jack_nframes_t numFrames) noexcept
    {
        if (armed.load() && !ready.load())
        {
            flowingCycles = targetSounds(numFrames) ? flowingCycles + 1 : 0;
            if (!needsSignal || flowingCycles >= flowingCyclesNeeded)
                ready.store(true);
        }

        const bool counting = ready.load() && !done.load();

        for (int c = 0; c < numChannels; ++c)
        {
            auto* out = static_cast<float*>(jack_port_get_buffer(outputs[c], numFrames));
            const auto* in = static_cast<const float*>(jack_port_get_buffer(inputs[c], numFrames));

            for (jack_nframes_t i = 0; i < numFrames; ++i)
            {
                const auto frame = position + i;
                out[i] = counting && frame == impulseFrame ? impulseAmplitude : 0.0f;
                if (counting && frame < totalFrames)
                    recorded[c][frame] = in[i];
            }
        }

        if (!counting)
            return;

        position += numFrames;
        if (position >= totalFrames)
            done.store(true);
    }

    jack_client_t* client;
    const double sampleRate;
    const bool needsSignal;
    const size_t impulseFrame, totalFrames;
    const float impulseAmplitude;
    jack_port_t* inputs[numChannels] = {};
    jack_port_t* outputs[numChannels] = {};
    std::vector<float> recorded[numChannels];
    size_t position = 0;   ///< JACK's thread only
    int flowingCycles = 0; ///< JACK's thread only
    std::atomic<bool> armed{false}, ready{false}, done{false};
    std::atomic<int> xruns{0};
};

bool waitForTargetPorts(jack_client_t* client, const std::string& target)
{
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(targetWaitSeconds);

    for (;;)
    {
        bool all = true;
        for (const char* port : {":in_1", ":in_2", ":out_1", ":out_2"})
            all = all && jack_port_by_name(client, (target + port).c_str()) != nullptr;

        if (all)
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(pollInterval);
    }
}

int measure(jack_client_t* client, const std::string& target, const std::string& prefix,
            double settleSeconds, double recordSeconds, float amplitude, bool waitForSignal)
{
    JackProbe probe(client, settleSeconds, recordSeconds, amplitude, waitForSignal);

    if (!probe.hasPorts())
        return exitBadArguments;
    if (!waitForTargetPorts(client, target))
    {
        std::cerr << "the ports of " << target << " did not appear\n";
        return exitNoTarget;
    }
    if (jack_activate(client) != 0 || !probe.connectTo(target))
    {
        std::cerr << "could not connect to " << target << "\n";
        return exitNoTarget;
    }
    if (!probe.waitUntilReady())
    {
        std::cerr << "no audio came from " << target << "\n";
        jack_deactivate(client);
        return exitNoAudio;
    }

    const bool finished = probe.waitUntilDone(probe.getDuration() + extraWaitSeconds);
    jack_deactivate(client);

    if (!finished)
        return exitTimedOut;
    return probe.write(prefix) ? exitDone : exitBadArguments;
}

int listPorts(jack_client_t* client)
{
    if (const char** ports = jack_get_ports(client, nullptr, nullptr, 0))
    {
        for (auto** port = ports; *port != nullptr; ++port)
            std::cout << *port << "\n";
        jack_free(ports);
    }
    return exitDone;
}
} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);

    if (args.size() < 2)
        return exitBadArguments;

    const auto& mode = args[0];
    const bool isMeasure =
        mode == "measure" && args.size() == 8 && (args[7] == "signal" || args[7] == "silence");

    if (!isMeasure && mode != "check" && mode != "ports")
        return exitBadArguments;

    auto* client = openClient(args[1]);

    if (client == nullptr)
        return exitNoServer;

    int result = exitDone;

    if (mode == "ports")
        result = listPorts(client);
    else if (isMeasure)
        result =
            measure(client, args[2], args[3], std::atof(args[4].c_str()),
                    std::atof(args[5].c_str()), static_cast<float>(std::atof(args[6].c_str())),
                    args[7] == "signal");

    jack_client_close(client);
    return result;
}
