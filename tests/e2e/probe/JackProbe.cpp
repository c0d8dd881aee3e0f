// A small JACK client of the end-to-end tests. It talks to the server named by
// JACK_DEFAULT_SERVER and never starts one.
//
//   zel_e2e_jack_probe check <name>
//       exits 0 when a client can be opened.
//   zel_e2e_jack_probe ports <name>
//       prints the names of all ports, one a line.
//   zel_e2e_jack_probe measure <name> <target> <prefix> <settleSeconds> <recordSeconds> <amplitude>
//       waits for the target client's in_1, in_2, out_1 and out_2, connects its own out_1/out_2
//       to them and their outputs to its in_1/in_2, lets settleSeconds pass, plays one impulse
//       of the amplitude on both outputs and records both inputs, from the moment the
//       connections stand until recordSeconds after the impulse. Writes <prefix>.f32 (the two
//       channels one after the other, 32-bit floats) and <prefix>.txt ("key value" lines:
//       sampleRate, bufferSize, frames, impulseFrame, xruns).
//
// Exit codes: 0 done, 1 bad arguments or I/O failure, 2 no server, 3 no target ports, 4 time-out.

#include <jack/jack.h>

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
              exitTimedOut = 4;
constexpr int numChannels = 2;
constexpr double targetWaitSeconds = 15.0;
constexpr double extraWaitSeconds = 10.0;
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
    JackProbe(jack_client_t* clientIn, double settleSeconds, double recordSeconds, float amplitude)
        : client(clientIn), sampleRate(jack_get_sample_rate(client)),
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

    /** Connects to the target's ports both ways, then starts counting frames. */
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

        armed.store(true);
        return true;
    }

    bool waitUntilDone(double timeoutSeconds) const
    {
        const auto end =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (!done.load())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            std::this_thread::sleep_for(pollInterval);
        }
        return true;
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
        if (probe.armed.load() && !probe.done.load())
            ++probe.xruns;
        return 0;
    }

    void process(jack_nframes_t numFrames) noexcept
    {
        const bool counting = armed.load() && !done.load();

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
    const size_t impulseFrame, totalFrames;
    const float impulseAmplitude;
    jack_port_t* inputs[numChannels] = {};
    jack_port_t* outputs[numChannels] = {};
    std::vector<float> recorded[numChannels];
    size_t position = 0; ///< JACK's thread only
    std::atomic<bool> armed{false}, done{false};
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
            double settleSeconds, double recordSeconds, float amplitude)
{
    JackProbe probe(client, settleSeconds, recordSeconds, amplitude);

    if (!probe.hasPorts())
        return exitBadArguments;
    if (!waitForTargetPorts(client, target))
        return exitNoTarget;
    if (jack_activate(client) != 0 || !probe.connectTo(target))
        return exitNoTarget;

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
    const bool isMeasure = mode == "measure" && args.size() == 7;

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
                    std::atof(args[5].c_str()), static_cast<float>(std::atof(args[6].c_str())));

    jack_client_close(client);
    return result;
}
