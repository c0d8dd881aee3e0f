#pragma once

#include "framework/core/setup/Effect.h"
#include "framework/core/processor/PluginAutomation.h"
#include "framework/core/processor/PluginCore.h"
#include "framework/core/setup/PluginSetup.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// Test doubles of the core's collaborators: an engine that adds a known constant to its input,
// a setup with a few parameters that logs its deletion, a concrete core, and the product's
// factories (createPluginSetup, createPluginResources).
namespace coretest
{
/** What the test resources factory does and did. Message thread. */
struct ResourcesFactory
{
    /** When set, the factory makes no resources, as the product's does when they fail. */
    static inline bool fails = false;
    static inline int calls = 0;
    static constexpr const char* failureMessage = "The test resources were refused";
};

/** A plain parameter whose value is its own normalised value (0..1), with a mode. It is not
    an engine parameter, so nothing is sent to the engine. */
class UnitParameter : public kp::Parameter
{
public:
    UnitParameter(const juce::String& id, const juce::String& name, float defaultValue);

    Parameter* clone() const override { return new UnitParameter(*this); }
    int getType() const override;
    bool isNormalisable() const override { return true; }
    bool isDiscrete() const override { return false; }
    bool setNormalisedValue(float normalisedValue) override { return setValue(normalisedValue); }
    bool setValue(float newValue) override;
    bool setMode(int newMode) override;
    float getNormalisedValue() const override { return value; }
    float getValue() const override { return value; }
    float getDefaultValue() const override { return defaultValue; }
    float getDefaultNormalisedValue() const override { return defaultValue; }
    int getMode() const override { return mode; }

private:
    UnitParameter(const UnitParameter&) = default;

    const float defaultValue;
    float value;
    int mode = 0;
};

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
    /** Whether the last process call ran with denormals flushed to zero. */
    std::atomic<bool> ranWithDenormalsFlushed{false};
    std::atomic<int> sidechainChannels{-1};
    std::atomic<int> setBpmCalls{0};
    std::atomic<float> bpm{120.0f};
    std::atomic<double> beatPosition{0.0};
    /** Latency reported for a block size; 0 by default. */
    std::function<int(int)> latency;
};

/** A setup with an OffsetEngine, prepared for stereo at 44100 Hz, and one effect "TEST" with
    the parameters "time" and "feedback" (UnitParameter, 0.5 and 0.25), "power" (a non-preset
    switch, on) and "meter" (UnitParameter not saved in the state). Its state is the element
    "setup" with "version" 1, "setup_bpm" and the effect; other elements are refused before
    anything changes. Its tail ends after tailSeconds of spilling. */
class OffsetSetup : public kp::PluginSetup
{
public:
    static constexpr const char* refusalMessage = "Not a state of this setup";

    explicit OffsetSetup(float offset, SetupLog* log = nullptr, float tailSeconds = 1.0e9f);
    ~OffsetSetup() override;

    bool isSpilloverFinished(float secondsSpilled) override;
    void spilloverStarted() override;
    kp::Parameter* findParameter(const kp::ParameterAddress& address) override;
    juce::XmlElement* createXml() override;
    juce::Result loadFromXml(const juce::XmlElement& xml, int mode) override;
    Engine* getEngine() override { return &engine; }

    OffsetEngine engine;
    kp::Effect effect{"TEST", "Test", -1, {}};

private:
    SetupLog* const log;
    const float tailSeconds;
};

/** The stereo layout that OffsetSetup is prepared for. */
juce::AudioProcessor::BusesLayout stereoLayout();

/** A concrete core over the test setups (createPluginSetup gives an OffsetSetup adding
    firstSetupOffset). It records what reaches its hooks on the message thread. Built with
    construction complete. */
class TestCore : public kp::PluginCore
{
public:
    static constexpr float firstSetupOffset = 1.0f;

    explicit TestCore(const Settings& settings = Settings());

    OffsetEngine& currentEngine();
    OffsetSetup& currentSetup();

    bool handleMidiMessage(const juce::MidiMessage& message) override;
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void setupWillBeInstalled(int mode, kp::PluginSetup* newSetup) override;
    void setupInstalled(int mode, kp::PluginSetup* previousSetup) override;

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
    void updateFromParameter() override { ++updates; }
    void applyValueToCore(bool changed) override;

    const kp::ParameterAddress address;
    /** Calls of updateFromParameter (the core echoing a value to the host). */
    int updates = 0;
    std::atomic<int> applications{0};
    std::atomic<int> applicationsOffMessageThread{0};
    std::atomic<float> lastApplied{-1.0f};
    std::atomic<bool> lastChanged{false};
};

/** Writes every core notification it gets into calls, e.g. "dirty", "source", "undo",
    "loading", "loaded 1", "loading done", "value time", "mode time", "began time",
    "ended time" (bpm, layout and rate are left out). It also notes the thread of each state
    load. Add it with core.addListener. */
struct RecordingListener : kp::PluginCore::Listener
{
    void undoHistoryChanged(kp::PluginCore*) override { calls.add("undo"); }
    void stateLoaded(kp::PluginCore*, int mode) override;
    void stateLoading(kp::PluginCore*, bool finished) override;
    void sourceChanged(kp::PluginCore*) override { calls.add("source"); }
    void dirtyChanged(kp::PluginCore*) override { calls.add("dirty"); }
    void parameterValueChanged(kp::PluginCore*, const kp::ParameterAddress& address,
                               void* sender) override;
    void parameterModeChanged(kp::PluginCore*, const kp::ParameterAddress& address,
                              void* sender) override;
    void parameterGestureBegan(kp::PluginCore*, const kp::ParameterAddress& address) override;
    void parameterGestureEnded(kp::PluginCore*, const kp::ParameterAddress& address) override;

    /** The calls joined by ", ", then cleared. */
    juce::String take();

    juce::StringArray calls;
    void* lastSender = nullptr;
    std::atomic<int> loadsOffMessageThread{0};
};

/** Runs the message loop until the condition holds or the time-out passes. */
bool dispatchUntil(const std::function<bool()>& condition, int timeoutMs = 2000);
} // namespace coretest
