/*
 * Implements the test doubles that stand around a PluginCore: an engine that adds a constant, a
 * setup that owns it together with one small effect, a concrete core, and recorders for automation
 * and notifications. The two global factories at the end supply the first setup and the resources.
 * The doubles do little beyond counting and storing what reaches them, and several note whether a
 * call came on the message thread, so tests can check threading as well as values. dispatchUntil()
 * lets a test wait for work that arrives through the message loop.
 */
#include "PluginCoreTestDoubles.h"

#include "framework/core/parameters/BoolParameter.h"
#include "framework/core/parameters/FloatParameter.h"
#include "framework/core/resources/PluginResources.h"
#include "support/TemporaryFolder.h"

namespace coretest
{
namespace
{
// Also false when no message manager exists, so such calls are counted as off the message thread.
bool onMessageThread()
{
    return juce::MessageManager::existsAndIsCurrentThread();
}
} // namespace

void OffsetEngine::process(float* const* outputs, const float* const* inputs,
                           int numSamples) noexcept
{
    // With one input, two outputs, input 0.25 and offset 1, the outputs are 1.25 and 1.0. Each
    // sample is read before the same index is written, so inputs and outputs may share their
    // buffers.
    for (int channel = 0; channel < numOuts.load(); ++channel)
        for (int i = 0; i < numSamples; ++i)
            outputs[channel][i] = (channel < numIns.load() ? inputs[channel][i] : 0.0f) + offset;

    ++processCalls;
    // The mode belongs to the calling thread, so it has to be read here, inside the call, and not
    // later by the test.
    ranWithDenormalsFlushed = juce::FloatVectorOperations::areDenormalsDisabled();
}

void OffsetEngine::prepare(int numInputChannels, int numOutputChannels, float sampleRate)
{
    numIns = numInputChannels;
    numOuts = numOutputChannels;
    preparedRate = sampleRate;
    ++prepareCalls;
}

void OffsetEngine::setBpm(float newBpm)
{
    bpm = newBpm;
    ++setBpmCalls;
}

int OffsetEngine::getLatencySamples(int blockSize)
{
    // Calling an empty std::function throws, so an engine without a latency function answers 0.
    return latency ? latency(blockSize) : 0;
}

juce::AudioProcessor::BusesLayout stereoLayout()
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    return layout;
}

UnitParameter::UnitParameter(const juce::String& id, const juce::String& name,
                             float defaultNormalisedValue)
    : kp::Parameter(-1, id, name, "main"), defaultValue(defaultNormalisedValue),
      value(defaultNormalisedValue)
{
}

int UnitParameter::getType() const
{
    return kp::FloatParameter::typeId;
}

bool UnitParameter::setValue(float newValue)
{
    // Clamped before the comparison, so setting 1.5 on a value of 1.0 becomes 1.0 and returns
    // false: nothing changed.
    newValue = juce::jlimit(0.0f, 1.0f, newValue);

    if (newValue == value)
        return false;

    value = newValue;
    return true;
}

bool UnitParameter::setMode(int newMode)
{
    if (newMode == mode)
        return false;

    mode = newMode;
    return true;
}

OffsetSetup::OffsetSetup(float offset, SetupLog* setupLog, float tail)
    : engine(offset), log(setupLog), tailSeconds(tail)
{
    // These match the engine's initial two inputs, two outputs and 44100 Hz, so setup and engine
    // agree before the first prepare.
    setBusesLayout(stereoLayout());
    setSampleRate(44100.0f);

    auto* power = kp::BoolParameter::create(-1, "power", "Power", true, "Off", "On", "main");
    power->setNonPreset(true);
    auto* meter = new UnitParameter("meter", "Meter", 0.0f);
    // Power is marked as non-preset and the meter as not saved at all, which gives tests one
    // parameter for each kind of exclusion.
    meter->setSavedInState(false);

    effect.addParameter(new UnitParameter("time", "Time", 0.5f), "main");
    effect.addParameter(new UnitParameter("feedback", "Feedback", 0.25f), "main");
    effect.addParameter(power, "main");
    effect.addParameter(meter, "main");
}

// The thread is checked in the destructor itself, so the log shows where a setup really died,
// whoever released it. A setup without a log counts nothing.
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
    // The comparison includes equality, so a tail of 0 is finished at once. The default of 1.0e9
    // seconds keeps a setup spilling for the whole of a test.
    return secondsSpilled >= tailSeconds;
}

void OffsetSetup::spilloverStarted()
{
    if (log != nullptr)
        ++log->spilloverStarts;
}

kp::Parameter* OffsetSetup::findParameter(const kp::ParameterAddress& address)
{
    // The setup has a single effect at index 0; an address with another index finds nothing and
    // gives null.
    return address.effectIndex == 0 ? effect.findParameter(address.parameterId) : nullptr;
}

// The caller owns the returned element, which in turn owns the effect's element added to it.
juce::XmlElement* OffsetSetup::createXml()
{
    auto* xml = new juce::XmlElement("setup");
    xml->setAttribute("version", 1);
    xml->setAttribute("setup_bpm", (double)getSetupBpm());
    xml->addChildElement(effect.createXml());
    return xml;
}

juce::Result OffsetSetup::loadFromXml(const juce::XmlElement& xml, int mode)
{
    // A missing version reads as 0 and is refused like a wrong one.
    if (!xml.hasTagName("setup") || xml.getIntAttribute("version") != 1)
        return juce::Result::fail(refusalMessage);

    setSetupBpm((float)xml.getDoubleAttribute("setup_bpm", 120.0));
    const auto* effectXml = xml.getChildByName("effect");

    // A state without an effect element is accepted: the tempo is taken over and the parameters
    // keep their values.
    if (effectXml == nullptr)
        return juce::Result::ok();

    return effect.loadFromXml(
        *effectXml, mode == kp::PluginCore::presetStateMode ? kp::Effect::presetLoadFlag : 0);
}

TestCore::TestCore(const Settings& settings) : kp::PluginCore(settings)
{
    // Called from the constructor body, when the base is complete and virtual calls already reach
    // this class's overrides.
    markConstructionComplete();
}

OffsetEngine& TestCore::currentEngine()
{
    return currentSetup().engine;
}

OffsetSetup& TestCore::currentSetup()
{
    // The unchecked cast holds only while every setup given to this core is an OffsetSetup. The
    // reference belongs to the setup current at the time of the call, so fetch it again after a
    // hand-over.
    return *static_cast<OffsetSetup*>(getSetup());
}

bool TestCore::handleMidiMessage(const juce::MidiMessage& message)
{
    if (!onMessageThread())
        ++midiOffMessageThread;

    // A message on the wrong thread is counted above but still stored, so the number received
    // stays complete.
    midiReceived.add(message);
    return false;
}

void TestCore::setupWillBeInstalled(int mode, kp::PluginSetup*)
{
    lastInstallMode = mode;
    // Shared with setupInstalled(), so a complete install raises it by two.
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
    // Raised last, so a thread that waits for the count to rise finds the value and the flag
    // already stored.
    ++applications;
}

void RecordingListener::stateLoaded(kp::PluginCore*, int mode)
{
    if (!onMessageThread())
        ++loadsOffMessageThread;

    calls.add("loaded " + juce::String(mode));
}

void RecordingListener::stateLoading(kp::PluginCore*, bool finished)
{
    calls.add(finished ? "loading done" : "loading");
}

void RecordingListener::parameterValueChanged(kp::PluginCore*, const kp::ParameterAddress& address,
                                              void* sender)
{
    lastSender = sender;
    calls.add("value " + address.parameterId);
}

void RecordingListener::parameterModeChanged(kp::PluginCore*, const kp::ParameterAddress& address,
                                             void* sender)
{
    lastSender = sender;
    calls.add("mode " + address.parameterId);
}

void RecordingListener::parameterGestureBegan(kp::PluginCore*, const kp::ParameterAddress& address)
{
    calls.add("began " + address.parameterId);
}

void RecordingListener::parameterGestureEnded(kp::PluginCore*, const kp::ParameterAddress& address)
{
    calls.add("ended " + address.parameterId);
}

juce::String RecordingListener::take()
{
    // The text is built before the list is cleared, so each take() covers only the calls since the
    // one before.
    const auto text = calls.joinIntoString(", ");
    calls.clear();
    return text;
}

bool dispatchUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    // The condition is tested before the clock, so one that already holds returns without running
    // the loop, and one met during the last 5 ms slice still counts.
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

kp::PluginResources* createPluginResources()
{
    // Counted before the failure check, so refused attempts are included.
    ++coretest::ResourcesFactory::calls;

    if (coretest::ResourcesFactory::fails)
    {
        // The message is stored before null is returned, so it is there for whoever handles the
        // failure.
        kp::PluginResources::getInitialisationErrorMessage() =
            coretest::ResourcesFactory::failureMessage;
        return nullptr;
    }

    // One folder for the whole test program, never the real user or system folder.
    static const zeltest::TemporaryFolder folder;
    kp::PluginResources::Settings settings;
    settings.baseFolder = folder.getChildFile("user");
    settings.systemFolder = folder.getChildFile("system");
    settings.checkInstallation = false;
    settings.systemFolder.createDirectory();

    auto resources = std::make_unique<kp::PluginResources>(settings);
    // Ownership passes to the caller only when initialise() succeeds; otherwise the unique_ptr
    // deletes the object and the result is null.
    return resources->initialise() ? resources.release() : nullptr;
}
