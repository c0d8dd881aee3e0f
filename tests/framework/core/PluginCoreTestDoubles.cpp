/*
 * Implements doubles that make a plugin core's work observable: the engine adds a constant to its
 * input, so the output shows which setup produced it, and the other classes count and store the
 * calls that reach them. Several hooks also count calls made off the message thread, so a test can
 * check threading as well as values. Tests drive pending messages with dispatchUntil and then read
 * the counters.
 */
#include "PluginCoreTestDoubles.h"

namespace coretest
{
namespace
{
bool onMessageThread()
{
    // False also when no MessageManager exists; asking does not create one.
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

void OffsetEngine::process(float* const* outputs, const float* const* inputs,
                           int numSamples) noexcept
{
    // With offset 1, one input and two outputs, a first-channel sample of 0.25 gives 1.25 and the
    // second channel gives 1.0, without touching inputs[1].
    for (int channel = 0; channel < numOuts.load(); ++channel)
        for (int i = 0; i < numSamples; ++i)
            outputs[channel][i] = (channel < numIns.load() ? inputs[channel][i] : 0.0f) + offset;

    ++processCalls;
}

void OffsetEngine::prepare(int numInputChannels, int numOutputChannels, float sampleRate)
{
    numIns = numInputChannels;
    numOuts = numOutputChannels;
    preparedRate = sampleRate;
    // Counted last, so a thread that sees the new count also sees the settings stored above.
    ++prepareCalls;
}

void OffsetEngine::setBpm(float newBpm)
{
    bpm = newBpm;
    ++setBpmCalls;
}

int OffsetEngine::getLatencySamples(int blockSize)
{
    // An empty std::function would throw when called, so it is tested first.
    return latency ? latency(blockSize) : 0;
}

juce::AudioProcessor::BusesLayout stereoLayout()
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    return layout;
}

OffsetSetup::OffsetSetup(float offset, SetupLog* setupLog, float tail)
    : engine(offset), log(setupLog), tailSeconds(tail)
{
    setBusesLayout(stereoLayout());
    setSampleRate(44100.0f);
}

OffsetSetup::~OffsetSetup()
{
    if (log == nullptr)
        return;

    ++log->deleted;

    if (!onMessageThread())
        ++log->deletedOffMessageThread;
}

bool OffsetSetup::isSpilloverFinished(float secondsSpilled)
{
    // The default tail of 1.0e9 seconds keeps a setup spilling for longer than a test can run.
    return secondsSpilled >= tailSeconds;
}

void OffsetSetup::spilloverStarted()
{
    if (log != nullptr)
        ++log->spilloverStarts;
}

TestCore::TestCore(const Settings& settings) : kp::PluginCore(settings)
{
    markConstructionComplete();
}

OffsetEngine& TestCore::currentEngine()
{
    // The cast is unchecked: every setup given to this core must be an OffsetSetup.
    return static_cast<OffsetSetup*>(getSetup())->engine;
}

void TestCore::handleHostSetStateInformation(const juce::MemoryBlock& state)
{
    statesReceived.add(state);
}

bool TestCore::handleMidiMessage(const juce::MidiMessage& message)
{
    if (!onMessageThread())
        ++midiOffMessageThread;

    midiReceived.add(message);
    return false;
}

void TestCore::setupWillBeInstalled(int mode, kp::PluginSetup*)
{
    lastInstallMode = mode;
    // Both install hooks share this counter, so one call to each adds 2.
    ++installHooks;
}

void TestCore::setupInstalled(int mode, kp::PluginSetup*)
{
    lastInstallMode = mode;
    ++installHooks;
}

RecordingAutomation::RecordingAutomation(kp::PluginCore& core, const juce::String& parameterId)
    : kp::PluginAutomation(core, "za" + parameterId, parameterId, 0.5f), address(parameterId)
{
}

bool RecordingAutomation::refersTo(const kp::ParameterAddress& other) const
{
    return other == address;
}

void RecordingAutomation::applyValueToCore(bool changed)
{
    if (!onMessageThread())
        ++applicationsOffMessageThread;

    lastApplied = getValue();
    lastChanged = changed;
    ++applications;
}

bool dispatchUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    // The condition is tested before the clock, so one that already holds succeeds even with a
    // time-out of 0. It is tested again after each 5 ms slice of the message loop.
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
    }

    return true;
}
} // namespace coretest

kp::PluginSetup* createPluginSetup()
{
    return new coretest::OffsetSetup(coretest::TestCore::firstSetupOffset);
}
