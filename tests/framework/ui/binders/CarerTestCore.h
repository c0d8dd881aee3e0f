#pragma once

#include "framework/core/parameters/FloatParameter.h"
#include "framework/core/processor/PluginAutomation.h"
#include "framework/core/processor/PluginCore.h"
#include "framework/core/processor/UndoHistory.h"
#include "framework/core/setup/Effect.h"
#include "framework/core/setup/PluginSetup.h"
#include "product/engine/Resources.h"
#include "support/MessageLoop.h"
#include "support/PeerMouse.h"
#include "support/TemporaryInstallation.h"

#include <gtest/gtest.h>

// A core over a setup with one parameter of each kind the carers handle, for the carer tests.
namespace carertest
{
/** A continuous parameter whose plain value is its normalised value (0..1). */
class UnitFloatParameter : public kp::FloatParameter
{
public:
    UnitFloatParameter(const juce::String& id, const juce::String& name, float defaultValue)
        : kp::FloatParameter(-1, id, name, "", "main", defaultValue)
    {
    }

    Parameter* clone() const override { return new UnitFloatParameter(*this); }
    bool isNormalisable() const override { return true; }
    bool setNormalisedValue(float value) override
    {
        return setValue(juce::jlimit(0.0f, 1.0f, value));
    }
    float getNormalisedValue() const override { return getValue(); }
    float getDefaultNormalisedValue() const override { return getDefaultValue(); }

private:
    UnitFloatParameter(const UnitFloatParameter&) = default;
};

/** Effect "TEST" with "power" (bool, off), "pair" (two choices), "mode" (a list of three),
    "single" (one choice), "frames" (ten choices), "mix", "width" and "depth" (continuous,
    0.5, 0.8 and 0.2) and "link" (bool, off). Its state is the element "setup" holding the
    effect. */
class CarerTestSetup : public kp::PluginSetup
{
public:
    CarerTestSetup();

    kp::Parameter* findParameter(const kp::ParameterAddress& address) override;
    juce::XmlElement* createXml() override;
    juce::Result loadFromXml(const juce::XmlElement& xml, int mode) override;
    Engine* getEngine() override { return &engine; }

private:
    class SilentEngine : public Engine
    {
    public:
        void process(float* const* outputs, const float* const*, int numSamples) noexcept override;
        void prepare(int, int numOutputChannels, float) override { numOutputs = numOutputChannels; }
        void setSidechainChannels(int) override {}
        void setBpm(float) override {}
        int getLatencySamples(int) override { return 0; }
        float setParameter(const kp::ParameterAddress&, int, float value) override { return value; }
        void decayForSilence(int) override {}

        int numOutputs = 2;
    };

    SilentEngine engine;
    kp::Effect effect{"TEST", "Test", -1, {}};
};

/** A host parameter mirroring "mix". */
class MixAutomation : public kp::PluginAutomation
{
public:
    explicit MixAutomation(kp::PluginCore& core);

    bool refersTo(const kp::ParameterAddress& other) const override { return other == address; }
    void updateFromParameter() override;
    void applyValueToCore(bool changed) override;

    const kp::ParameterAddress address{"mix"};
};

/** A core running a CarerTestSetup, with the history reset to "Default state" and a host
    parameter for "mix". Its carers make the undo points, unless it makes them itself at the end
    of each gesture. */
class CarerTestCore : public kp::PluginCore
{
public:
    explicit CarerTestCore(bool undoPointOnGestureEnd = false);

    kp::Parameter& parameter(const juce::String& id);
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    MixAutomation* mixAutomation = nullptr;
};

/** Writes gestures and undo points of the core as "began <id>", "ended <id>", "undo". */
struct GestureLog : kp::PluginCore::Listener
{
    void undoHistoryChanged(kp::PluginCore*) override { calls.add("undo"); }
    void parameterGestureBegan(kp::PluginCore*, const kp::ParameterAddress& address) override
    {
        calls.add("began " + address.parameterId);
    }
    void parameterGestureEnded(kp::PluginCore*, const kp::ParameterAddress& address) override
    {
        calls.add("ended " + address.parameterId);
    }

    /** The calls joined by ", ", then cleared. */
    juce::String take()
    {
        const auto joined = calls.joinIntoString(", ");
        calls.clear();
        return joined;
    }

    juce::StringArray calls;
};

/** A message loop, an installation with its resources, a CarerTestCore, a GestureLog
    following it, and a window on the desktop (400 x 300) for the widgets, with a mouse. */
class CarerTest : public ::testing::Test
{
protected:
    CarerTest();
    ~CarerTest() override;

    /** Puts the widget into the window at those bounds. */
    void show(juce::Component& widget, juce::Rectangle<int> bounds = {10, 10, 200, 30});

    int numSnapshots() const;
    /** The name of the newest snapshot. */
    juce::String newestSnapshotName() const;

    zeltest::ScopedMessageLoop messageLoop;
    zeltest::TemporaryInstallation installation;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<CarerTestCore> core;
    GestureLog log;
    juce::Component window;
    std::unique_ptr<zeltest::PeerMouse> mouse;
};

} // namespace carertest
