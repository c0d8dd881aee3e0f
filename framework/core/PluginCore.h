#pragma once

#include "framework/core/HostEventsReceiver.h"
#include "framework/core/ParameterAddress.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>

namespace kp
{
class PluginAutomation;
class PluginSetup;

/** The audio processor every product of the framework derives from.

    It runs the current setup and its spill-over slots through the engine host, carries MIDI
    and host state to the message thread, follows the host's tempo, bus layout and sample rate,
    reports the engine's latency and holds the host-automation parameters.

    Threads: processBlock() and processBlockBypassed() run on the audio thread inside the
    processor's callback lock and take no other lock but the host-event queue's while posting
    MIDI; they neither allocate nor free. prepareToPlay() and processorLayoutsChanged() run
    wherever the host calls them. Everything else, listeners included, belongs to the message
    thread; the notifications raised by the audio thread reach the listeners there. */
class PluginCore : public juce::VSTCallbackHandler,
                   public juce::AudioProcessor,
                   public HostEventsReceiver::Delegate
{
public:
    /** Construction settings, built once by the product in builder style. */
    class Settings
    {
    public:
        /** Stereo buses "Input" and "Output", beat-position forwarding on, an undo point at the
            end of each gesture, no engine latency reporting, 4 spill-over slots. */
        Settings();

        Settings withBusesProperties(const juce::AudioProcessor::BusesProperties& value) const;
        Settings withBeatPositionForwarding(bool value) const;
        Settings withUndoPointOnGestureEnd(bool value) const;
        Settings withEngineLatencyReporting(bool value) const;

        const juce::AudioProcessor::BusesProperties& getBusesProperties() const noexcept
        {
            return busesProperties;
        }
        bool hasBeatPositionForwarding() const noexcept { return beatPositionForwarding; }
        bool hasUndoPointOnGestureEnd() const noexcept { return undoPointOnGestureEnd; }
        bool hasEngineLatencyReporting() const noexcept { return engineLatencyReporting; }
        int getSpilloverSlotCount() const noexcept { return spilloverSlotCount; }

    private:
        juce::AudioProcessor::BusesProperties busesProperties;
        bool beatPositionForwarding = true;
        bool undoPointOnGestureEnd = true;
        bool engineLatencyReporting = false;
        int spilloverSlotCount = 4;
    };

    /** Everything that follows the core. Every notification goes from the last registered
        listener to the first, on the message thread; sender is the object that caused a
        change, or null. */
    class Listener
    {
    public:
        virtual ~Listener() = default;

        virtual void bpmChanged(PluginCore*) {}
        virtual void busesLayoutChanged(PluginCore*) {}
        virtual void sampleRateChanged(PluginCore*) {}
        virtual void undoHistoryChanged(PluginCore*) {}
        virtual void stateLoaded(PluginCore*, int /*mode*/) {}
        virtual void stateLoading(PluginCore*, bool /*finished*/) {}
        virtual void sourceChanged(PluginCore*) {}
        virtual void dirtyChanged(PluginCore*) {}
        virtual void parameterChanged(PluginCore*, const ParameterAddress&, void* /*sender*/) {}
        virtual void parameterValueChanged(PluginCore* core, const ParameterAddress& address,
                                           void* sender)
        {
            parameterChanged(core, address, sender);
        }
        virtual void parameterRangeChanged(PluginCore*, const ParameterAddress&, void*) {}
        virtual void parameterModeChanged(PluginCore* core, const ParameterAddress& address,
                                          void* sender)
        {
            parameterRangeChanged(core, address, sender);
        }
        virtual void parameterGestureBegan(PluginCore*, const ParameterAddress&) {}
        virtual void parameterGestureEnded(PluginCore*, const ParameterAddress&) {}
        /** Called by owners to bring a listener's widget up to date. */
        virtual void refresh() {}
        /** The widget carers' update operation. */
        virtual void refreshWidget() {}
    };

    class EngineHost;

    static constexpr float defaultBpm = 120.0f;

    /** Builds the engine host and installs the product's first setup (createPluginSetup)
        directly. Message thread. */
    explicit PluginCore(const Settings& settings);
    ~PluginCore() override;

    /** Called by the product factory after the most derived constructor returned. */
    void markConstructionComplete() noexcept { constructed = true; }

    /** The processor the host is given and that the audio callbacks run on. Call it only
        after markConstructionComplete(). Any thread. */
    juce::AudioProcessor* getProcessorForCallbacks() noexcept;

    /** The setup in the engine host's current slot. Any thread; the message thread uses it. */
    PluginSetup* getSetup() noexcept;
    const PluginSetup* getSetup() const noexcept;

    /** Message thread: how states load (read by the state loading). */
    void setLoadsStateInPlace(bool shouldLoadInPlace) noexcept;
    void setLocksCallbackDuringInPlaceLoad(bool shouldLock) noexcept;

    /** Message thread: hands a prepared setup to the audio thread. It becomes current at the
        start of the next block, or under the callback lock when no block comes within 250 ms;
        the replaced setup spills over and is deleted on the message thread later. Mode is the
        state-load mode given to the install hooks. Returns once the setup is installed. */
    void handOverSetup(std::unique_ptr<PluginSetup> setup, int mode);

    /** Message thread, during the product's construction: registers a host parameter; the
        processor takes ownership. */
    void addAutomation(PluginAutomation* automation);

    /** True when the audio thread processed a non-empty block less than that many
        milliseconds ago. Any thread. */
    bool hasProcessedAudioWithin(juce::uint32 milliseconds) const noexcept;

    /** Message thread. */
    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }
    using juce::AudioProcessor::addListener;
    using juce::AudioProcessor::removeListener;

    /** The host's tempo in beats per minute, 120 when the host gives none. Any thread. */
    float getHostBpm() const noexcept { return hostBpm.load(std::memory_order_relaxed); }

    /** Where the engine's tempo comes from: 0 the host, 1 the stored core tempo, 2 the setup's
        own tempo. Only source 0 follows the host's tempo changes. */
    int getTempoSource() const noexcept { return tempoSource.load(std::memory_order_relaxed); }
    void setTempoSource(int source) noexcept;

    /** Message thread: the last value (0..127) received for a MIDI controller on a channel
        (1..16), or -1 when none came yet. */
    int getMidiControllerValue(int channel, int controllerNumber) const noexcept;

    /** View state of the editor's components; lives as long as the core, never saved. */
    juce::NamedValueSet& getEditorProperties() noexcept { return editorProperties; }

    //==============================================================================
    juce::pointer_sized_int handleVstManufacturerSpecific(juce::int32 index,
                                                          juce::pointer_sized_int value, void* ptr,
                                                          float opt) override;

    /** A new component shown inside the editor shell; the caller owns it. */
    virtual juce::Component* createEditorContent();

    /** Whether changes of non-preset parameters leave the dirty flag alone. */
    virtual bool ignoresNonPresetParameterChanges() const { return true; }
    virtual bool nonPresetParameterChangesMakeDirty() const
    {
        return !ignoresNonPresetParameterChanges();
    }

    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }

    /** Message thread: one incoming MIDI message; MIDI does not change the sound. */
    virtual bool handleMidiMessage(const juce::MidiMessage& message);

    /** Hook after a state load of that mode. */
    virtual void stateLoaded(int mode);
    /** Hooks around a hand-over; they run where the installation runs (usually the audio
        thread, inside the callback lock). */
    virtual void setupWillBeInstalled(int mode, PluginSetup* newSetup);
    virtual void setupInstalled(int mode, PluginSetup* previousSetup);

    bool isBusesLayoutSupported(const BusesLayout& layout) const override;
    void processorLayoutsChanged() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void releaseResources() override {}

    /** Any host thread: queues a copy for the message thread; on the message thread it is
        handled before this returns. */
    void setStateInformation(const void* data, int sizeInBytes) override;

    int getNumPrograms() override { return 1; }
    void setCurrentProgram(int) override {}
    int getCurrentProgram() override { return 0; }
    void changeProgramName(int, const juce::String&) override {}
    const juce::String getProgramName(int) override { return {}; }

    double getTailLengthSeconds() const override { return 0.0; }

    /** Message thread: keeps controller values, then calls handleMidiMessage(). */
    void handleHostMidiMessage(const juce::MidiMessage& message) override;

protected:
    /** Takes the processor's bus layout and prepares the current setup for it. */
    void syncBusesLayout();
    /** Takes the processor's sample rate and prepares the current setup for it. */
    void syncSampleRate();

private:
    class BusesLayoutChangeNotifier;
    class SampleRateChangeNotifier;
    class BpmNotifierToPluginCoreListeners;

    void callListeners(void (Listener::*callback)(PluginCore*));
    void reportEngineLatency(int blockSize);
    void followPlayHead();

    bool constructed = false;
    bool loadsStateInPlace = true;
    bool locksCallbackDuringInPlaceLoad = true;
    juce::ListenerList<Listener> listeners;
    const bool engineLatencyReporting;
    int lastReportedLatency = 0;
    BusesLayout busesLayout;
    float sampleRate = 0.0f;
    std::unique_ptr<BusesLayoutChangeNotifier> busesLayoutChangeNotifier;
    std::unique_ptr<SampleRateChangeNotifier> sampleRateChangeNotifier;
    std::unique_ptr<BpmNotifierToPluginCoreListeners> bpmNotifier;
    std::atomic<int> tempoSource{0};
    std::atomic<float> hostBpm{defaultBpm};
    const bool beatPositionForwarding;
    double lastBeatPosition = 0.0;
    std::atomic<juce::uint32> audioTimeStamp{0};
    std::unique_ptr<EngineHost> engineHost;
    HostEventsReceiver hostEventsReceiver;
    juce::Array<PluginAutomation*> automations;
    juce::NamedValueSet editorProperties;
    std::array<juce::int8, 16 * 128> midiControllerValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginCore)
};
} // namespace kp

/** The product's setup factory: a new setup with every parameter pushed to its engine; the
    caller owns it. The core calls it for its first setup. */
kp::PluginSetup* createPluginSetup();
