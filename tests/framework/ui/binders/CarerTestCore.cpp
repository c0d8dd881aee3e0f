/*
 * Builds the small plugin that the carer tests run against: a setup with one effect, a silent
 * engine, a host parameter tied to "mix", and a fixture with a window and mouse. CarerTestCore
 * hands the setup over and then resets the history, so tests start from a known snapshot. Between
 * host and core, MixAutomation carries the value of "mix" both ways. The fixture brings resources,
 * core, log, window and mouse up in that order, and its destructor takes them down so that nothing
 * is notified after it is gone.
 */
#include "CarerTestCore.h"

#include "framework/core/parameters/BoolParameter.h"
#include "framework/core/parameters/DiscreteParameter.h"
#include "framework/core/parameters/ListParameter.h"
#include "framework/core/processor/UndoHistory.h"
#include "framework/ui/resources/StuffRepository.h"
#include "support/WindowAtoms.h"

namespace carertest
{
CarerTestSetup::CarerTestSetup()
{
    setBusesLayout(juce::AudioProcessor::BusesLayout{{juce::AudioChannelSet::stereo()},
                                                     {juce::AudioChannelSet::stereo()}});
    setSampleRate(44100.0f);

    effect.addParameter(kp::BoolParameter::create(-1, "power", "Power", false, "Off", "On", "main"),
                        "main");
    effect.addParameter(new kp::DiscreteParameter(-1, "pair", "Pair", 0, {"Off", "On"}, "main"),
                        "main");
    // The three names and the three values belong together by position, so both lists must keep
    // the same length.
    effect.addParameter(new kp::ListParameter(-1, "mode", "Mode", 0, {"Tape", "Drum", "Both"},
                                              {0.0f, 1.0f, 2.0f}, "main"),
                        "main");
    // A single choice is the edge case in which there is nothing to switch to.
    effect.addParameter(new kp::DiscreteParameter(-1, "single", "Single", 0, {"Only"}, "main"),
                        "main");
    juce::StringArray tenChoices;
    for (int i = 0; i < 10; ++i)
        tenChoices.add(juce::String(i));
    effect.addParameter(new kp::DiscreteParameter(-1, "frames", "Frames", 0, tenChoices, "main"),
                        "main");
    // The linker tests calculate their expected results from these three defaults, so changing one
    // here breaks their numbers.
    effect.addParameter(new UnitFloatParameter("mix", "Mix", 0.5f), "main");
    effect.addParameter(new UnitFloatParameter("width", "Width", 0.8f), "main");
    effect.addParameter(new UnitFloatParameter("depth", "Depth", 0.2f), "main");
    effect.addParameter(kp::BoolParameter::create(-1, "link", "Link", false, "Off", "On", "main"),
                        "main");
}

kp::Parameter* CarerTestSetup::findParameter(const kp::ParameterAddress& address)
{
    // There is only one effect, so any index other than 0 finds nothing and gives null.
    return address.effectIndex == 0 ? effect.findParameter(address.parameterId) : nullptr;
}

juce::XmlElement* CarerTestSetup::createXml()
{
    auto* xml = new juce::XmlElement("setup");
    // The parent element takes ownership of the child, and the caller gets the whole tree.
    // loadFromXml() looks the child up by the tag "effect".
    xml->addChildElement(effect.createXml());
    return xml;
}

juce::Result CarerTestSetup::loadFromXml(const juce::XmlElement& xml, int)
{
    const auto* effectXml = xml.getChildByName("effect");

    // Both conditions are checked before the effect is touched, so a foreign state is refused with
    // the parameters left as they were.
    if (!xml.hasTagName("setup") || effectXml == nullptr)
        return juce::Result::fail("Not a state of this setup");

    return effect.loadFromXml(*effectXml, 0);
}

void CarerTestSetup::SilentEngine::process(float* const* outputs, const float* const*,
                                           int numSamples) noexcept
{
    // Clears as many channels as the last prepare() announced, or 2 before that, so outputs must
    // hold at least that many pointers.
    for (int channel = 0; channel < numOutputs; ++channel)
        juce::FloatVectorOperations::clear(outputs[channel], numSamples);
}

// The id is spelled out because the address member is not yet constructed when the base class is
// initialised.
MixAutomation::MixAutomation(kp::PluginCore& core) : kp::PluginAutomation(core, "mix", "Mix", 0.5f)
{
}

void MixAutomation::updateFromParameter()
{
    // Direction from core to host; applyValueToCore() below is the way back.
    setValueNotifyingHost(getCore().getSetup()->getParameterNormalisedValue(address));
}

void MixAutomation::applyValueToCore(bool)
{
    // The flag is true only on the message thread, as a host may also set values from other
    // threads. The bool parameter is ignored, so the value is written whether or not it changed.
    getCore().setParameterNormalisedValue(
        address, getValue(), juce::MessageManager::existsAndIsCurrentThread(), nullptr);
}

CarerTestCore::CarerTestCore(bool undoPointOnGestureEnd)
    : kp::PluginCore(Settings().withUndoPointOnGestureEnd(undoPointOnGestureEnd))
{
    mixAutomation = new MixAutomation(*this);
    addAutomation(mixAutomation);
    markConstructionComplete();
    getProcessorForCallbacks();
    handOverSetup(std::make_unique<CarerTestSetup>(), hostStateMode);
    // Comes after the setup is handed over, so that the first snapshot holds the setup's defaults.
    resetUndoHistory("Default state");
}

kp::Parameter& CarerTestCore::parameter(const juce::String& id)
{
    // The id must be one that CarerTestSetup adds, since the result is returned as a reference and
    // cannot express "not found".
    auto* found = getSetup()->findParameter(kp::ParameterAddress(id));
    jassert(found != nullptr);
    return *found;
}

CarerTest::CarerTest()
{
    kp::StuffRepository::setDisplayScale(1.0);
    resources = std::make_unique<Resources>(installation.getSettings());
    resources->initialise();
    core = std::make_unique<CarerTestCore>();
    // Added once the core is complete, so the history reset in its constructor does not show up in
    // the log.
    core->addListener(&log);

    zeltest::prepareWindowAtoms();
    window.setBounds(0, 0, 400, 300);
    window.setVisible(true);
    // Creates the native window, which is why the mouse is made only afterwards.
    window.addToDesktop(0);
    mouse = std::make_unique<zeltest::PeerMouse>(window);
}

void CarerTest::show(juce::Component& widget, juce::Rectangle<int> bounds)
{
    // The window does not own the widget, so the test must keep it alive for as long as it is
    // used.
    window.addAndMakeVisible(widget);
    widget.setBounds(bounds);
}

CarerTest::~CarerTest()
{
    mouse.reset();
    window.removeFromDesktop();
    // Has to be done by hand while both exist: the log is declared after the core, so left to
    // member order it would be destroyed first, with the core still pointing to it.
    core->removeListener(&log);
    core.reset();
    resources.reset();
}

int CarerTest::numSnapshots() const
{
    // Counts "Default state" too, so a fresh fixture gives 1 and each undo point adds one.
    return core->getUndoHistory().getNumSnapshots();
}

juce::String CarerTest::newestSnapshotName() const
{
    const auto& history = core->getUndoHistory();
    return history.getName(history.getNumSnapshots() - 1);
}

} // namespace carertest
