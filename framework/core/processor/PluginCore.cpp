/*
 * Connects the host to the current setup, which gives access to the parameters and the engine.
 * Each audio block first serves a waiting hand-over, then follows the host's tempo and runs the
 * engine. States go through setState(), which loads them into the running setup or into a new one
 * that handOverSetup() installs. Parameter changes pass through changeParameter(), which informs
 * open gestures, the dirty flag and the listeners. A core that could not join the live set stops
 * early in its constructor, has no setup and is represented by a placeholder processor.
 */
#include "framework/core/processor/PluginCore.h"

#include "framework/core/processor/EngineHost.h"
#include "framework/core/processor/FailedAudioProcessor.h"
#include "framework/core/processor/LiveCoreSet.h"
#include "framework/core/processor/PluginAutomation.h"
#include "framework/core/resources/PluginResources.h"
#include "framework/core/processor/UndoHistory.h"
#include "framework/presets/BinaryXml.h"
#include "framework/presets/PresetManager.h"
#include "framework/ui/editor/PluginEditorComponent.h"

#include <cmath>
#include <cstdlib>

namespace kp
{
namespace
{
/** The state attributes the core adds to the setup's element. */
const juce::Identifier setupDirtyAttribute{"setup_dirty"};
const juce::Identifier sourceBankNameAttribute{"source_bank_name"};
const juce::Identifier sourcePresetNameAttribute{"source_preset_name"};
const juce::Identifier sourcePresetIdAttribute{"source_preset_id"};
const juce::Identifier coreBpmAttribute{"core_bpm"};
const juce::Identifier bpmSourceAttribute{"bpm_source"};
/** Their names in states written by earlier versions. */
const juce::Identifier legacyDirtyAttribute{"_statedirty"};
const juce::Identifier legacyPresetNameAttribute{"_statename"};
const juce::Identifier legacyPresetIdAttribute{"_stateId"};

const juce::String defaultStateName{"Default state"};
const juce::String hostStateName{"State loaded from host"};

/** The low byte of a parameter change says it changed, the second that it changed a value
    saved in the state. */
constexpr int parameterChangedFlag = 0x1;
constexpr int savedStateChangedFlag = 0x100;

/** A tempo from outside: a plain decimal number above 0 (such as "97.5" or "1.2e2"), or the
    default tempo for anything else, a missing or empty text included. */
float readTempo(const juce::String& text)
{
    constexpr int maxLength = 32;

    // The character set keeps out forms that strtod() would accept, such as "inf", "nan" and
    // hexadecimal numbers. The first character must be a digit, so "-5", "+5" and ".5" all give
    // the default tempo.
    if (text.isEmpty() || text.length() > maxLength ||
        !text.containsOnly("0123456789.eE+-") || !juce::CharacterFunctions::isDigit(text[0]))
        return PluginCore::defaultBpm;

    const auto utf8 = text.toStdString();
    char* end = nullptr;
    const auto bpm = (float)std::strtod(utf8.c_str(), &end);

    // The number must use up the whole text: for "12e" parsing stops before the "e", so the
    // default is returned rather than 12. "1e999" becomes infinite and "0" is not above 0, so both
    // give the default too.
    return end == utf8.c_str() + utf8.size() && std::isfinite(bpm) && bpm > 0.0f
               ? bpm
               : PluginCore::defaultBpm;
}
} // namespace

//==============================================================================
PluginCore::Settings::Settings()
    : busesProperties(juce::AudioProcessor::BusesProperties()
                          .withInput("Input", juce::AudioChannelSet::stereo())
                          .withOutput("Output", juce::AudioChannelSet::stereo()))
{
}

// Like the other with... methods, changes a copy and returns it, so calls can be chained and the
// object they start from keeps its values.
PluginCore::Settings
PluginCore::Settings::withBusesProperties(const juce::AudioProcessor::BusesProperties& value) const
{
    auto copy = *this;
    copy.busesProperties = value;
    return copy;
}

PluginCore::Settings PluginCore::Settings::withBeatPositionForwarding(bool value) const
{
    auto copy = *this;
    copy.beatPositionForwarding = value;
    return copy;
}

PluginCore::Settings PluginCore::Settings::withUndoPointOnGestureEnd(bool value) const
{
    auto copy = *this;
    copy.undoPointOnGestureEnd = value;
    return copy;
}

PluginCore::Settings PluginCore::Settings::withEngineLatencyReporting(bool value) const
{
    auto copy = *this;
    copy.engineLatencyReporting = value;
    return copy;
}

//==============================================================================
class PluginCore::BusesLayoutChangeNotifier : public AsapUpdater
{
public:
    explicit BusesLayoutChangeNotifier(PluginCore& owner) : core(owner) {}
    void update() override { core.callListeners(&Listener::busesLayoutChanged); }

private:
    PluginCore& core;
};

class PluginCore::SampleRateChangeNotifier : public AsapUpdater
{
public:
    explicit SampleRateChangeNotifier(PluginCore& owner) : core(owner) {}
    void update() override { core.callListeners(&Listener::sampleRateChanged); }

private:
    PluginCore& core;
};

// Built on the realtime-safe notifier, unlike the two classes above, because followPlayHead()
// raises it from inside processBlock().
class PluginCore::BpmNotifierToPluginCoreListeners : public RealtimeSafeNotifier
{
public:
    explicit BpmNotifierToPluginCoreListeners(PluginCore& owner) : core(owner) {}
    void handleNotification() override { core.callListeners(&Listener::bpmChanged); }

private:
    PluginCore& core;
};

//==============================================================================
PluginCore::PluginCore(const Settings& settings)
    : juce::AudioProcessor(settings.getBusesProperties()),
      engineLatencyReporting(settings.hasEngineLatencyReporting()),
      beatPositionForwarding(settings.hasBeatPositionForwarding()),
      undoHistory(std::make_unique<UndoHistory>()),
      undoPointOnGestureEnd(settings.hasUndoPointOnGestureEnd())
{
    // -1 means that no message has come for a controller yet. Real controller values are 0 to 127,
    // so the two cannot be confused.
    midiControllerValues.fill(-1);

    // When joining fails, the engine host and the notifiers stay null and getSetup() returns null.
    // The destructor looks at the same flag, so a core that never joined does not leave the set
    // either.
    joinedLiveCores = LiveCoreSet::join(*this);

    if (!joinedLiveCores)
        return;

    engineHost = std::make_unique<EngineHost>(settings.getSpilloverSlotCount());
    // The first setup is installed directly, with a null core; the job set below passes this core
    // for each later hand-over. A setup has to be in place before resetUndoHistory(), which writes
    // it out through createStateXml().
    engineHost->setPendingSetup(std::unique_ptr<PluginSetup>(createPluginSetup()), 1);
    engineHost->installPendingSetup(nullptr);
    engineHost->getHandOver().setJob([this] { engineHost->installPendingSetup(this); });

    resetUndoHistory(defaultStateName);
    hostEventsReceiver.setDelegate(this, this);

    bpmNotifier = std::make_unique<BpmNotifierToPluginCoreListeners>(*this);
    busesLayoutChangeNotifier = std::make_unique<BusesLayoutChangeNotifier>(*this);
    sampleRateChangeNotifier = std::make_unique<SampleRateChangeNotifier>(*this);
}

PluginCore::~PluginCore()
{
    if (!joinedLiveCores)
        return;

    // Leaving the set can delete the global resources, so the engine host and its setups are
    // destroyed while those still exist.
    engineHost.reset();
    LiveCoreSet::leave(*this);
}

// The first call decides between this core and a placeholder, and the answer is kept. Later calls,
// those from the audio thread included, only read an atomic pointer.
juce::AudioProcessor* PluginCore::getProcessorForCallbacks()
{
    if (auto* cached = processorForCallbacks.load())
        return cached;

    jassert(constructed);

    if (constructed && engineHost != nullptr && PluginResources::isInstanceInitialised())
    {
        processorForCallbacks.store(this);
        return this;
    }

    // Creating the placeholder allocates, so the first call of a failed core has to come on the
    // message thread.
    jassert(juce::MessageManager::existsAndIsCurrentThread());
    auto* placeholder = new FailedAudioProcessor(this);
    processorForCallbacks.store(placeholder);
    return placeholder;
}

PluginSetup* PluginCore::getSetup() noexcept
{
    return engineHost != nullptr ? engineHost->getSetup() : nullptr;
}

const PluginSetup* PluginCore::getSetup() const noexcept
{
    return engineHost != nullptr ? engineHost->getSetup() : nullptr;
}

void PluginCore::setLoadsStateInPlace(bool shouldLoadInPlace) noexcept
{
    loadsStateInPlace = shouldLoadInPlace;
}

void PluginCore::setLocksCallbackDuringInPlaceLoad(bool shouldLock) noexcept
{
    locksCallbackDuringInPlaceLoad = shouldLock;
}

// Returns only when the setup is no longer pending, so a caller may treat getSetup() as the new
// one straight afterwards. applyLoadedAttributes() relies on this when it writes the source names.
void PluginCore::handOverSetup(std::unique_ptr<PluginSetup> setup, int mode)
{
    jassert(juce::MessageManager::existsAndIsCurrentThread());

    // Deleting what waits in the retirement queue first leaves room for the setup this
    // installation replaces; when the audio thread filled it meanwhile, the install waits
    // and is tried again.
    engineHost->collectGarbage();
    engineHost->setPendingSetup(std::move(setup), mode);

    for (;;)
    {
        engineHost->getHandOver().perform(*getProcessorForCallbacks());

        if (!engineHost->hasPendingSetup())
            break;

        engineHost->collectGarbage();
    }
}

// addParameter() gives the object to the JUCE base class, which owns and deletes it. registered()
// comes last, so that the automation is already known to both the host side and the core when it
// runs.
void PluginCore::addAutomation(PluginAutomation* automation)
{
    addParameter(automation);
    automations.add(automation);
    automation->registered();
}

bool PluginCore::hasProcessedAudioWithin(juce::uint32 milliseconds) const noexcept
{
    // A stamp of 0 means that no audio has been processed yet. The unsigned subtraction stays
    // right when the millisecond counter wraps: a stamp of 0xfffffff0 and a present count of 0x10
    // give 32 ms.
    const auto stamp = audioTimeStamp.load();
    return stamp != 0 && juce::Time::getApproximateMillisecondCounter() - stamp < milliseconds;
}

void PluginCore::setTempoSource(int source) noexcept
{
    tempoSource.store(source, std::memory_order_relaxed);
}

void PluginCore::callListeners(void (Listener::*callback)(PluginCore*))
{
    listeners.call([this, callback](Listener& listener) { (listener.*callback)(this); });
}

void PluginCore::callParameterListeners(void (Listener::*callback)(PluginCore*,
                                                                   const ParameterAddress&, void*),
                                        const ParameterAddress& address, void* sender)
{
    listeners.call([this, callback, &address, sender](Listener& listener)
                   { (listener.*callback)(this, address, sender); });
}

//==============================================================================
juce::pointer_sized_int
PluginCore::handleVstManufacturerSpecific(juce::int32, juce::pointer_sized_int, void*, float)
{
    return 0;
}

juce::Component* PluginCore::createEditorContent()
{
    auto* label = new juce::Label("editorContent", "Editor Content");
    label->setSize(300, 150);
    label->setJustificationType(juce::Justification::centred);
    label->setColour(juce::Label::textColourId, juce::Colour(0xffff0000));
    label->setColour(juce::Label::outlineColourId, juce::Colour(0xffff0000));
    label->setColour(juce::Label::backgroundColourId, juce::Colour(0xff8b0000));
    return label;
}

juce::AudioProcessorEditor* PluginCore::createEditor()
{
    return new PluginEditorComponent(*this);
}

// Leans towards asking: missing resources or preferences also give true.
bool PluginCore::shouldConfirmLosingChanges()
{
    const auto* resources = PluginResources::getInstance();
    const auto* preferences = resources != nullptr ? resources->getPreferencesSet() : nullptr;

    if (preferences == nullptr)
        return true;

    // A damaged or missing value keeps the question: only a real false switches it off.
    const auto& value = preferences->getValue(PreferencesSet::confirmLosingChangesId);
    return !(value.isBool() && !(bool)value);
}

bool PluginCore::handleMidiMessage(const juce::MidiMessage&)
{
    return false;
}

void PluginCore::stateLoaded(int) {}
void PluginCore::setupWillBeInstalled(int, PluginSetup*) {}
void PluginCore::setupInstalled(int, PluginSetup*) {}

bool PluginCore::isBusesLayoutSupported(const BusesLayout&) const
{
    return true;
}

void PluginCore::processorLayoutsChanged()
{
    syncBusesLayout();
}

const juce::String PluginCore::getName() const
{
    return "Zel MIRVANE";
}

int PluginCore::getMidiControllerValue(int channel, int controllerNumber) const noexcept
{
    if (!juce::isPositiveAndNotGreaterThan(channel - 1, 15) ||
        !juce::isPositiveAndNotGreaterThan(controllerNumber, 127))
        return -1;

    // Channels count from 1 and controllers from 0, with 128 entries for each channel: channel 2,
    // controller 7 is entry 1 * 128 + 7 = 135.
    return midiControllerValues[(size_t)((channel - 1) * 128 + controllerNumber)];
}

// The value is stored before handleMidiMessage() runs, so an override that calls
// getMidiControllerValue() already sees the new one.
void PluginCore::handleHostMidiMessage(const juce::MidiMessage& message)
{
    if (message.isController())
        midiControllerValues[(size_t)((message.getChannel() - 1) * 128 +
                                      message.getControllerNumber())] =
            (juce::int8)message.getControllerValue();

    handleMidiMessage(message);
}

// Only posts the bytes; the loading happens when the receiver delivers them to
// handleHostSetStateInformation(). The host therefore gets no result, and the state may not be in
// effect yet when this returns.
void PluginCore::setStateInformation(const void* data, int sizeInBytes)
{
    hostEventsReceiver.postState(data, sizeInBytes);
}

void PluginCore::getStateInformation(juce::MemoryBlock& destData)
{
    getStateData(destData, hostStateMode);
}

void PluginCore::handleHostSetStateInformation(const juce::MemoryBlock& state)
{
    setState(state.getData(), (int)state.getSize(), hostStateMode);
}

//==============================================================================
void PluginCore::syncBusesLayout()
{
    const auto layout = getBusesLayout();

    if (layout == busesLayout)
        return;

    busesLayout = layout;

    // A setup that already has this layout is left alone, which spares its engine another
    // preparation. The listeners are still told below, because the core's own layout did change.
    if (auto* setup = getSetup(); setup != nullptr && !(setup->getBusesLayout() == busesLayout))
    {
        setup->setBusesLayout(busesLayout);
        setup->prepareEngine();
    }

    busesLayoutChangeNotifier->updateAsap();
}

void PluginCore::syncSampleRate()
{
    // Converted to float before the comparison, so that an unchanged host rate equals the stored
    // one exactly and the engine is not prepared again.
    const auto rate = (float)getSampleRate();

    if (rate == sampleRate)
        return;

    sampleRate = rate;

    if (auto* setup = getSetup(); setup != nullptr && setup->getSampleRate() != sampleRate)
    {
        setup->setSampleRate(sampleRate);
        setup->prepareEngine();
    }

    sampleRateChangeNotifier->updateAsap();
}

// The rate argument is not used, because syncSampleRate() asks the base class for it. Layout and
// rate come first, so that the latency is asked of an engine already prepared for them.
void PluginCore::prepareToPlay(double, int maximumBlockSize)
{
    syncBusesLayout();
    syncSampleRate();
    reportEngineLatency(maximumBlockSize);
}

void PluginCore::reportEngineLatency(int blockSize)
{
    if (!engineLatencyReporting)
        return;

    auto* setup = getSetup();

    if (setup == nullptr)
        return;

    // Asked again for each block, since the answer may depend on the block size. The host hears of
    // it only when the number differs from the last one reported.
    const auto latency = setup->getEngine()->getLatencySamples(blockSize);

    if (latency != lastReportedLatency)
    {
        lastReportedLatency = latency;
        setLatencySamples(latency);
    }
}

void PluginCore::followPlayHead()
{
    auto* playHead = getPlayHead();

    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();

    if (!position.hasValue())
        return;

    auto* setup = getSetup();
    const auto followsHost = tempoSource.load(std::memory_order_relaxed) == 0;
    const auto hostTempo = position->getBpm();
    // A position without a tempo counts as the default tempo, so a host that stops giving one does
    // not leave the previous tempo in force.
    const auto bpm = hostTempo.hasValue() ? (float)*hostTempo : defaultBpm;

    if (bpm != hostBpm.load(std::memory_order_relaxed))
    {
        // Stored, and announced below, even when another tempo source drives the engine.
        // getTempoFor() can then use the host's tempo as soon as the source is switched back.
        hostBpm.store(bpm, std::memory_order_relaxed);

        if (followsHost && setup != nullptr)
            setup->getEngine()->setBpm(bpm);

        bpmNotifier->notify();
    }

    if (beatPositionForwarding && (position->getIsPlaying() || position->getIsRecording()))
    {
        const auto ppq = position->getPpqPosition();
        // The host counts in quarter notes and the engine is given a quarter of that: a position
        // of 6 becomes 1.5. A missing position counts as 0.
        const auto beatPosition = ppq.hasValue() ? *ppq / 4.0 : 0.0;

        if (beatPosition != lastBeatPosition.load(std::memory_order_relaxed))
        {
            // Remembered even when the engine does not follow the host, because
            // loadStateIntoNewSetup() starts a new engine from this position.
            lastBeatPosition.store(beatPosition, std::memory_order_relaxed);

            if (followsHost && setup != nullptr)
                setup->getEngine()->setBeatPosition(beatPosition);
        }
    }
}

void PluginCore::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Recursive loops (the tape of a switched-off echo) would otherwise decay into denormal
    // numbers, which are many times slower to compute.
    const juce::ScopedNoDenormals noDenormals;
    // Comes before anything reads getSetup(), so that a setup installed here already serves the
    // latency, tempo and rendering of this block.
    engineHost->getHandOver().serviceFromAudioThread(*getProcessorForCallbacks(), true);

    const auto numSamples = buffer.getNumSamples();
    reportEngineLatency(numSamples);
    followPlayHead();

    // An empty block still gets the hand-over and the tempo, but leaves the time stamp alone:
    // hasProcessedAudioWithin() counts only blocks with samples.
    if (numSamples > 0)
    {
        audioTimeStamp.store(juce::Time::getApproximateMillisecondCounter());
        // Both pointer arrays come from the same buffer, so the output overwrites the input in
        // place.
        engineHost->processBlock(buffer.getArrayOfReadPointers(), buffer.getArrayOfWritePointers(),
                                 numSamples, busesLayout, sampleRate);
    }

    // Handed to the receiver instead of being handled here, which keeps handleMidiMessage() out of
    // this callback's own code.
    if (acceptsMidi() && !midi.isEmpty())
        hostEventsReceiver.postMidi(midi);
}

void PluginCore::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= 0 || buffer.hasBeenCleared())
        return;

    const auto lastChannel = juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels());

    // Input channels stay where they are and pass through. Outputs beyond them get a copy of
    // channel 0: with mono in and stereo out, channel 1 is filled from it. Starting at 1 or higher
    // keeps channel 0 from being copied onto itself when there are no inputs.
    for (int channel = juce::jmax(1, getTotalNumInputChannels()); channel < lastChannel; ++channel)
        buffer.copyFrom(channel, 0, buffer, 0, 0, numSamples);
}

//==============================================================================
juce::XmlElement* PluginCore::createStateXml(int mode)
{
    // The caller takes over the returned element. A preset state holds only what the setup writes,
    // an undo state adds the tempo and its source, and a host state adds the dirty flag and the
    // preset's origin as well.
    auto* xml = getSetup()->createXml();

    if (mode == hostStateMode)
    {
        const auto* setup = getSetup();
        xml->setAttribute(setupDirtyAttribute, dirty ? 1 : 0);
        xml->setAttribute(sourceBankNameAttribute, setup->getSourceBankName());
        xml->setAttribute(sourcePresetNameAttribute, setup->getSourcePresetName());
        xml->setAttribute(sourcePresetIdAttribute, setup->getSourcePresetId());
    }

    if (mode == hostStateMode || mode == undoStateMode)
    {
        xml->setAttribute(coreBpmAttribute, (double)coreBpm);
        xml->setAttribute(bpmSourceAttribute, getTempoSource());
    }

    return xml;
}

void PluginCore::getState(juce::MemoryBlock& out, int mode)
{
    const std::unique_ptr<juce::XmlElement> xml(createStateXml(mode));
    out = BinaryXml::encode(*xml);
}

void PluginCore::getStateData(juce::MemoryBlock& out, int mode)
{
    getState(out, mode);
}

juce::Result PluginCore::setState(const void* data, int sizeInBytes, int mode)
{
    // An empty state is accepted and changes nothing, without any callback. Null data or a
    // negative size leaves xml null and fails below.
    if (sizeInBytes == 0)
        return juce::Result::ok();

    std::unique_ptr<juce::XmlElement> xml;

    if (data != nullptr && sizeInBytes > 0)
        xml = BinaryXml::decode(juce::MemoryBlock(data, (size_t)sizeInBytes));

    if (xml == nullptr)
        return juce::Result::fail("The state is damaged or not in a known format");

    return setStateFromXml(*xml, mode);
}

juce::Result PluginCore::setStateFromXml(const juce::XmlElement& xml, int mode)
{
    // The depth counter lets a load started from inside another one, by a listener for instance,
    // share a single pair of stateLoading() calls: only the outermost load announces the start and
    // the end. stateLoaded() is still sent for each load.
    if (stateLoadDepth++ == 0)
        listeners.call([this](Listener& l) { l.stateLoading(this, false); });

    auto result = juce::Result::ok();

    if (mode == undoStateMode || loadsStateInPlace)
    {
        // Without the lock (as the product loads) the audio thread keeps processing this
        // setup, whose engine takes the new values at its next block.
        const auto loadInPlace = [&] { return getSetup()->loadFromXml(xml, mode); };

        // JUCE hosts hold this lock around processBlock(), so taking it keeps the audio thread out
        // until all values are loaded.
        if (locksCallbackDuringInPlaceLoad)
        {
            const juce::ScopedLock callbackLock(getCallbackLock());
            result = loadInPlace();
        }
        else
        {
            result = loadInPlace();
        }
    }
    else
    {
        result = loadStateIntoNewSetup(xml, mode);
    }

    // A state the setup refused changed nothing, so neither do its flags, source and tempo.
    if (result.wasOk())
        applyLoadedAttributes(xml, mode);

    // Also runs after a refused state, so that each announced start gets its end and the host is
    // given the values the setup really holds.
    stateLoaded(mode);
    listeners.call([this, mode](Listener& l) { l.stateLoaded(this, mode); });
    echoStateToHost();

    if (--stateLoadDepth == 0)
        listeners.call([this](Listener& l) { l.stateLoading(this, true); });

    return result;
}

juce::Result PluginCore::loadStateIntoNewSetup(const juce::XmlElement& xml, int mode)
{
    std::unique_ptr<PluginSetup> setup(createPluginSetup());

    // Layout and rate are settled before the values are loaded and before the hand-over, so the
    // audio thread does not receive an engine that still needs preparing for them.
    if (!(setup->getBusesLayout() == busesLayout))
    {
        setup->setBusesLayout(busesLayout);
        setup->prepareEngine();
    }

    if (setup->getSampleRate() != sampleRate)
    {
        setup->setSampleRate(sampleRate);
        setup->prepareEngine();
    }

    // This setup has not loaded a tempo of its own yet, so the running setup is asked. The tempo
    // is set again after loading, because the state may bring a different setup tempo.
    setup->getEngine()->setBpm(getTempoFor(*getSetup()));

    if (beatPositionForwarding && getTempoSource() == hostTempoSource)
        setup->getEngine()->setBeatPosition(lastBeatPosition.load(std::memory_order_relaxed));

    // The new setup starts as a copy of the running one, so that a partial state changes
    // only what it holds.
    const std::unique_ptr<juce::XmlElement> running(getSetup()->createXml());
    // Loaded in host mode whatever mode the caller asked for. Only the result of the second load,
    // that of the requested state, is returned.
    setup->loadFromXml(*running, hostStateMode);
    const auto result = setup->loadFromXml(xml, mode);

    setup->getEngine()->setBpm(getTempoFor(*setup));
    handOverSetup(std::move(setup), mode);
    return result;
}

// Takes the setup as an argument so that it can also answer for one that is not installed yet. The
// default branch catches any other number, since setTempoSource() stores what it is given without
// a check.
float PluginCore::getTempoFor(const PluginSetup& setup) const noexcept
{
    switch (getTempoSource())
    {
        case setupTempoSource:
            return setup.getSetupBpm();
        case coreTempoSource:
            return coreBpm;
        case hostTempoSource:
            return getHostBpm();
        default:
            return defaultBpm;
    }
}

void PluginCore::applyLoadedAttributes(const juce::XmlElement& xml, int mode)
{
    // The tempo comes first: the undo history reset below snapshots it.
    if (mode == hostStateMode || mode == undoStateMode)
    {
        // A state without a tempo attribute resets the core's tempo to the default instead of
        // keeping the present one. An unknown or missing source likewise becomes the host.
        coreBpm = readTempo(xml.getStringAttribute(coreBpmAttribute));

        const auto source = xml.getIntAttribute(bpmSourceAttribute, hostTempoSource);
        setTempoSource(source == coreTempoSource || source == setupTempoSource ? source
                                                                               : hostTempoSource);
    }

    if (mode == undoStateMode)
    {
        // An undo step always marks the state as changed, even when it leads back to values that
        // were once saved.
        setDirty(true, true);
    }
    else if (mode == hostStateMode)
    {
        // The current attribute wins, then the legacy one; with neither, the state counts as
        // unchanged. The names and the id below fall back in the same way.
        setDirty(xml.getBoolAttribute(setupDirtyAttribute,
                                      xml.getBoolAttribute(legacyDirtyAttribute, false)),
                 true);

        auto* setup = getSetup();
        // Calls the setup directly rather than setSource(), so no sourceChanged() is sent from
        // here; listeners learn of the load through stateLoaded().
        setup->setSourceBankName(xml.getStringAttribute(sourceBankNameAttribute));
        setup->setSourcePresetName(xml.getStringAttribute(
            sourcePresetNameAttribute, xml.getStringAttribute(legacyPresetNameAttribute)));
        setup->setSourcePresetId(xml.getStringAttribute(
            sourcePresetIdAttribute, xml.getStringAttribute(legacyPresetIdAttribute)));
        // Comes last, so that the first undo entry contains the loaded tempo. Steps from before
        // the load are dropped.
        resetUndoHistory(hostStateName);
    }
}

void PluginCore::echoStateToHost()
{
    for (auto* automation : automations)
    {
        // Each value gets a gesture of its own, as hosts expect for a parameter change that the
        // plug-in makes itself.
        automation->beginChangeGesture();
        automation->updateFromParameter();
        automation->endChangeGesture();
    }
}

juce::Result PluginCore::loadPreset(PresetManager& manager, int bankIndex, int presetIndex)
{
    juce::MemoryBlock content;
    auto result = juce::Result::ok();

    // An empty slot has no content to read, so the state of a newly created setup stands in for it
    // and goes through the same loading path as a stored preset.
    if (manager.isPresetEmpty(bankIndex, presetIndex))
    {
        const std::unique_ptr<PluginSetup> fresh(createPluginSetup());
        const std::unique_ptr<juce::XmlElement> xml(fresh->createXml());
        content = BinaryXml::encode(*xml);
    }
    else if (!manager.getPresetContent(bankIndex, presetIndex, content))
    {
        result = juce::Result::fail("Unable to read the preset from the database");
    }

    const auto bankName = manager.getBankName(bankIndex);
    const auto presetName = manager.getPresetName(bankIndex, presetIndex);
    const juce::String presetId(manager.getPresetId(bankIndex, presetIndex));

    if (result.wasOk())
        result = setState(content.getData(), (int)content.getSize(), presetStateMode);

    markCleanAs(bankName, presetName, presetId);
    return result;
}

bool PluginCore::savePreset(PresetManager& manager, int bankIndex, int presetIndex,
                            const juce::String& name)
{
    juce::MemoryBlock content;
    getStateData(content, presetStateMode);

    // Content and name in one transaction: all or nothing.
    if (!manager.setPreset(bankIndex, presetIndex, name,
                           manager.getPresetFlag(bankIndex, presetIndex), &content, true, true))
        return false;

    // Reached only after a successful write: a failed one leaves the dirty flag, the source and
    // the undo history as they were. The id is read after the write, so it is the one the manager
    // now holds for that place.
    markCleanAs(manager.getBankName(bankIndex), name,
                juce::String(manager.getPresetId(bankIndex, presetIndex)));
    return true;
}

juce::Result PluginCore::loadStateFromFile(const juce::File& file, const juce::String& presetName,
                                           const juce::String& presetId)
{
    const auto path = file.getFullPathName();

    if (file.isDirectory())
        return juce::Result::fail("Cannot load from \"" + path + "\" because it is a directory");

    if (!file.existsAsFile())
        return juce::Result::fail("Cannot load from \"" + path + "\" because it does not exist");

    juce::FileInputStream in(file);

    if (!in.openedOk())
        return juce::Result::fail("Unable to read from \"" + path + "\"");

    juce::MemoryBlock content;
    in.readIntoMemoryBlock(content);

    // Needed because setState() accepts zero bytes as a success: an empty file would otherwise be
    // reported as loaded and marked clean under the preset's name.
    if (content.isEmpty())
        return juce::Result::fail("Cannot load from \"" + path + "\" because it is empty");

    const auto result = setState(content.getData(), (int)content.getSize(), presetStateMode);

    // A refused file must not give its name to the setup or clear the dirty flag.
    if (result.failed())
        return result;

    markCleanAs({}, presetName, presetId);
    return result;
}

// Used after saving as well as after loading, so both restart the undo history: no step goes back
// past the saved or loaded state.
void PluginCore::markCleanAs(const juce::String& bankName, const juce::String& presetName,
                             const juce::String& presetId)
{
    setSource(bankName, presetName, presetId, true);
    setDirty(false, true);
    resetUndoHistory(presetName);
}

//==============================================================================
void PluginCore::resetUndoHistory(const juce::String& name)
{
    undoHistory->clear();
    // The history starts with one entry for the present state, which gives the first later change
    // something to return to.
    undoHistory->push(createStateXml(undoStateMode), name);
    callListeners(&Listener::undoHistoryChanged);
}

void PluginCore::pushUndoPoint(const juce::String& name)
{
    undoHistory->push(createStateXml(undoStateMode), name);
    callListeners(&Listener::undoHistoryChanged);
}

void PluginCore::setDirty(bool shouldBeDirty, bool notify)
{
    if (shouldBeDirty == dirty)
        return;

    dirty = shouldBeDirty;

    if (notify)
        callListeners(&Listener::dirtyChanged);
}

void PluginCore::setSource(const juce::String& bankName, const juce::String& presetName,
                           const juce::String& presetId, bool notify)
{
    auto* setup = getSetup();
    // Each setter runs, so that every text is stored even when an earlier one changed.
    const auto bankChanged = setup->setSourceBankName(bankName);
    const auto presetChanged = setup->setSourcePresetName(presetName);
    const auto idChanged = setup->setSourcePresetId(presetId);

    // Sends one callback however many of the three texts changed, and none when all stayed equal.
    if (notify && (bankChanged || presetChanged || idChanged))
        callListeners(&Listener::sourceChanged);
}

//==============================================================================
PluginCore::OpenGesture* PluginCore::findOpenGesture(const ParameterAddress& address) noexcept
{
    // The result points into the vector, so it is valid only until an entry is added to or erased
    // from openGestures.
    for (auto& gesture : openGestures)
        if (gesture.address == address)
            return &gesture;

    return nullptr;
}

void PluginCore::beginParameterChangeGesture(const ParameterAddress& address, bool notify)
{
    juce::Array<PluginAutomation*> mirrors;

    for (auto* automation : automations)
        if (automation->refersTo(address))
            mirrors.add(automation);

    // A parameter without an automation gets no record here. Its listeners still hear of the
    // gesture, and the matching end simply finds nothing to close.
    if (!mirrors.isEmpty())
    {
        for (auto* automation : mirrors)
        {
            // The host sees only the outermost level. Two begins followed by two ends take the
            // depth through 1, 2, 1, 0, with one beginChangeGesture() at the start and one
            // endChangeGesture() at the last step.
            if (automation->getGestureDepth() == 0)
                automation->beginChangeGesture();

            automation->openGesture();
        }

        // A second begin before the end nests: each end then closes one level.
        if (auto* open = findOpenGesture(address))
            ++open->depth;
        else
            openGestures.push_back({address, mirrors});
    }

    if (notify)
        listeners.call([this, &address](Listener& l) { l.parameterGestureBegan(this, address); });
}

void PluginCore::endParameterChangeGesture(const ParameterAddress& address, bool notify)
{
    if (auto* open = findOpenGesture(address))
    {
        for (auto* automation : open->automations)
        {
            // Read before closing: a depth below 2 means that this call closes the last level, so
            // the host is told.
            const auto depthBefore = automation->getGestureDepth();
            automation->closeGesture();

            if (depthBefore < 2)
                automation->endChangeGesture();
        }

        // The difference of the pointers gives the entry's index for erase(). After that, open no
        // longer points to this gesture and must not be used.
        if (--open->depth == 0)
            openGestures.erase(openGestures.begin() + (open - openGestures.data()));
    }

    // Added for each end, a nested one or one without an automation included, and named after the
    // parameter.
    if (undoPointOnGestureEnd)
        pushUndoPoint(getSetup()->getParameterName(address));

    if (notify)
        listeners.call([this, &address](Listener& l) { l.parameterGestureEnded(this, address); });
}

// The shared path of the parameter setters below; only the setter passed in differs, and it
// reports whether the parameter changed. Open gestures are served first, then the dirty flag, then
// the listeners, so a listener that asks about either finds it up to date.
template <typename Setter>
void PluginCore::changeParameter(const ParameterAddress& address, bool notify, void* sender,
                                 bool isModeChange, Setter&& setter)
{
    auto* setup = getSetup();
    auto* parameter = setup->findParameter(address);

    if (parameter == nullptr)
    {
        jassertfalse; // the address must name a parameter of the current setup
        return;
    }

    const auto changed = setter(*parameter);
    auto flags = 0;

    // A changed parameter that is saved in the state gives 0x101, one that is not saved gives
    // 0x001, and an unchanged one gives 0.
    if (changed)
        flags = parameterChangedFlag | (parameter->isSavedInState() ? savedStateChangedFlag : 0);

    // The setup's answer replaces the flags, so it can add a change or take one away. With a low
    // byte of 0 everything below is skipped, even if the setter reported a change.
    flags = setup->parameterChanged(address, flags);

    if ((flags & 0xff) == 0)
        return;

    // Automations are told only within a gesture. The value they send to the host comes back
    // through setValue(), where the open gesture keeps it from being applied to the core again.
    if (auto* open = findOpenGesture(address))
        for (auto* automation : open->automations)
            automation->parameterChanged(address, true);

    // Two conditions must hold: the second byte says that saved state changed, and the parameter
    // either belongs to the preset or the core lets other parameters count too.
    const auto makesDirty = (flags & 0xff00) != 0 &&
                            (!parameter->isNonPreset() || nonPresetParameterChangesMakeDirty());

    // With notify off the flag is still set, only without the callback.
    if (makesDirty)
        setDirty(true, notify);

    if (notify)
        callParameterListeners(isModeChange ? &Listener::parameterModeChanged
                                            : &Listener::parameterValueChanged,
                               address, sender);
}

void PluginCore::setParameterNormalisedValue(const ParameterAddress& address, float normalisedValue,
                                             bool notify, void* sender)
{
    changeParameter(address, notify, sender, false,
                    [normalisedValue](Parameter& p)
                    { return p.setNormalisedValue(normalisedValue); });
}

void PluginCore::setParameterBoolValue(const ParameterAddress& address, bool value, bool notify,
                                       void* sender)
{
    changeParameter(address, notify, sender, false,
                    [value](Parameter& p) { return p.setBoolValue(value); });
}

void PluginCore::setParameterIndex(const ParameterAddress& address, int index, bool notify,
                                   void* sender)
{
    changeParameter(address, notify, sender, false,
                    [index](Parameter& p) { return p.setIndex(index); });
}

// The true argument selects parameterModeChanged() for the listeners; the dirty flag and the
// gestures are treated as for a change of value.
void PluginCore::setParameterMode(const ParameterAddress& address, int mode, bool notify,
                                  void* sender)
{
    changeParameter(address, notify, sender, true,
                    [mode](Parameter& p) { return p.setMode(mode); });
}
} // namespace kp
