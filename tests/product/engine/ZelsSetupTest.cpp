/*
 * Tests a setup on its own, without a core: the notes and their id counter, their XML form, and
 * the calls that reach the engine. Each test starts with a new setup, so ids begin at 1. The XML
 * tests call the ZelsSetup versions of loadFromXml and createXml by qualified name, which bypasses
 * any override in Setup and lets the XML consist of notes alone.
 */
#include "product/engine/ZelsSetup.h"

#include "SetupTestSupport.h"
#include "product/engine/Catalog.h"
#include "product/engine/Setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace
{
std::unique_ptr<juce::XmlElement> parse(const char* text)
{
    auto xml = juce::parseXML(juce::String(text));
    EXPECT_NE(xml, nullptr);
    return xml;
}

class ZelsSetupTest : public ::testing::Test
{
protected:
    // Must stay declared before the setup, which is built from it and destroyed before it.
    Catalog catalog;
    ::Setup setup{catalog};
};

TEST_F(ZelsSetupTest, NotesGetGrowingIdsInOrderOfAddition)
{
    EXPECT_EQ(setup.getNextScribbleId(), 1);
    EXPECT_EQ(setup.addScribble("a", {1, 2}, 10.0f), 1);
    EXPECT_EQ(setup.addScribble("b", {3, 4}, 20.0f), 2);
    EXPECT_EQ(setup.addScribble("c", {5, 6}, 30.0f), 3);

    // A removed id is not handed out again: after 1, 2 and 3 the next note gets 4, although 2 is
    // free.
    EXPECT_TRUE(setup.removeScribble(2));
    EXPECT_FALSE(setup.removeScribble(2));
    EXPECT_EQ(setup.findScribble(2), nullptr);
    EXPECT_EQ(setup.getScribbleIds(), juce::Array<int>({1, 3}));

    EXPECT_EQ(setup.addScribble("d", {7, 8}, 40.0f), 4);
    setup.clearScribbles();
    EXPECT_TRUE(setup.getScribbleIds().isEmpty());
    EXPECT_EQ(setup.findScribble(1), nullptr);
    // Clearing removes the notes but does not reset the counter, so this note gets 5 and not 1.
    EXPECT_EQ(setup.addScribble("e", {}, 0.0f), 5);

    const auto* note = setup.findScribble(5);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text, "e");
}

TEST_F(ZelsSetupTest, NotesAreWrittenInAscendingIdOrder)
{
    auto xml = parse(R"(<setup><scribbles>
        <scribble id="9" text="late"/><scribble id="4" text="early" x="-3" y="8" height="2.5"/>
        </scribbles></setup>)");
    setup.ZelsSetup::loadFromXml(*xml, 0);
    // In memory the notes keep the order of the file, 9 before 4; sorting by id happens only in
    // the written XML.
    EXPECT_EQ(setup.getScribbleIds(), juce::Array<int>({9, 4}));

    const std::unique_ptr<juce::XmlElement> written(setup.ZelsSetup::createXml());
    const auto* scribbles = written->getChildByName("scribbles");
    ASSERT_EQ(scribbles->getNumChildElements(), 2);

    const auto* first = scribbles->getChildElement(0);
    const juce::StringArray expectedNames{"id", "text", "x", "y", "height"};
    ASSERT_EQ(first->getNumAttributes(), expectedNames.size());

    // Checks the order of the attributes too, not just their presence.
    for (int i = 0; i < expectedNames.size(); ++i)
        EXPECT_EQ(first->getAttributeName(i), expectedNames[i]);

    EXPECT_EQ(first->getIntAttribute("id"), 4);
    EXPECT_EQ(first->getStringAttribute("text"), "early");
    EXPECT_EQ(first->getIntAttribute("x"), -3);
    EXPECT_EQ(first->getIntAttribute("y"), 8);
    EXPECT_EQ(first->getDoubleAttribute("height"), 2.5);
    EXPECT_EQ(scribbles->getChildElement(1)->getIntAttribute("id"), 9);
}

struct NotesCase
{
    const char* name;
    const char* xml;
    juce::Array<int> ids;
    int nextId;
};

class ZelsSetupNotesLoadTest : public ZelsSetupTest, public ::testing::WithParamInterface<NotesCase>
{
};

TEST_P(ZelsSetupNotesLoadTest, ReplacesTheNotesAndRaisesTheNextId)
{
    // Two additions bring the counter to 3 before the load. The expected next id is therefore the
    // larger of 3 and the highest loaded id plus one: ids 3 and 7 give 8, while id 1 alone leaves
    // 3.
    setup.addScribble("old", {}, 0.0f);
    setup.addScribble("old", {}, 0.0f);

    EXPECT_TRUE(setup.ZelsSetup::loadFromXml(*parse(GetParam().xml), 0).wasOk());

    EXPECT_EQ(setup.getScribbleIds(), GetParam().ids);
    EXPECT_EQ(setup.getNextScribbleId(), GetParam().nextId);
}

// The upper end of the counter. A note with this id is skipped, as no next id could follow it;
// 2147483646 is the highest id accepted and moves the counter to this value.
constexpr int largestInt = std::numeric_limits<int>::max();

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, ZelsSetupNotesLoadTest, ::testing::Values(
    NotesCase{"NoScribbles", "<setup/>", {}, 3},
    NotesCase{"IdsThreeAndSeven",
        R"(<setup><scribbles><scribble id="3"/><scribble id="7"/></scribbles></setup>)", {3, 7}, 8},
    NotesCase{"LowIdsKeepTheCounter",
        R"(<setup><scribbles><scribble id="1"/></scribbles></setup>)", {1}, 3},
    NotesCase{"ContainerInOtherCase",
        R"(<setup><SCRIBBLES><scribble id="5"/></SCRIBBLES></setup>)", {5}, 6},
    NotesCase{"OnlyTheFirstContainer",
        R"(<setup><scribbles><scribble id="4"/></scribbles>
           <scribbles><scribble id="8"/></scribbles></setup>)", {4}, 5},
    NotesCase{"SkipsOtherTagsAndMissingIds",
        R"(<setup><scribbles><Scribble id="4"/><note id="5"/><scribble text="x"/>
           <scribble id="6"/></scribbles></setup>)", {6}, 7},
    NotesCase{"RepeatedIdKeepsItsPlace",
        R"(<setup><scribbles><scribble id="4" text="a"/><scribble id="2"/>
           <scribble id="4" text="b"/></scribbles></setup>)", {4, 2}, 5},
    NotesCase{"IdsOutsideTheCounterAreSkipped",
        R"(<setup><scribbles><scribble id="0"/><scribble id="-4"/><scribble id="2147483647"/>
           <scribble id="2147483646"/></scribbles></setup>)", {largestInt - 1}, largestInt}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(ZelsSetupTest, NoteWithOnlyAnIdIsEmptyAtTheOrigin)
{
    // Missing attributes fall back to empty text and zeros, and a height that is not a number is
    // also read as zero.
    setup.ZelsSetup::loadFromXml(
        *parse(R"(<setup><scribbles><scribble id="2"/><scribble id="3" height="nan"/>
                  </scribbles></setup>)"),
        0);

    for (const auto id : {2, 3})
    {
        const auto* note = setup.findScribble(id);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text, "");
        EXPECT_EQ(note->position, juce::Point<int>());
        EXPECT_EQ(note->height, 0.0f);
    }
}

TEST_F(ZelsSetupTest, LoadedIdsThenRemovalKeepTheCounterGrowing)
{
    setup.ZelsSetup::loadFromXml(
        *parse(R"(<setup><scribbles><scribble id="3"/><scribble id="7"/></scribbles></setup>)"), 0);
    // The highest loaded id is 7, so counting goes on at 8. Removing 7 afterwards does not lower
    // the counter.
    EXPECT_EQ(setup.addScribble("n", {}, 0.0f), 8);
    EXPECT_TRUE(setup.removeScribble(7));
    EXPECT_EQ(setup.addScribble("n", {}, 0.0f), 9);
    EXPECT_EQ(setup.getScribbleIds(), juce::Array<int>({3, 8, 9}));
}

TEST_F(ZelsSetupTest, CounterAtTheLargestIdHandsOutNoMoreIds)
{
    setup.ZelsSetup::loadFromXml(
        *parse(R"(<setup><scribbles><scribble id="2147483646"/></scribbles></setup>)"), 0);

    // The counter cannot grow further without overflow, so the addition is refused: no note is
    // stored and the counter stays where it is.
    EXPECT_EQ(setup.addScribble("n", {}, 0.0f), ZelsSetup::noScribbleId);
    EXPECT_EQ(setup.getScribbleIds().size(), 1);
    EXPECT_EQ(setup.getNextScribbleId(), largestInt);
}

TEST_F(ZelsSetupTest, PowerIndexSwitchesTheModelFromOneHalf)
{
    // The result is the resulting switch state, not the value passed in: 0.49 gives 0, and both
    // 0.5 and 7 give 1.
    const struct
    {
        float value;
        float returned;
    } cases[] = {{0.49f, 0.0f}, {0.5f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {7.0f, 1.0f}};

    const kp::ParameterAddress power("power");

    for (const auto& c : cases)
        EXPECT_EQ(setup.setParameter(power, ZelsSetup::powerEngineIndex, c.value), c.returned)
            << c.value;
}

TEST_F(ZelsSetupTest, InactiveModelLeavesNoEchoes)
{
    ::Setup active(catalog);
    // Only this setup is switched off; the other one keeps its starting state as the reference.
    setup.setParameter(kp::ParameterAddress("power"), ZelsSetup::powerEngineIndex, 0.0f);

    const auto bypassed = setuptest::renderBurst(setup, 0.5);
    const auto echoed = setuptest::renderBurst(active, 0.5);
    float tailPeak = 0.0f;

    // Starts at sample 4096, which is 2048 samples after the end of the burst, so the direct
    // signal is not counted as an echo.
    for (size_t i = 4096; i < bypassed.left.size(); ++i)
        tailPeak = std::max({tailPeak, std::abs(bypassed.left[i]), std::abs(bypassed.right[i])});

    EXPECT_LT(tailPeak, 1e-4f);
    // Guards the check above: the active model must give a clearly different output for the same
    // input.
    EXPECT_GT(echoed.maxDifference(bypassed), 0.01f);
}

TEST_F(ZelsSetupTest, OtherIndicesReturnTheModelsNormalisedValue)
{
    // Plain values go in and their place in the range comes out: 0 in -10..10 gives (0 + 10) / 20
    // = 0.5. Values outside the range are limited first, so a "Mix" of 25 gives 1.
    const struct
    {
        int engineIndex;
        float value;
        float returned;
    } cases[] = {
        {1, 5.0f, 0.5f},   // "Mix" 0..10
        {1, 25.0f, 1.0f},  // limited to the range
        {0, -15.0f, 0.0f}, // "In Level" -15..15 dB
        {27, 0.0f, 0.5f},  // "Tone" -10..10
        {38, -3.0f, 0.0f}, // "Noise" below its range
    };

    // The address is the same in each case, so the engine index alone selects the parameter.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(setup.setParameter(kp::ParameterAddress("x"), c.engineIndex, c.value),
                        c.returned)
            << c.engineIndex << " " << c.value;
}

TEST_F(ZelsSetupTest, SidechainCountIsLimitedToTwo)
{
    // Requests are limited to 0..2, so a negative count is stored as 0.
    const struct
    {
        int requested;
        int stored;
    } cases[] = {{5, 2}, {2, 2}, {1, 1}, {0, 0}, {-1, 0}};

    for (const auto& c : cases)
    {
        setup.setSidechainChannels(c.requested);
        EXPECT_EQ(setup.getFacade().numSideChain, c.stored) << c.requested;
    }
}

TEST_F(ZelsSetupTest, EngineIsTheSetupAndReportsTheFacadesLatency)
{
    EXPECT_EQ(setup.getEngine(), static_cast<kp::PluginSetup::Engine*>(&setup));
    // 512 is a multiple of 32 and gives no latency; 100 is 3 * 32 + 4 and gives 32.
    EXPECT_EQ(setup.getLatencySamples(512), 0);
    EXPECT_EQ(setup.getLatencySamples(100), 32);
}
} // namespace
