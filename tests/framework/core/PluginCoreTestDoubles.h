#pragma once

#include "framework/core/PluginAutomation.h"
#include "framework/core/PluginCore.h"
#include "framework/core/PluginSetup.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// Test doubles of the core's collaborators: an engine that adds a known constant to its input,
// a setup that logs its deletion, and a concrete core.
namespace coretest
{
/** What happened to the setups that share it. Any thread. */
struct SetupLog
{
    std::atomic<int> deleted{0};
    std::atomic<int> deletedOffMessageThread{0};
    std::atomic<int> spilloverStarts{0};
};

/** Output = input (0 beyond the prepared inputs) + offset on every prepared output. */
class OffsetEngine : public kp::PluginSetup::Engine
{
public:
    explicit OffsetEngine(float offsetToAdd) : offset(offsetToAdd) {}

    void process(float* const* outputs, const float* const* inputs,
                 int numSamples) noexcept override;
    void prepare(int numInputChannels, int numOutputChannels, float sampleRate) override;
    void setSidechainChannels(int numChannels) override { sidechainChannels = numChannels; }
    void setBpm(float bpm) override;
    void setBeatPosition(double beats) override { beatPosition = beats; }
    int getLatencySamples(int blockSize) override;
    float setParameter(const kp::ParameterAddress&, int, float value) override { return value; }
    void decayForSilence(int) override {}

    const float offset;
    std::atomic<int> numIns{2};
    std::atomic<int> numOuts{2};
    std::atomic<float> preparedRate{44100.0f};
    std::atomic<int> prepareCalls{0};
    std::atomic<int> processCalls{0};
    std::atomic<int> sidechainChannels{-1};
    std::atomic<int> setBpmCalls{0};
    std::atomic<float> bpm{120.0f};
    std::atomic<double> beatPosition{0.0};
    /** Latency reported for a block size; 0 by default. */
    std::function<int(int)> latency;
};

/** A setup with an OffsetEngine and no parameters, prepared for stereo at 44100 Hz. Its tail
    ends after tailSeconds of spilling. */
class OffsetSetup : public kp::PluginSetup
{
public:
    explicit OffsetSetup(float offset, SetupLog* log = nullptr, float tailSeconds = 1.0e9f);
    ~OffsetSetup() override;

    bool isSpilloverFinished(float secondsSpilled) override;
    void spilloverStarted() override;
    kp::Parameter* findParameter(const kp::ParameterAddress&) override { return nullptr; }
    juce::XmlElement* createXml() override { return new juce::XmlElement("setup"); }
    juce::Result loadFromXml(const juce::XmlElement&, int) override { return juce::Result::ok(); }
    Engine* getEngine() override { return &engine; }

    OffsetEngine engine;

private:
    SetupLog* const log;
    const float tailSeconds;
};

/** The stereo layout that OffsetSetup is prepared for. */
juce::AudioProcessor::BusesLayout stereoLayout();

/** A concrete core over the test setups (createPluginSetup gives an OffsetSetup adding
    firstSetupOffset). It records what reaches its hooks on the message thread. */
class TestCore : public kp::PluginCore
{
public:
    static constexpr float firstSetupOffset = 1.0f;

    explicit TestCore(const Settings& settings = Settings());

    OffsetEngine& currentEngine();

    void getStateInformation(juce::MemoryBlock&) override {}
    void handleHostSetStateInformation(const juce::MemoryBlock& state) override;
    bool handleMidiMessage(const juce::MidiMessage& message) override;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void setupWillBeInstalled(int mode, kp::PluginSetup* newSetup) override;
    void setupInstalled(int mode, kp::PluginSetup* previousSetup) override;

    juce::Array<juce::MemoryBlock> statesReceived;
    juce::Array<juce::MidiMessage> midiReceived;
    std::atomic<int> midiOffMessageThread{0};
    std::atomic<int> installHooks{0};
    std::atomic<int> lastInstallMode{-1};
};

/** A host parameter whose applications to the core are recorded. */
class RecordingAutomation : public kp::PluginAutomation
{
public:
    RecordingAutomation(kp::PluginCore& core, const juce::String& parameterId);

    bool refersTo(const kp::ParameterAddress& address) const override;
    void updateFromParameter() override {}
    void applyValueToCore(bool changed) override;

    const kp::ParameterAddress address;
    std::atomic<int> applications{0};
    std::atomic<int> applicationsOffMessageThread{0};
    std::atomic<float> lastApplied{-1.0f};
    std::atomic<bool> lastChanged{false};
};

/** Runs the message loop until the condition holds or the time-out passes. */
bool dispatchUntil(const std::function<bool()>& condition, int timeoutMs = 2000);
} // namespace coretest
