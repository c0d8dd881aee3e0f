/*
 * Connects the host's audio callbacks to the current setup and its engine. A block first services
 * a pending setup hand-over, then updates latency and tempo, renders through the engine host and
 * finally queues its MIDI. Bus layout and sample rate are cached here and pushed into the setup
 * when they change, before the notifiers tell the listeners. A later setup is parked in the engine
 * host and installed by the hand-over job, a path that expects markConstructionComplete() to have
 * been called.
 */
#include "framework/core/PluginCore.h"

#include "framework/core/EngineHost.h"
#include "framework/core/PluginAutomation.h"

namespace kp
{
//==============================================================================
PluginCore::Settings::Settings()
    : busesProperties(juce::AudioProcessor::BusesProperties()
                          .withInput("Input", juce::AudioChannelSet::stereo())
                          .withOutput("Output", juce::AudioChannelSet::stereo()))
{
}

PluginCore::Settings
PluginCore::Settings::withBusesProperties(const juce::AudioProcessor::BusesProperties& value) const
{
    // Changing a copy leaves the object the call was made on as it was, so calls can be chained
    // from a shared base.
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

// Separate from the two AsapUpdater classes because notify() is called inside processBlock(), on
// the audio thread.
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
      beatPositionForwarding(settings.hasBeatPositionForwarding())
{
    // -1 marks a controller that has not arrived yet; real values are 0..127, so both fit in an
    // int8.
    midiControllerValues.fill(-1);

    engineHost = std::make_unique<EngineHost>(settings.getSpilloverSlotCount());
    engineHost->setPendingSetup(std::unique_ptr<PluginSetup>(createPluginSetup()), 1);
    // The first install runs directly and with a null core, while the derived class is not yet
    // built and its overrides could not be reached. Later installs go through the job set below,
    // which passes this core.
    engineHost->installPendingSetup(nullptr);
    engineHost->getHandOver().setJob([this] { engineHost->installPendingSetup(this); });

    hostEventsReceiver.setDelegate(this, this);

    bpmNotifier = std::make_unique<BpmNotifierToPluginCoreListeners>(*this);
    busesLayoutChangeNotifier = std::make_unique<BusesLayoutChangeNotifier>(*this);
    sampleRateChangeNotifier = std::make_unique<SampleRateChangeNotifier>(*this);
}

PluginCore::~PluginCore()
{
    // The hand-over job captures this, so the engine host goes first. Left to reverse declaration
    // order, it would outlive the host events receiver. getSetup() must not be called from here
    // on.
    engineHost.reset();
}

juce::AudioProcessor* PluginCore::getProcessorForCallbacks() noexcept
{
    jassert(constructed);
    return this;
}

PluginSetup* PluginCore::getSetup() noexcept
{
    return engineHost->getSetup();
}

const PluginSetup* PluginCore::getSetup() const noexcept
{
    return engineHost->getSetup();
}

void PluginCore::setLoadsStateInPlace(bool shouldLoadInPlace) noexcept
{
    loadsStateInPlace = shouldLoadInPlace;
}

void PluginCore::setLocksCallbackDuringInPlaceLoad(bool shouldLock) noexcept
{
    locksCallbackDuringInPlaceLoad = shouldLock;
}

void PluginCore::handOverSetup(std::unique_ptr<PluginSetup> setup, int mode)
{
    jassert(juce::MessageManager::existsAndIsCurrentThread());

    // Deleting what waits in the retirement queue first leaves room for the setup this
    // installation replaces; when the audio thread filled it meanwhile, the install waits
    // and is tried again.
    engineHost->collectGarbage();
    // Must come before perform(), because the job takes no argument and installs whatever the
    // engine host holds as pending.
    engineHost->setPendingSetup(std::move(setup), mode);

    for (;;)
    {
        engineHost->getHandOver().perform(*getProcessorForCallbacks());

        // Still pending means the install did not happen. There is no retry limit: the loop ends
        // only once the setup has been taken.
        if (!engineHost->hasPendingSetup())
            break;

        engineHost->collectGarbage();
    }
}

void PluginCore::addAutomation(PluginAutomation* automation)
{
    // addParameter() takes ownership, so the automations array holds plain pointers that must not
    // be deleted. registered() runs last, when the parameter is already part of the processor.
    addParameter(automation);
    automations.add(automation);
    automation->registered();
}

bool PluginCore::hasProcessedAudioWithin(juce::uint32 milliseconds) const noexcept
{
    const auto stamp = audioTimeStamp.load();
    // A stamp of 0 means no block yet. Unsigned subtraction survives the counter's wrap: stamp
    // 4294967290 and time 10 give 16 ms.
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
    // Zero passes and the upper limit is inclusive, so channels 1..16 and controllers 0..127 are
    // accepted.
    if (!juce::isPositiveAndNotGreaterThan(channel - 1, 15) ||
        !juce::isPositiveAndNotGreaterThan(controllerNumber, 127))
        return -1;

    // Each channel has a row of 128 entries: channel 2, controller 7 is at 1 * 128 + 7 = 135, and
    // the last index is 2047.
    return midiControllerValues[(size_t)((channel - 1) * 128 + controllerNumber)];
}

void PluginCore::handleHostMidiMessage(const juce::MidiMessage& message)
{
    if (message.isController())
        midiControllerValues[(size_t)((message.getChannel() - 1) * 128 +
                                      message.getControllerNumber())] =
            (juce::int8)message.getControllerValue();

    // Called for controllers too, after the table is updated, so an override can already read the
    // new value.
    handleMidiMessage(message);
}

void PluginCore::setStateInformation(const void* data, int sizeInBytes)
{
    hostEventsReceiver.postState(data, sizeInBytes);
}

//==============================================================================
void PluginCore::syncBusesLayout()
{
    const auto layout = getBusesLayout();

    if (layout == busesLayout)
        return;

    busesLayout = layout;

    // A setup that already carries this layout is not prepared again, but the listeners are still
    // told that the core's layout changed.
    if (auto* setup = getSetup(); setup != nullptr && !(setup->getBusesLayout() == busesLayout))
    {
        setup->setBusesLayout(busesLayout);
        setup->prepareEngine();
    }

    busesLayoutChangeNotifier->updateAsap();
}

void PluginCore::syncSampleRate()
{
    // Narrowed before comparing: a rate without an exact float form would otherwise look changed
    // at each call.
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

// The rate argument is unused; syncSampleRate() reads getSampleRate() instead. Latency is asked
// for last, once the engine has been prepared for the new layout and rate.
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

    const auto latency = setup->getEngine()->getLatencySamples(blockSize);

    // Checked at each block, as the latency can depend on block size and setup. The last value
    // starts at 0, so an engine without latency reports nothing at first.
    if (latency != lastReportedLatency)
    {
        lastReportedLatency = latency;
        setLatencySamples(latency);
    }
}

void PluginCore::followPlayHead()
{
    // JUCE guarantees the play head only during processBlock(), so this must not be called from
    // elsewhere.
    auto* playHead = getPlayHead();

    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();

    if (!position.hasValue())
        return;

    auto* setup = getSetup();
    const auto followsHost = tempoSource.load(std::memory_order_relaxed) == 0;
    const auto hostTempo = position->getBpm();
    const auto bpm = hostTempo.hasValue() ? (float)*hostTempo : defaultBpm;

    // The tempo is stored and listeners are notified whatever the tempo source; only the push into
    // the engine needs source 0.
    if (bpm != hostBpm.load(std::memory_order_relaxed))
    {
        hostBpm.store(bpm, std::memory_order_relaxed);

        if (followsHost && setup != nullptr)
            setup->getEngine()->setBpm(bpm);

        bpmNotifier->notify();
    }

    if (beatPositionForwarding && (position->getIsPlaying() || position->getIsRecording()))
    {
        const auto ppq = position->getPpqPosition();
        // The host counts quarter notes and the engine is given whole notes: 6.0 becomes 1.5.
        const auto beatPosition = ppq.hasValue() ? *ppq / 4.0 : 0.0;

        if (beatPosition != lastBeatPosition)
        {
            lastBeatPosition = beatPosition;

            if (followsHost && setup != nullptr)
                setup->getEngine()->setBeatPosition(beatPosition);
        }
    }
}

void PluginCore::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // Comes first so that the latency, tempo and rendering steps below all see a newly installed
    // setup.
    engineHost->getHandOver().serviceFromAudioThread(*getProcessorForCallbacks(), true);

    const auto numSamples = buffer.getNumSamples();
    reportEngineLatency(numSamples);
    followPlayHead();

    // An empty block still services the hand-over and the tempo, but leaves the time stamp alone,
    // so hasProcessedAudioWithin() does not count it.
    if (numSamples > 0)
    {
        audioTimeStamp.store(juce::Time::getApproximateMillisecondCounter());
        // Both pointer arrays refer to the same buffer, so the output replaces the input in place.
        engineHost->processBlock(buffer.getArrayOfReadPointers(), buffer.getArrayOfWritePointers(),
                                 numSamples, busesLayout, sampleRate);
    }

    if (acceptsMidi() && !midi.isEmpty())
        hostEventsReceiver.postMidi(midi);
}

void PluginCore::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();

    if (numSamples <= 0 || buffer.hasBeenCleared())
        return;

    // The buffer may hold fewer channels than the processor has outputs, so the smaller count
    // bounds the copy.
    const auto lastChannel = juce::jmin(getTotalNumOutputChannels(), buffer.getNumChannels());

    // Input channels pass through unchanged and the outputs beyond them get channel 0: with one
    // input and two outputs, channel 1 becomes a copy. Starting at 1 or above keeps channel 0 from
    // being copied onto itself when there are no inputs.
    for (int channel = juce::jmax(1, getTotalNumInputChannels()); channel < lastChannel; ++channel)
        buffer.copyFrom(channel, 0, buffer, 0, 0, numSamples);
}
} // namespace kp
