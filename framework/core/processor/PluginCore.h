#pragma once

#include "framework/core/processor/HostEventsReceiver.h"
#include "framework/core/parameters/ParameterAddress.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

namespace kp
{
class PluginAutomation;
class PluginSetup;
class PresetManager;

/** The audio processor every product of the framework derives from.

    It runs the current setup and its spill-over slots through the engine host, carries MIDI
    and host state to the message thread, follows the host's tempo, bus layout and sample rate,
    reports the engine's latency and holds the host-automation parameters.

    Threads: processBlock() and processBlockBypassed() run on the audio thread inside the
    processor's callback lock and take no other lock but the host-event queue's while posting
    MIDI; they neither allocate nor free. prepareToPlay() and processorLayoutsChanged() run
    wherever the host calls them. Everything else, listeners included, belongs to the message
    thread; the notifications raised by the audio thread reach the listeners there.

    Start-up: the first core of the process creates the global resources (createPluginResources);
    only when they are initialised does a core join the live-core set and build its engine host
    and first setup. A core without engine host is reached only through the failed-load
    placeholder that getProcessorForCallbacks() hands out. */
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
    class UndoHistory;

    static constexpr float defaultBpm = 120.0f;

    /** What a state is for: the host's save and restore (also the stand-alone window and the
        A/B slots), a preset (database presets and state files), an undo snapshot. */
    static constexpr int hostStateMode = 0;
    static constexpr int presetStateMode = 1;
    static constexpr int undoStateMode = 2;

    /** Where the engine's tempo comes from (getTempoSource()). */
    static constexpr int hostTempoSource = 0;
    static constexpr int coreTempoSource = 1;
    static constexpr int setupTempoSource = 2;

    /** With initialised global resources (the first core creates them): joins the live-core
        set, builds the engine host, installs the product's first setup (createPluginSetup)
        directly and resets the undo history to "Default state". Message thread. */
    explicit PluginCore(const Settings& settings);
    /** Deletes the engine host with every setup, then leaves the live-core set; the last core
        deletes the global resources. Message thread. */
    ~PluginCore() override;

    /** Called by the product factory after the most derived constructor returned. */
    void markConstructionComplete() noexcept { constructed = true; }

    /** The processor the host is given and that the audio callbacks run on: this core, or,
        when construction is incomplete or the global resources failed, a failed-load
        placeholder that owns this core. The first answer is kept. Call it only after
        markConstructionComplete(), first on the message thread (the placeholder is made
        there); afterwards any thread. */
    juce::AudioProcessor* getProcessorForCallbacks();

    /** The setup in the engine host's current slot; null without engine host. Any thread;
        the message thread uses it. */
    PluginSetup* getSetup() noexcept;
    const PluginSetup* getSetup() const noexcept;

    /** Message thread: how states load. In place, the running setup reads the state (under
        the callback lock when that flag is set); otherwise a new setup reads it and is handed
        over. Undo snapshots always load in place. */
    void setLoadsStateInPlace(bool shouldLoadInPlace) noexcept;
    void setLocksCallbackDuringInPlaceLoad(bool shouldLock) noexcept;

    //==============================================================================
    /** Message thread: the current setup's state element with the core's attributes of the
        mode (host: dirty flag, source and tempo; undo: tempo; preset: none). The caller owns
        it. */
    juce::XmlElement* createStateXml(int mode);
    /** Message thread: the state element of the mode as JUCE binary XML ("VC2!", the text
        length, the text, a zero byte), replacing out's content. getState and getStateData
        give the same result. */
    void getState(juce::MemoryBlock& out, int mode);
    void getStateData(juce::MemoryBlock& out, int mode);

    /** Message thread: loads a state blob. An empty blob carries no state: ok, nothing
        changes. A blob that is not readable binary XML fails and changes nothing. */
    juce::Result setState(const void* data, int sizeInBytes, int mode);
    /** Message thread: loads a state element; the failure, when there is one, is the setup's.
        The dirty flag, source, undo history and tempo follow as the mode says, and the
        listeners and host parameters are told, whether the setup accepted the state or not. */
    juce::Result setStateFromXml(const juce::XmlElement& xml, int mode);

    /** Message thread: loads a database preset (an empty slot gives a fresh setup's state),
        names the source after the slot, clears the dirty flag and resets the undo history to
        the preset's name, also when the load failed. */
    juce::Result loadPreset(PresetManager& manager, int bankIndex, int presetIndex);
    /** Message thread: stores the preset state and the name in the slot. Only when the
        database took both: clears the dirty flag, names the source after the slot, resets
        the undo history to the name and returns true. On failure nothing else changes. */
    bool savePreset(PresetManager& manager, int bankIndex, int presetIndex,
                    const juce::String& name);
    /** Message thread: loads a state file as a preset. When it loads, the source becomes
        (no bank, presetName, presetId), the dirty flag is cleared and the undo history reset to
        presetName. A file that cannot be read, is empty or holds a state the setup refuses
        gives a failure, and then source, dirty flag and undo history are left alone (callers
        that take the file's name all the same, as the start-up from a state file does, set
        them themselves). */
    juce::Result loadStateFromFile(const juce::File& file, const juce::String& presetName,
                                   const juce::String& presetId);

    /** Nested state loads in progress (a listener may load a state while told of one). */
    int getStateLoadDepth() const noexcept { return stateLoadDepth; }

    //==============================================================================
    /** Message thread: the history of undo snapshots, for the undo buttons and the carers. */
    UndoHistory& getUndoHistory() noexcept { return *undoHistory; }
    /** Message thread: the current state becomes the history's only entry; tells the
        listeners. */
    void resetUndoHistory(const juce::String& name);
    /** Message thread: pushes a snapshot of the current state under that name (dropping the
        redo branch) and tells the listeners. */
    void pushUndoPoint(const juce::String& name);
    /** Whether the end of each gesture makes an undo point (else the carers make them). */
    bool hasUndoPointOnGestureEnd() const noexcept { return undoPointOnGestureEnd; }

    /** Message thread: true when the state differs from the last loaded or saved preset. */
    bool isDirty() const noexcept { return dirty; }
    /** Message thread: tells the listeners (with notify) only when the flag changes. */
    void setDirty(bool shouldBeDirty, bool notify);
    /** Message thread: the current setup's source bank, preset name and preset id; with notify
        the listeners are told when any of them changed. */
    void setSource(const juce::String& bankName, const juce::String& presetName,
                   const juce::String& presetId, bool notify);

    /** Message thread: opens a change gesture on the host parameters that mirror the address
        (a gesture opened twice needs two ends) and tells the listeners with notify. */
    void beginParameterChangeGesture(const ParameterAddress& address, bool notify);
    /** Message thread: closes the address's gesture, makes the gesture-end undo point when
        the settings ask for it, and tells the listeners with notify. */
    void endParameterChangeGesture(const ParameterAddress& address, bool notify);

    /** Message thread: set a parameter of the current setup and push it to the engine. A
        change tells the host (during a gesture), marks the state dirty (unless it is a
        non-preset parameter and nonPresetParameterChangesMakeDirty() is false, or the
        parameter is not saved in the state) and, with notify, tells the listeners with the
        sender. An address the setup does not know changes nothing. */
    void setParameterNormalisedValue(const ParameterAddress& address, float normalisedValue,
                                     bool notify, void* sender);
    void setParameterBoolValue(const ParameterAddress& address, bool value, bool notify,
                               void* sender);
    void setParameterIndex(const ParameterAddress& address, int index, bool notify, void* sender);
    void setParameterMode(const ParameterAddress& address, int mode, bool notify, void* sender);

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
    /** Message thread: the stored core tempo in beats per minute (host and undo states). */
    float getCoreBpm() const noexcept { return coreBpm; }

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

    /** A new PluginEditorComponent showing createEditorContent(); the caller owns it. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    /** Whether losing unsaved changes needs a confirmation: the preference
        "confirmLosingChanges"; true without preferences and for any value but false. Message
        thread. */
    virtual bool shouldConfirmLosingChanges();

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
    /** Message thread: the host state blob. */
    void getStateInformation(juce::MemoryBlock& destData) override;

    int getNumPrograms() override { return 1; }
    void setCurrentProgram(int) override {}
    int getCurrentProgram() override { return 0; }
    void changeProgramName(int, const juce::String&) override {}
    const juce::String getProgramName(int) override { return {}; }

    double getTailLengthSeconds() const override { return 0.0; }

    /** Message thread: keeps controller values, then calls handleMidiMessage(). */
    void handleHostMidiMessage(const juce::MidiMessage& message) override;
    /** Message thread: loads a host state; a failure is dropped. */
    void handleHostSetStateInformation(const juce::MemoryBlock& state) override;

protected:
    /** Takes the processor's bus layout and prepares the current setup for it. */
    void syncBusesLayout();
    /** Takes the processor's sample rate and prepares the current setup for it. */
    void syncSampleRate();

private:
    class BusesLayoutChangeNotifier;
    class SampleRateChangeNotifier;
    class BpmNotifierToPluginCoreListeners;

    /** The host parameters whose gesture the core opened for one address. */
    struct OpenGesture
    {
        ParameterAddress address;
        juce::Array<PluginAutomation*> automations;
        int depth = 1;
    };

    void callListeners(void (Listener::*callback)(PluginCore*));
    void callParameterListeners(void (Listener::*callback)(PluginCore*, const ParameterAddress&,
                                                           void*),
                                const ParameterAddress& address, void* sender);
    void reportEngineLatency(int blockSize);
    void followPlayHead();

    juce::Result loadStateIntoNewSetup(const juce::XmlElement& xml, int mode);
    float getTempoFor(const PluginSetup& setup) const noexcept;
    void applyLoadedAttributes(const juce::XmlElement& xml, int mode);
    void echoStateToHost();
    void markCleanAs(const juce::String& bankName, const juce::String& presetName,
                     const juce::String& presetId);
    OpenGesture* findOpenGesture(const ParameterAddress& address) noexcept;
    template <typename Setter>
    void changeParameter(const ParameterAddress& address, bool notify, void* sender,
                         bool isModeChange, Setter&& setter);

    bool constructed = false;
    bool loadsStateInPlace = true;
    bool locksCallbackDuringInPlaceLoad = true;
    bool dirty = false;
    bool joinedLiveCores = false;
    juce::ListenerList<Listener> listeners;
    const bool engineLatencyReporting;
    int lastReportedLatency = 0;
    BusesLayout busesLayout;
    float sampleRate = 0.0f;
    std::unique_ptr<BusesLayoutChangeNotifier> busesLayoutChangeNotifier;
    std::unique_ptr<SampleRateChangeNotifier> sampleRateChangeNotifier;
    std::unique_ptr<BpmNotifierToPluginCoreListeners> bpmNotifier;
    std::atomic<int> tempoSource{hostTempoSource};
    float coreBpm = defaultBpm;
    std::atomic<float> hostBpm{defaultBpm};
    const bool beatPositionForwarding;
    std::atomic<double> lastBeatPosition{0.0};
    std::atomic<juce::uint32> audioTimeStamp{0};
    std::unique_ptr<EngineHost> engineHost;
    HostEventsReceiver hostEventsReceiver;
    std::unique_ptr<UndoHistory> undoHistory;
    const bool undoPointOnGestureEnd;
    juce::Array<PluginAutomation*> automations;
    std::vector<OpenGesture> openGestures;
    std::atomic<juce::AudioProcessor*> processorForCallbacks{nullptr};
    int stateLoadDepth = 0;
    juce::NamedValueSet editorProperties;
    std::array<juce::int8, 16 * 128> midiControllerValues;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginCore)
};
} // namespace kp

/** The product's setup factory: a new setup with every parameter pushed to its engine; the
    caller owns it. The core calls it for its first setup and for states loaded through a new
    setup. */
kp::PluginSetup* createPluginSetup();

namespace kp
{
class PluginResources;
}

/** The product's resources factory: new, initialised global resources, or null when they
    failed to initialise (the failure message is then set). The caller owns the result. The
    first core of the process calls it. */
kp::PluginResources* createPluginResources();
