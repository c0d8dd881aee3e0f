/*
 * Tests the setup as the link between XML, model and engine: what it writes, which XML it loads or
 * refuses, what a load sends to the engine, and how parameters change the rendered sound. The XML
 * tests take a setup's own output and edit it, so a case departs from a valid setup only by its
 * edits. RecordingSetup keeps the engine calls in a list, which must be cleared first when earlier
 * steps may have added to it. The sound tests use a plain Setup and need a parameter to be sent to
 * the engine after it is changed in the model.
 */
#include "SetupTestSupport.h"

#include "dsp/core/EffectRegistry.h"
#include "product/engine/Catalog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace
{
using setuptest::RecordingSetup;

// Takes ownership of the raw pointer that createXml() returns.
std::unique_ptr<juce::XmlElement> xmlOf(kp::PluginSetup& setup)
{
    return std::unique_ptr<juce::XmlElement>(setup.createXml());
}

// The text form lets a test compare two whole setups at once, including the order of elements and
// attributes.
juce::String textOf(kp::PluginSetup& setup)
{
    return xmlOf(setup)->toString();
}

// The result points into setupXml, so editing it edits that document. The "effect" and
// "parameters" elements must be present; an unknown id gives null.
juce::XmlElement* parameterXml(juce::XmlElement& setupXml, const juce::String& id)
{
    auto* parameters = setupXml.getChildByName("effect")->getChildByName("parameters");
    return parameters->getChildByAttribute("name", id);
}

/** Every parameter moved away from its default; "power" switched off. */
void changeEveryParameter(kp::Effect& effect)
{
    for (int i = 0; i < effect.getNumParameters(); ++i)
    {
        auto* parameter = effect.getParameter(i);

        // A discrete parameter goes to index 0, or to its last index if 0 is the default, which
        // flips a two-step switch. A continuous one goes to the other half of its range: a default
        // of 0.3 becomes 0.8, a default of 0.5 becomes 0.2.
        if (parameter->isDiscrete())
            parameter->setIndex(parameter->getDefaultIndex() == 0 ? parameter->getNumSteps() - 1
                                                                  : 0);
        else
            parameter->setNormalisedValue(parameter->getDefaultNormalisedValue() < 0.5f ? 0.8f
                                                                                        : 0.2f);

        // Guards the tests that rely on the change, since a parameter left at its default would
        // prove nothing. A failure here leaves this helper only; the calling test goes on.
        ASSERT_NE(parameter->getValue(), parameter->getDefaultValue()) << parameter->getId();
    }
}

class SetupTest : public ::testing::Test
{
protected:
    // Declared before the setup, which is built from it and therefore has to be destroyed first.
    Catalog catalog;
    RecordingSetup setup{catalog};
};

TEST_F(SetupTest, NewSetupWritesVersionTempoEmptyNotesAndTheEffect)
{
    const auto xml = xmlOf(setup);

    EXPECT_EQ(xml->getTagName(), "setup");
    // The attributes are read by index below, so their order is part of what is checked.
    ASSERT_EQ(xml->getNumAttributes(), 2);
    EXPECT_EQ(xml->getAttributeName(0), "version");
    EXPECT_EQ(xml->getAttributeValue(0), "1");
    EXPECT_EQ(xml->getAttributeName(1), "setup_bpm");
    EXPECT_EQ(xml->getAttributeValue(1), "120.0");

    ASSERT_EQ(xml->getNumChildElements(), 2);
    EXPECT_EQ(xml->getChildElement(0)->getTagName(), "scribbles");
    EXPECT_EQ(xml->getChildElement(0)->getNumChildElements(), 0);
    EXPECT_EQ(xml->getChildElement(1)->getTagName(), "effect");
    EXPECT_EQ(xml->getChildElement(1)->getStringAttribute("id"), "TA_MIRVANE");
    EXPECT_EQ(xml->getChildElement(1)->getChildByName("parameters")->getNumChildElements(), 42);
}

TEST_F(SetupTest, RoundTripKeepsNotesTempoAndEveryParameter)
{
    changeEveryParameter(setup.getEffect());
    // The accented letter, the quotes and the angle brackets must survive XML escaping, and the
    // negative coordinate must keep its sign.
    setup.addScribble(juce::String::fromUTF8("tape \xc3\xa9 \"hiss\" <b>"), {-12, 340}, 57.25f);
    const auto removed = setup.addScribble("gone", {1, 2}, 3.0f);
    setup.addScribble("", {0, 0}, 0.0f);
    // The three notes get ids 1, 2 and 3. Removing the second leaves a gap, so the copy must
    // restore the stored ids and not number the notes afresh.
    setup.removeScribble(removed);
    setup.setSetupBpm(97.5f);

    const auto text = textOf(setup);
    const auto parsed = juce::parseXML(text);
    ASSERT_NE(parsed, nullptr);

    RecordingSetup copy(catalog);
    ASSERT_TRUE(copy.loadFromXml(*parsed, 0).wasOk());

    // Equal text covers every written value; the checks after it look at the copy's model
    // directly, so a value that is wrong there is named.
    EXPECT_EQ(textOf(copy), text);
    EXPECT_EQ(copy.getScribbleIds(), juce::Array<int>({1, 3}));
    EXPECT_EQ(copy.findScribble(1)->position, juce::Point<int>(-12, 340));
    EXPECT_FLOAT_EQ(copy.findScribble(1)->height, 57.25f);
    EXPECT_EQ(copy.findScribble(1)->text, setup.findScribble(1)->text);
    // The next id follows the highest one in use: notes 1 and 3 give 4, not the free 2.
    EXPECT_EQ(copy.getNextScribbleId(), 4);
    EXPECT_FLOAT_EQ(copy.getSetupBpm(), 97.5f);
    EXPECT_FALSE(copy.getEffect().findParameter("power")->getBoolValue());
}

struct AcceptedCase
{
    const char* name;
    // Applied to a valid document just before it is loaded.
    std::function<void(juce::XmlElement&)> edit;
    float expectedBpm;
};

class SetupAcceptedXmlTest : public SetupTest, public ::testing::WithParamInterface<AcceptedCase>
{
};

TEST_P(SetupAcceptedXmlTest, LoadsWithTheTempoGiven)
{
    const auto xml = xmlOf(setup);
    xml->setAttribute("setup_bpm", 133.0);
    // A value unrelated to the tempo, which shows that the rest of the document is still loaded
    // when the tempo is missing or unusable.
    parameterXml(*xml, "mix")->setAttribute("user_value", 7.5);
    GetParam().edit(*xml);

    // Three different tempos tell the outcomes apart: 133 came from the XML, 120 is the fallback
    // for a missing or unusable tempo, and 90 would mean that the old tempo had stayed.
    setup.setSetupBpm(90.0f);
    ASSERT_TRUE(setup.loadFromXml(*xml, 0).wasOk());

    EXPECT_FLOAT_EQ(setup.getSetupBpm(), GetParam().expectedBpm);
    EXPECT_FLOAT_EQ(setup.getEffect().findParameter("mix")->getValue(), 7.5f);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Variants, SetupAcceptedXmlTest, ::testing::Values(
    AcceptedCase{"AsWritten", [](juce::XmlElement&) {}, 133.0f},
    AcceptedCase{"TagsInOtherCase", [](juce::XmlElement& x)
        { x.setTagName("SETUP"); x.getChildByName("effect")->setTagName("Effect"); }, 133.0f},
    AcceptedCase{"NoTempo", [](juce::XmlElement& x) { x.removeAttribute("setup_bpm"); }, 120.0f},
    AcceptedCase{"TempoNotANumber", [](juce::XmlElement& x)
        { x.setAttribute("setup_bpm", "nan"); }, 120.0f},
    AcceptedCase{"TempoInfinite", [](juce::XmlElement& x)
        { x.setAttribute("setup_bpm", "inf"); }, 120.0f},
    AcceptedCase{"TempoNegative", [](juce::XmlElement& x)
        { x.setAttribute("setup_bpm", -40.0); }, 120.0f}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct RefusedCase
{
    const char* name;
    std::function<void(juce::XmlElement&)> edit;
    // The exact text expected from the failed result, so a document refused for another reason
    // does not pass.
    const char* message;
};

class SetupRefusedXmlTest : public SetupTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(SetupRefusedXmlTest, ChangesNothingAndReportsTheReason)
{
    // The setup gets a note, a mix value and a tempo of its own, all different from the
    // candidate's, so that anything taken over from a refused document shows up.
    setup.addScribble("keep me", {10, 20}, 30.0f);
    setup.getEffect().findParameter("mix")->setValue(7.0f);
    setup.setSetupBpm(90.0f);

    ::Setup other(catalog);
    other.addScribble("stranger", {1, 1}, 1.0f);
    // The second note moves the candidate's next id to 3, while the setup under test stands at 2;
    // the check of the id below can then tell the two apart.
    other.addScribble("stranger", {1, 1}, 1.0f);
    changeEveryParameter(other.getEffect());
    other.setSetupBpm(140.0f);
    const auto candidate = xmlOf(other);
    GetParam().edit(*candidate);

    const auto before = textOf(setup);
    // Drops calls recorded during the preparation, so that only those made by the refused load
    // would count.
    setup.calls.clear();
    const auto result = setup.loadFromXml(*candidate, 0);

    EXPECT_TRUE(result.failed());
    EXPECT_EQ(result.getErrorMessage(), GetParam().message);
    // Catches a load that stops halfway. When only "noise" is unreadable, the other parameters are
    // readable and differ from this setup's, so applying them before the whole document was
    // checked would change the text.
    EXPECT_EQ(textOf(setup), before);
    EXPECT_EQ(setup.getNextScribbleId(), 2);
    EXPECT_TRUE(setup.calls.empty());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Reasons, SetupRefusedXmlTest, ::testing::Values(
    RefusedCase{"WrongTag", [](juce::XmlElement& x) { x.setTagName("preset"); },
        "Wrong tag: \"setup\" expected, got \"preset\" instead"},
    RefusedCase{"NoVersion", [](juce::XmlElement& x) { x.removeAttribute("version"); },
        "The preset has been created with a version too old to be loaded"},
    RefusedCase{"VersionZero", [](juce::XmlElement& x) { x.setAttribute("version", 0); },
        "The preset has been created with a version too old to be loaded"},
    RefusedCase{"VersionTwo", [](juce::XmlElement& x) { x.setAttribute("version", 2); },
        "The preset has been created with a newer version and cannot be loaded"},
    RefusedCase{"NoEffect", [](juce::XmlElement& x)
        { x.removeChildElement(x.getChildByName("effect"), true); },
        "The preset seems to be malformed"},
    RefusedCase{"OtherEffectId", [](juce::XmlElement& x)
        { x.getChildByName("effect")->setAttribute("id", "TA_mirvane"); },
        "This is not a preset for MIRVANE"},
    RefusedCase{"LastParameterUnreadable", [](juce::XmlElement& x)
        { parameterXml(x, "noise")->setAttribute("user_value", "loud"); },
        "invalid \"user_value\" attribute: \"loud\""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct ModeCase
{
    // Passed to loadFromXml() as its second argument.
    int mode;
    bool powerFollowsXml;
};

class SetupLoadModeTest : public SetupTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(SetupLoadModeTest, OnlyPresetsLeaveThePowerSwitchAlone)
{
    const auto xml = xmlOf(setup);
    parameterXml(*xml, "power")->setAttribute("user_value", 0);
    parameterXml(*xml, "mix")->setAttribute("user_value", 2.5);

    ASSERT_TRUE(setup.loadFromXml(*xml, GetParam().mode).wasOk());

    // The power starts switched on and the XML says 0. Modes 0 and 2 follow the XML and switch it
    // off; mode 1 keeps it on, while "mix" is loaded in each of the modes.
    const auto poweredOn = !GetParam().powerFollowsXml;
    EXPECT_EQ(setup.getEffect().findParameter("power")->getBoolValue(), poweredOn);
    EXPECT_FLOAT_EQ(setup.getEffect().findParameter("mix")->getValue(), 2.5f);

    // The engine is told the power state exactly once even when the XML value is ignored; it then
    // receives the value that was kept.
    const auto powerCalls = setup.callsFor("power");
    ASSERT_EQ(powerCalls.size(), 1u);
    EXPECT_EQ(powerCalls[0].engineIndex, ZelsSetup::powerEngineIndex);
    EXPECT_EQ(powerCalls[0].value, poweredOn ? 1.0f : 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Modes, SetupLoadModeTest,
                         ::testing::Values(ModeCase{0, true}, ModeCase{1, false},
                                           ModeCase{2, true}),
                         [](const auto& info) { return "Mode" + std::to_string(info.param.mode); });

TEST_F(SetupTest, LoadSendsEveryEngineParameterOnceButNotTheLinks)
{
    const auto xml = xmlOf(setup);
    // The links are switched on in the XML so that the load has a link change to apply, which must
    // reach the model without reaching the engine.
    parameterXml(*xml, "link_top")->setAttribute("user_value", 1);
    parameterXml(*xml, "link_bottom")->setAttribute("user_value", 1);

    ASSERT_TRUE(setup.loadFromXml(*xml, 1).wasOk());

    auto& effect = setup.getEffect();
    EXPECT_TRUE(effect.findParameter("link_top")->getBoolValue());
    EXPECT_TRUE(effect.findParameter("link_bottom")->getBoolValue());
    // A setup has 42 parameters; without the two links, 40 go to the engine.
    ASSERT_EQ(setup.calls.size(), 40u);

    // Two counters run side by side: i visits each parameter, call advances only for those with an
    // engine index. If the first link stood at 20, calls[20] would be compared with parameter 21.
    // The calls must therefore come in the order of the effect's parameters.
    for (int i = 0, call = 0; i < effect.getNumParameters(); ++i)
    {
        const auto* parameter = effect.getParameter(i);

        if (parameter->getEngineIndex() < 0)
            continue;

        const auto& sent = setup.calls[(size_t)call++];
        EXPECT_EQ(sent.parameterId, parameter->getId());
        EXPECT_EQ(sent.engineIndex, parameter->getEngineIndex());
        EXPECT_EQ(sent.value, parameter->getValue());
    }

    // With the list emptied, the two direct routes to the engine are tried as well; both must pass
    // over a parameter whose engine index is negative.
    setup.calls.clear();
    setup.syncParameterToEngine(kp::ParameterAddress("link_top"));
    setup.parameterChanged(kp::ParameterAddress("link_bottom"), 0);
    EXPECT_TRUE(setup.calls.empty());
}

TEST_F(SetupTest, FindParameterIgnoresTheEffectIndex)
{
    kp::ParameterAddress address("wow");
    // An index other than the default must not keep the parameter from being found; the id alone
    // decides.
    address.effectIndex = 3;

    EXPECT_EQ(setup.findParameter(address), setup.getEffect().findParameter("wow"));
    EXPECT_EQ(setup.findParameter(kp::ParameterAddress("no_such")), nullptr);
}

class SetupOutsideNumberTest : public SetupTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(SetupOutsideNumberTest, ReachTheModelWithinItsRanges)
{
    const auto xml = xmlOf(setup);

    // Puts the same text into every parameter, switches and links included. The load must still
    // succeed, and what reaches the engine is checked below.
    for (auto* parameter :
         xml->getChildByName("effect")->getChildByName("parameters")->getChildIterator())
        parameter->setAttribute("user_value", GetParam());

    ASSERT_TRUE(setup.loadFromXml(*xml, 0).wasOk());

    const auto* table = EffectRegistry::parameterTable(412);
    ASSERT_EQ(setup.calls.size(), 40u);

    for (const auto& call : setup.calls)
    {
        SCOPED_TRACE(call.parameterId);
        ASSERT_TRUE(std::isfinite(call.value));

        // The power switch is checked for 0 or 1 and leaves the loop here, before its engine index
        // could be used to pick a table row.
        if (call.engineIndex == ZelsSetup::powerEngineIndex)
        {
            EXPECT_TRUE(call.value == 0.0f || call.value == 1.0f);
            continue;
        }

        // Some curves reach beyond the row's range at their ends ("EQ1 Q": 0 and 1000).
        const auto& row = table[call.engineIndex];
        // Takes the lower of the row's minimum and the curve's start, and below the higher of its
        // maximum and the curve's end. A row of 1 to 10 whose curve runs from 0 to 1000 would thus
        // allow 0 to 1000.
        const auto lowest =
            std::min(row.minimum, EffectRegistry::normalisedToValue(412, call.engineIndex, 0.0f));
        const auto highest =
            std::max(row.maximum, EffectRegistry::normalisedToValue(412, call.engineIndex, 1.0f));
        EXPECT_GE(call.value, lowest);
        EXPECT_LE(call.value, highest);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SetupOutsideNumberTest, ::testing::Values("nan", "inf", "-inf", "1e30", "-1e30", "0.5"),
    [](const auto& info)
    {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so "-1e30"
        // becomes "m1e30" and "0.5" becomes "0p5".
        auto name = juce::String(info.param).replaceCharacter('-', 'm').replaceCharacter('.', 'p');
        return name.toStdString();
    });

TEST_F(SetupTest, MetersRiseWithTheSignal)
{
    // Before anything is rendered both meters must rest at -100 or lower; the later limit of -60
    // leaves a clear gap, so a small drift cannot pass as a signal.
    EXPECT_LE(setup.getMeterLevel(true), -100.0f);
    EXPECT_LE(setup.getMeterLevel(false), -100.0f);

    setup.getEffect().findParameter("stereo_show")->setBoolValue(true);
    // Setting the parameter changes the model; this call passes the new value on to the engine.
    setup.syncParameterToEngine(kp::ParameterAddress("stereo_show"));
    setuptest::renderBurst(setup, 0.05);

    EXPECT_GT(setup.getMeterLevel(true), -60.0f);
    EXPECT_GT(setup.getMeterLevel(false), -60.0f);
}

/** One engine parameter moved, over settings that make it audible. */
struct AudibleCase
{
    const char* id;
    float value;
    // Applied in the reference render and in the moved one alike, so the difference between them
    // comes from the tested parameter alone.
    std::vector<std::pair<const char*, float>> context;
};

// The model is set first because the sync call receives only an address and no value. The id must
// exist in the effect, since the lookup result is used directly.
void apply(::Setup& setup, const char* id, float value)
{
    setup.getEffect().findParameter(id)->setValue(value);
    setup.syncParameterToEngine(kp::ParameterAddress(id));
}

// Builds a new Setup for each render, so no echo tail or setting carries over from the one before.
// The context goes in first and the tested parameter last, and only when moved is true.
setuptest::StereoSignal renderWith(const Catalog& catalog, const AudibleCase& test, bool moved)
{
    ::Setup setup(catalog);

    for (const auto& [id, value] : test.context)
        apply(setup, id, value);

    if (moved)
        apply(setup, test.id, test.value);

    return setuptest::renderBurst(setup, 1.5);
}

class SetupAudibleParameterTest : public ::testing::TestWithParam<AudibleCase>
{
protected:
    Catalog catalog;
};

TEST_P(SetupAudibleParameterTest, ChangesTheRenderedSound)
{
    const auto reference = renderWith(catalog, GetParam(), false);
    // Two renders with the same settings must match sample for sample; otherwise the difference
    // measured below could come from chance and not from the parameter.
    ASSERT_EQ(renderWith(catalog, GetParam(), false).maxDifference(reference), 0.0f);
    // A nearly silent reference would make the comparison meaningless, so it is ruled out first.
    ASSERT_GT(reference.peak(), 0.01f);

    EXPECT_GT(renderWith(catalog, GetParam(), true).maxDifference(reference), 1e-3f);
}

// Swell and record heads act only through the feedback, which "ECHO" turns off.
const std::vector<std::pair<const char*, float>> topRepeats{{"selector_top", 1.0f}};
const std::vector<std::pair<const char*, float>> stereoShown{{"stereo_show", 1.0f}};
// The lower heads need the same feedback setting as the upper ones, and the stereo section shown
// as well.
const std::vector<std::pair<const char*, float>> bottomRepeats{{"stereo_show", 1.0f},
                                                               {"selector_bottom", 1.0f}};
// Needed for "time_synced", which is tested with the sync switched on.
const std::vector<std::pair<const char*, float>> synced{{"time_sync", 1.0f}};
// The EQ is on and band 1 raised to 9, so that moving its frequency or Q has a boost to act on;
// the next list does the same for band 2.
const std::vector<std::pair<const char*, float>> eq1Boosted{{"eq_power", 1.0f}, {"eq1_gain", 9.0f}};
const std::vector<std::pair<const char*, float>> eq2Boosted{{"eq_power", 1.0f}, {"eq2_gain", 9.0f}};

// clang-format off
INSTANTIATE_TEST_SUITE_P(EngineParameters, SetupAudibleParameterTest, ::testing::Values(
    AudibleCase{"power", 0.0f, {}},
    AudibleCase{"in_level", 9.0f, {}},
    AudibleCase{"mix", 9.0f, {}},
    AudibleCase{"out_level", -9.0f, {}},
    AudibleCase{"time_unsynced", 0.6f, {}},
    AudibleCase{"time_synced", 6.0f, synced},
    AudibleCase{"time_sync", 1.0f, {}},
    AudibleCase{"swell_top", 9.0f, topRepeats},
    AudibleCase{"selector_top", 2.0f, {}},
    AudibleCase{"play1top", 1.0f, {}},
    AudibleCase{"play2top", 1.0f, {}},
    AudibleCase{"play3top", 1.0f, {}},
    AudibleCase{"play4top", 0.0f, {}},
    AudibleCase{"rec1top", 1.0f, topRepeats},
    AudibleCase{"rec2top", 1.0f, topRepeats},
    AudibleCase{"rec3top", 1.0f, topRepeats},
    AudibleCase{"rec4top", 0.0f, topRepeats},
    AudibleCase{"2nd_time_mult", 2.0f, stereoShown},
    AudibleCase{"swell_bottom", 9.0f, bottomRepeats},
    AudibleCase{"selector_bottom", 2.0f, stereoShown},
    AudibleCase{"play1bottom", 1.0f, stereoShown},
    AudibleCase{"play2bottom", 1.0f, stereoShown},
    AudibleCase{"play3bottom", 1.0f, stereoShown},
    AudibleCase{"play4bottom", 0.0f, stereoShown},
    AudibleCase{"rec1bottom", 1.0f, bottomRepeats},
    AudibleCase{"rec2bottom", 1.0f, bottomRepeats},
    AudibleCase{"rec3bottom", 1.0f, bottomRepeats},
    AudibleCase{"rec4bottom", 0.0f, bottomRepeats},
    AudibleCase{"tone", 8.0f, {}},
    AudibleCase{"stereo_mode", 1.0f, {{"stereo_show", 1.0f}, {"selector_top", 1.0f}, {"selector_bottom", 1.0f}}},
    AudibleCase{"wow", 10.0f, {}},
    AudibleCase{"eq_power", 1.0f, {{"eq1_gain", 9.0f}}},
    AudibleCase{"eq1_gain", -9.0f, {{"eq_power", 1.0f}}},
    AudibleCase{"eq1_freq", 2000.0f, eq1Boosted},
    AudibleCase{"eq1_q", 8.0f, eq1Boosted},
    AudibleCase{"eq2_gain", -9.0f, {{"eq_power", 1.0f}}},
    AudibleCase{"eq2_freq", 5000.0f, eq2Boosted},
    AudibleCase{"eq2_q", 8.0f, eq2Boosted},
    AudibleCase{"stereo_show", 1.0f, {{"2nd_time_mult", 2.0f}}},
    AudibleCase{"noise", 9.0f, {}}),
    [](const auto& info) { return std::string(info.param.id); });
// clang-format on

/** Seconds from an impulse at the start to the first echo: the first sample after the dry
    part that reaches half the largest sample after it. */
double firstEchoSeconds(Setup& setup, double sampleRate)
{
    constexpr int blockSize = 512;
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add(juce::AudioChannelSet::stereo());
    stereo.outputBuses.add(juce::AudioChannelSet::stereo());
    setup.setBusesLayout(stereo);
    setup.setSampleRate((float)sampleRate);
    // Prepared after the layout and the sample rate are set, so that the engine is made ready for
    // both.
    setup.prepareEngine();

    // Rounds 1.5 seconds up to whole blocks, so that the last block stays inside the buffers. At
    // 44100 Hz, 66150 samples are 129.2 blocks, which gives 130 blocks or 66560 samples.
    const auto numSamples = (int)std::ceil(1.5 * sampleRate / blockSize) * blockSize;
    std::vector<float> in((size_t)numSamples, 0.0f), left((size_t)numSamples),
        right((size_t)numSamples);
    in[0] = 1.0f;

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // Both input channels read the same buffer, so the impulse enters left and right at once.
        const float* inputs[] = {in.data() + start, in.data() + start};
        float* outputs[] = {left.data() + start, right.data() + start};
        setup.getEngine()->process(outputs, inputs, blockSize);
    }

    // The first 0.02 seconds are skipped so that the dry impulse is not taken for an echo; at 8000
    // Hz that is 160 samples.
    const auto dryEnd = (size_t)(0.02 * sampleRate);
    float largest = 0.0f;
    for (auto i = dryEnd; i < left.size(); ++i)
        largest = std::max(largest, std::abs(left[i]));

    // Half the largest value serves as the threshold, so small ripples ahead of the echo do not
    // count. With a peak of 0.4, the first sample at 0.2 or more gives the time.
    for (auto i = dryEnd; i < left.size(); ++i)
        if (std::abs(left[i]) >= 0.5f * largest)
            return (double)i / sampleRate;

    return -1.0;
}

TEST_F(SetupTest, EchoTimesHoldAtEveryRateADeviceOpens)
{
    const auto reference = firstEchoSeconds(setup, 44100.0);
    // A silent output would give 0.02, because its first searched sample already reaches half of
    // zero, and a search without a match gives -1. The reference must lie above both to be a real
    // echo time.
    ASSERT_GT(reference, 0.05);

    for (const auto rate : {8000.0, 11025.0, 96000.0, 192000.0, 384000.0, 768000.0})
    {
        // A new catalog and setup for each rate keep the engine free of state from the rate
        // before.
        Catalog otherCatalog;
        ::Setup other{otherCatalog};
        // The tolerance is in seconds, so it means the same at each rate: 0.002 is 16 samples at
        // 8000 Hz and 1536 at 768000 Hz.
        EXPECT_NEAR(firstEchoSeconds(other, rate), reference, 0.002) << rate << " Hz";
    }
}
} // namespace
