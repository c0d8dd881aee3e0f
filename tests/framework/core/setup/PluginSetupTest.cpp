/*
 * Checks what a plugin setup passes to its engine and which state it keeps itself. TestSetup joins
 * one effect, which holds the parameter values, to an engine that only records its calls. A test
 * changes values or settings, calls syncParameterToEngine(), parameterChanged() or
 * prepareEngine(), and then reads the recorded lists. The lists grow with each call, so their size
 * also proves how often the engine was reached.
 */
#include "framework/core/parameters/BoolParameter.h"
#include "framework/core/parameters/DiscreteParameter.h"
#include "framework/core/setup/Effect.h"
#include "framework/core/parameters/EngineBoolParameter.h"
#include "framework/core/parameters/EngineContinuousParameter.h"
#include "framework/core/parameters/EngineDiscreteParameter.h"
#include "framework/core/parameters/EngineListParameter.h"
#include "framework/core/parameters/FloatParameter.h"
#include "framework/core/parameters/ListParameter.h"
#include "framework/core/setup/PluginSetup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{
/** Records what a setup sends to its engine. */
class RecordingEngine : public kp::PluginSetup::Engine
{
public:
    // One setParameter() call as the engine received it. Only the parameter id of the address is
    // kept, not the effect index.
    struct ParameterCall
    {
        juce::String id;
        int engineIndex;
        float value;
    };

    struct PrepareCall
    {
        int numInputs;
        int numOutputs;
        float sampleRate;
    };

    // Audio, tempo and silence calls do nothing here, because the tests look only at parameters,
    // preparation and sidechain channels.
    void process(float* const*, const float* const*, int) noexcept override {}
    void prepare(int numInputs, int numOutputs, float sampleRate) override
    {
        prepares.push_back({numInputs, numOutputs, sampleRate});
    }
    void setSidechainChannels(int numChannels) override
    {
        sidechainChannels.push_back(numChannels);
    }
    void setBpm(float) override {}
    int getLatencySamples(int) override { return 0; }
    float setParameter(const kp::ParameterAddress& address, int engineIndex, float value) override
    {
        parameters.push_back({address.parameterId, engineIndex, value});
        // The value goes back unchanged, as from an engine that accepts whatever it is given.
        return value;
    }
    void decayForSilence(int) override {}

    std::vector<ParameterCall> parameters;
    std::vector<PrepareCall> prepares;
    std::vector<int> sidechainChannels;
};

/** A setup of one effect with a plain and an engine parameter of each family. The registry
    knows no model of the effect's engine type, so the continuous parameter keeps its plain
    values as given. */
class TestSetup : public kp::PluginSetup
{
public:
    TestSetup() : effect("TA_TEST", "Test", 400, {})
    {
        effect.addGroup({}, {});
        // The values 0, 1.5 and 3 differ from the indices 0, 1 and 2 for the last two choices, so
        // a test can tell whether the engine got the value or the index.
        kp::ListParameter::Choices selector;
        selector.add("ECHO", 0.0f);
        selector.add("REP", 1.5f);
        selector.add("SWELL", 3.0f);

        effect.addParameter(
            kp::EngineBoolParameter::create(0, "power", "Power", 10000, true, "Off", "On", {}), {});
        // The engine index is 5 and the default is index 2, the last of the three choices.
        effect.addParameter(kp::EngineDiscreteParameter::create(1, "time_sync", "Time Sync", 5, 2,
                                                                {"1/4", "1/8", "1/16"}, {}),
                            {});
        // The engine index is 7 and the default is index 1, which stands for the value 1.5.
        effect.addParameter(
            kp::EngineListParameter::create(2, "selector", "Selector", 7, 1, selector, {}), {});
        effect.addParameter(
            kp::EngineContinuousParameter::create(6, "in_level", "In Level", 0, "dB", {}, -6.0f),
            {});
        // From here on the parameters are plain ones without an engine index. The setup must never
        // send them to the engine.
        effect.addParameter(new kp::FloatParameter(3, "tone", "Tone", {}, {}, 0.25f), {});
        effect.addParameter(new kp::BoolParameter(-1, "link", "Link", true, "Off", "On", {}), {});
        effect.addParameter(new kp::DiscreteParameter(4, "mode", "Mode", 1, {"a", "b"}, {}), {});
        effect.addParameter(new kp::ListParameter(5, "plain_list", "List", 1, {"x", "y"},
                                                  juce::Array<float>(2.0f, 4.0f), {}),
                            {});
    }

    kp::Parameter* findParameter(const kp::ParameterAddress& address) override
    {
        // There is only one effect, so any other effect index gives null even when the id exists.
        return address.effectIndex == 0 ? effect.findParameter(address.parameterId) : nullptr;
    }
    juce::XmlElement* createXml() override { return effect.createXml(); }
    juce::Result loadFromXml(const juce::XmlElement& xml, int mode) override
    {
        return effect.loadFromXml(xml, mode);
    }
    // The engine is a member, so the pointer is valid for as long as the setup and must not be
    // deleted by the caller.
    Engine* getEngine() override { return &engine; }

    kp::Effect effect;
    RecordingEngine engine;
};

kp::ParameterAddress address(const char* id)
{
    return kp::ParameterAddress(id);
}

TEST(ParameterAddress, NamesEffectZeroAndComparesBothFields)
{
    kp::ParameterAddress a("mix");
    EXPECT_EQ(a.effectIndex, 0);
    EXPECT_EQ(a.parameterId, "mix");
    EXPECT_TRUE(a == kp::ParameterAddress("mix"));
    // Ids are compared with regard to case.
    EXPECT_TRUE(a != kp::ParameterAddress("Mix"));

    auto b = a;
    // The id stays the same, so only the effect index can make the two addresses differ.
    b.effectIndex = 1;
    EXPECT_TRUE(a != b);
}

TEST(PluginSetup, ConstructionValues)
{
    TestSetup setup;
    EXPECT_EQ(setup.getSourceBankName(), "");
    EXPECT_EQ(setup.getSourcePresetName(), "");
    EXPECT_EQ(setup.getSourcePresetId(), "");
    EXPECT_EQ(setup.getSetupBpm(), 120.0f);
    EXPECT_EQ(setup.getMaximumSidechainChannels(), 0);
    // A new setup has no request waiting. Merely asking also clears a request, as the last test
    // shows.
    EXPECT_FALSE(setup.takeSidechainUpdateRequest());
    EXPECT_EQ(setup.getSampleRate(), 0.0f);
    EXPECT_TRUE(setup.getBusesLayout().inputBuses.isEmpty());
    EXPECT_TRUE(setup.getBusesLayout().outputBuses.isEmpty());
    EXPECT_FALSE(setup.isSpilling());
    EXPECT_EQ(setup.getProcessedSamples(), 0);
    // With no spillover running and nothing processed, the spillover already counts as finished.
    EXPECT_TRUE(setup.isSpilloverFinished(0.0f));
}

TEST(PluginSetup, EngineParametersArePushedAsPlainValues)
{
    TestSetup setup;
    setup.effect.findParameter("time_sync")->setIndex(1);
    setup.effect.findParameter("selector")->setIndex(2);
    setup.effect.findParameter("in_level")->setValue(-9.5f);

    // The order of this list fixes the positions 0 to 3 in the recorded calls checked below.
    for (const auto* id : {"power", "time_sync", "selector", "in_level"})
        setup.syncParameterToEngine(address(id));

    ASSERT_EQ(setup.engine.parameters.size(), 4u);
    EXPECT_EQ(setup.engine.parameters[0].id, "power");
    EXPECT_EQ(setup.engine.parameters[0].engineIndex, 10000);
    EXPECT_EQ(setup.engine.parameters[0].value, 1.0f);
    EXPECT_EQ(setup.engine.parameters[1].engineIndex, 5);
    EXPECT_EQ(setup.engine.parameters[1].value, 1.0f); // the index
    EXPECT_EQ(setup.engine.parameters[2].engineIndex, 7);
    EXPECT_EQ(setup.engine.parameters[2].value, 3.0f); // the chosen value, not the index
    EXPECT_EQ(setup.engine.parameters[3].engineIndex, 0);
    // No model is known for the effect's engine type, so the decibel value arrives exactly as it
    // was set.
    EXPECT_EQ(setup.engine.parameters[3].value, -9.5f);
}

TEST(PluginSetup, SwitchReachesTheEngineAsExactlyZeroOrOne)
{
    TestSetup setup;
    auto* power = setup.effect.findParameter("power");

    // A normalised value between the ends is possible, for example from host automation. The
    // switch must turn 0.7 into 1 and 0.2 into 0 before the engine sees it.
    power->setNormalisedValue(0.7f);
    setup.syncParameterToEngine(address("power"));
    power->setNormalisedValue(0.2f);
    setup.syncParameterToEngine(address("power"));

    ASSERT_EQ(setup.engine.parameters.size(), 2u);
    EXPECT_EQ(setup.engine.parameters[0].value, 1.0f);
    EXPECT_EQ(setup.engine.parameters[1].value, 0.0f);
}

TEST(PluginSetup, PlainParametersAndUnknownAddressesNeverReachTheEngine)
{
    TestSetup setup;

    // Four plain parameters and one unknown id: none may cause a call, and the unknown id must not
    // fail either.
    for (const auto* id : {"tone", "link", "mode", "plain_list", "missing"})
        setup.syncParameterToEngine(address(id));

    // The id exists in effect 0, but effect 1 does not exist, so the lookup gives null and nothing
    // is sent.
    auto otherEffect = address("power");
    otherEffect.effectIndex = 1;
    setup.syncParameterToEngine(otherEffect);

    EXPECT_TRUE(setup.engine.parameters.empty());
}

TEST(PluginSetup, ParameterChangedPushesAndReturnsTheFlags)
{
    TestSetup setup;
    // The selector still has its default index 1, so the engine receives 1.5. The flags come back
    // as they were given.
    EXPECT_EQ(setup.parameterChanged(address("selector"), 0x0101), 0x0101);
    // A plain parameter returns its flags as well but adds no call, which is why the list below
    // has one entry.
    EXPECT_EQ(setup.parameterChanged(address("tone"), 0x0001), 0x0001);
    ASSERT_EQ(setup.engine.parameters.size(), 1u);
    EXPECT_EQ(setup.engine.parameters[0].value, 1.5f);
}

TEST(PluginSetup, ValuesLoadedFromDamagedXmlReachTheEngineWithinRange)
{
    TestSetup setup;
    // Text such as "nan" or "-inf" parses as a number, so it is not rejected as an invalid
    // attribute. The load succeeds, and the values have to be brought into range on the way.
    const auto xml = juce::parseXML(R"(<effect id="TA_TEST"><parameters>
        <parameter name="power" user_value="nan"/>
        <parameter name="time_sync" user_value="1e300"/>
        <parameter name="selector" user_value="-inf"/>
        <parameter name="in_level" user_value="NaN"/></parameters></effect>)");
    // Both values are moved away from their defaults first. If the bad numbers were simply
    // ignored, power would stay off and in_level would stay at 3.
    setup.effect.findParameter("power")->setBoolValue(false);
    setup.effect.findParameter("in_level")->setValue(3.0f);
    ASSERT_TRUE(setup.loadFromXml(*xml, 0).wasOk());

    for (const auto* id : {"power", "time_sync", "selector", "in_level"})
        setup.syncParameterToEngine(address(id));

    ASSERT_EQ(setup.engine.parameters.size(), 4u);
    EXPECT_EQ(setup.engine.parameters[0].value, 1.0f);  // the default
    EXPECT_EQ(setup.engine.parameters[1].value, 2.0f);  // the last index
    EXPECT_EQ(setup.engine.parameters[2].value, 0.0f);  // the lowest value
    EXPECT_EQ(setup.engine.parameters[3].value, -6.0f); // the default

    // One value that is not finite could spread through an engine's feedback paths, so every
    // recorded value is checked.
    for (const auto& call : setup.engine.parameters)
        EXPECT_TRUE(std::isfinite(call.value));
}

TEST(PluginSetup, PrepareEngineLimitsTheSampleRate)
{
    struct Case
    {
        float sampleRate;
        float prepared;
    };

    // Rates are held between 8000 and 768000, so 4000 becomes 8000 and 1000000 becomes 768000.
    // Zero means that no rate is set yet and gives 44100, not the lower limit.
    const Case cases[] = {
        {0.0f, 44100.0f},       {4000.0f, 8000.0f},     {8000.0f, 8000.0f},
        {11025.0f, 11025.0f},   {96000.0f, 96000.0f},   {384000.0f, 384000.0f},
        {768000.0f, 768000.0f}, {1.0e6f, 768000.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sampleRate);
        // Each case gets a new setup, so exactly one prepare call is recorded.
        TestSetup setup;
        setup.setSampleRate(c.sampleRate);
        setup.prepareEngine();
        ASSERT_EQ(setup.engine.prepares.size(), 1u);
        EXPECT_EQ(setup.engine.prepares[0].sampleRate, c.prepared);
    }
}

TEST(PluginSetup, PrepareEngineTakesChannelsFromTheFirstBusesAndSidechainFromTheSecond)
{
    // The first three fields describe the buses and the sidechain limit, the last three what the
    // engine must be told.
    struct Case
    {
        std::vector<juce::AudioChannelSet> inputs;
        std::vector<juce::AudioChannelSet> outputs;
        int maximumSidechain;
        int numInputs;
        int numOutputs;
        int sidechain;
    };

    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    // The sidechain count is the smaller of the second input bus and the maximum: stereo with a
    // maximum of 1 gives 1, and mono with 2 also gives 1. Without a second input bus it is 0. The
    // second output bus in the last row adds nothing to the 2 outputs.
    const Case cases[] = {
        {{}, {}, 2, 0, 0, 0},
        {{}, {stereo}, 2, 0, 2, 0},
        {{mono}, {stereo}, 2, 1, 2, 0},
        {{stereo, stereo}, {stereo}, 2, 2, 2, 2},
        {{stereo, stereo}, {stereo}, 1, 2, 2, 1},
        {{stereo, stereo}, {stereo}, 0, 2, 2, 0},
        {{stereo, mono}, {stereo, stereo}, 2, 2, 2, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.inputs.size() << " inputs, maximum " << c.maximumSidechain);
        juce::AudioProcessor::BusesLayout layout;

        for (const auto& set : c.inputs)
            layout.inputBuses.add(set);

        for (const auto& set : c.outputs)
            layout.outputBuses.add(set);

        TestSetup setup;
        // The setters only store their values. prepareEngine() reads them all, so they must come
        // before it.
        setup.setBusesLayout(layout);
        setup.setMaximumSidechainChannels(c.maximumSidechain);
        setup.setSampleRate(48000.0f);
        setup.prepareEngine();

        ASSERT_EQ(setup.engine.prepares.size(), 1u);
        EXPECT_EQ(setup.engine.prepares[0].numInputs, c.numInputs);
        EXPECT_EQ(setup.engine.prepares[0].numOutputs, c.numOutputs);
        EXPECT_EQ(setup.engine.prepares[0].sampleRate, 48000.0f);
        // The engine is told the sidechain count in every case, even when it is 0, so an earlier
        // count cannot linger.
        ASSERT_EQ(setup.engine.sidechainChannels.size(), 1u);
        EXPECT_EQ(setup.engine.sidechainChannels[0], c.sidechain);
    }
}

TEST(PluginSetup, ParameterAccessorsGiveNeutralValuesForUnknownAddresses)
{
    TestSetup setup;
    // Index 1 of the range 0 to 2 is 0.5 when normalised. The default is index 2, hence 1.0 below.
    setup.effect.findParameter("time_sync")->setIndex(1);

    EXPECT_TRUE(setup.getParameterBoolValue(address("power")));
    EXPECT_EQ(setup.getParameterIndex(address("time_sync")), 1);
    EXPECT_EQ(setup.getParameterNormalisedValue(address("time_sync")), 0.5f);
    EXPECT_EQ(setup.getParameterDefaultNormalisedValue(address("time_sync")), 1.0f);
    EXPECT_EQ(setup.getParameterName(address("time_sync")), "Time Sync");

    // An unknown address gives false, 0 or an empty string, so callers need no check of their own.
    EXPECT_FALSE(setup.getParameterBoolValue(address("missing")));
    EXPECT_EQ(setup.getParameterIndex(address("missing")), 0);
    EXPECT_EQ(setup.getParameterNormalisedValue(address("missing")), 0.0f);
    EXPECT_EQ(setup.getParameterDefaultNormalisedValue(address("missing")), 0.0f);
    EXPECT_EQ(setup.getParameterName(address("missing")), "");
}

TEST(PluginSetup, SettersReportChanges)
{
    TestSetup setup;
    // The setters return true only when the stored value really changes, so setting the same name
    // again gives false.
    EXPECT_TRUE(setup.setSourcePresetName("Slapback"));
    EXPECT_FALSE(setup.setSourcePresetName("Slapback"));
    EXPECT_TRUE(setup.setSourceBankName("Factory"));
    EXPECT_TRUE(setup.setSourcePresetId("42"));
    EXPECT_EQ(setup.getSourcePresetName(), "Slapback");
    EXPECT_EQ(setup.getSourceBankName(), "Factory");
    EXPECT_EQ(setup.getSourcePresetId(), "42");

    // 120 is the tempo a new setup starts with, so this is no change.
    EXPECT_FALSE(setup.setSetupBpm(120.0f));
    EXPECT_TRUE(setup.setSetupBpm(96.5f));
    // NaN differs from every number, itself included, so a plain comparison would report a change
    // here. Values that are not finite are refused and 96.5 stays.
    EXPECT_FALSE(setup.setSetupBpm(std::nanf("")));
    EXPECT_FALSE(setup.setSetupBpm(INFINITY));
    EXPECT_EQ(setup.getSetupBpm(), 96.5f);
}

TEST(PluginSetup, SidechainRequestIsTakenOnceAndCountsAccumulate)
{
    TestSetup setup;
    setup.requestSidechainUpdate();
    // Taking the request also clears it, so one request leads to one update and the next call
    // gives false.
    EXPECT_TRUE(setup.takeSidechainUpdateRequest());
    EXPECT_FALSE(setup.takeSidechainUpdateRequest());

    // Block sizes are added up: 512 + 32 gives 544.
    setup.addProcessedSamples(512);
    setup.addProcessedSamples(32);
    EXPECT_EQ(setup.getProcessedSamples(), 544);

    setup.setSpilling(true);
    EXPECT_TRUE(setup.isSpilling());
}
} // namespace
