/*
 * Pins the product's parameter catalog to a hand-written table of ids, names, types, host and
 * engine indices, defaults and texts. The fixture gives each test a fresh catalog and one effect
 * created from it, so a value set in one test is not seen by the next. One test walks the table in
 * order and another looks rows up by host index, so both a row's position and its host index are
 * fixed. The other tests cover the effect and category listing, list values, the bytes of a dotted
 * label and the separation of two created effects.
 */
#include "product/engine/Catalog.h"

#include "framework/core/parameters/BoolParameter.h"
#include "framework/core/parameters/EngineBoolParameter.h"
#include "framework/core/parameters/EngineContinuousParameter.h"
#include "framework/core/parameters/EngineDiscreteParameter.h"
#include "framework/core/parameters/EngineListParameter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
constexpr int EC = kp::EngineContinuousParameter::typeId;
constexpr int EB = kp::EngineBoolParameter::typeId;
constexpr int ED = kp::EngineDiscreteParameter::typeId;
constexpr int EL = kp::EngineListParameter::typeId;
constexpr int B = kp::BoolParameter::typeId;

/** One row of the catalog: for EC the unit, for the switches the off and on texts, for ED and
    EL the labels of every index; EL values are the indices. */
struct Row
{
    // -1 marks the two link rows, which the host index test leaves out because its search starts
    // at 0.
    int hostIndex;
    const char* id;
    const char* name;
    int type;
    // Runs from 0 to 38 in table order, apart from 10000 for power and -1 for the links. It is no
    // fixed offset from hostIndex: "out_level" has 3 and 2, but "swell_top" has 8 and 6, because
    // host index 7 is skipped.
    int engineIndex;
    // The plain value in the parameter's own unit, not the normalised 0 to 1 value that hosts see.
    float defaultValue;
    // An EC row needs one entry even when it has no unit, because texts[0] is read without a
    // check. For the other types the size is also the expected number of steps.
    std::vector<juce::String> texts;
};

const std::vector<juce::String> offOn{"Off", "On"};
const std::vector<juce::String> selector{"ECHO", "REP", "SWELL"};
const std::vector<juce::String> stereoModes{"MONO", "CROSS", "VERB"};
// Built with fromUTF8 because the dot is not ASCII. It must stay above divisions, which uses it
// while the globals are initialised from top to bottom.
const juce::String dot = juce::String::fromUTF8(" \xc2\xb7");
// The position is the index of "time_synced": 0 is "1/16" and 6 is "1/4". The order is not by
// length, since dotted 1/16 comes before the shorter 1/8 triplet.
const std::vector<juce::String> divisions{"1/16",      "1/16" + dot, "1/8 T",    "1/8",
                                          "1/8" + dot, "1/4 T",      "1/4",      "1/4" + dot,
                                          "1/2 T",     "1/2",        "1/2" + dot};

// clang-format off
const std::vector<Row> rows{
    {0, "power", "Power", EB, 10000, 1, offOn},
    {1, "in_level", "In Level", EC, 0, 0, {"dB"}},
    {2, "mix", "Mix", EC, 1, 5, {""}},
    {3, "out_level", "Out Level", EC, 2, 0, {"dB"}},
    {4, "time_unsynced", "Time", EC, 3, 0.301f, {"s"}},
    {5, "time_synced", "Time division", ED, 4, 0, divisions},
    {6, "time_sync", "Time sync to BPM", EB, 5, 0, {"Not synced", "Synced"}},
    {8, "swell_top", "Swell Mono", EC, 6, 5, {""}},
    {9, "selector_top", "Selector Mono", EL, 7, 0, selector},
    {10, "play1top", "Play 1 Mono", EB, 8, 0, offOn},
    {11, "play2top", "Play 2 Mono", EB, 9, 0, offOn},
    {12, "play3top", "Play 3 Mono", EB, 10, 0, offOn},
    {13, "play4top", "Play 4 Mono", EB, 11, 1, offOn},
    {14, "rec1top", "Rec 1 Mono", EB, 12, 0, offOn},
    {15, "rec2top", "Rec 2 Mono", EB, 13, 0, offOn},
    {16, "rec3top", "Rec 3 Mono", EB, 14, 0, offOn},
    {17, "rec4top", "Rec 4 Mono", EB, 15, 1, offOn},
    {18, "2nd_time_mult", "2nd Time Multiplier", EC, 16, 1, {"x"}},
    {19, "swell_bottom", "Swell Stereo", EC, 17, 5, {""}},
    {20, "selector_bottom", "Selector Stereo", EL, 18, 0, selector},
    {21, "play1bottom", "Play 1 Stereo", EB, 19, 0, offOn},
    {22, "play2bottom", "Play 2 Stereo", EB, 20, 0, offOn},
    {23, "play3bottom", "Play 3 Stereo", EB, 21, 0, offOn},
    {24, "play4bottom", "Play 4 Stereo", EB, 22, 1, offOn},
    {25, "rec1bottom", "Rec 1 Stereo", EB, 23, 0, offOn},
    {26, "rec2bottom", "Rec 2 Stereo", EB, 24, 0, offOn},
    {27, "rec3bottom", "Rec 3 Stereo", EB, 25, 0, offOn},
    {28, "rec4bottom", "Rec 4 Stereo", EB, 26, 1, offOn},
    {29, "tone", "Tone", EC, 27, 0, {""}},
    {30, "stereo_mode", "Stereo Mode", EL, 28, 0, stereoModes},
    {31, "wow", "Wow", EC, 29, 4, {""}},
    {32, "eq_power", "EQ Enabled", EB, 30, 0, offOn},
    {33, "eq1_gain", "EQ1 Gain", EC, 31, 0, {"dB"}},
    {34, "eq1_freq", "EQ1 Freq", EC, 32, 440, {"Hz"}},
    {35, "eq1_q", "EQ1 Q", EC, 33, 1, {"Qxl"}},
    {36, "eq2_gain", "EQ2 Gain", EC, 34, 0, {"dB"}},
    {37, "eq2_freq", "EQ2 Freq", EC, 35, 440, {"Hz"}},
    {38, "eq2_q", "EQ2 Q", EC, 36, 1, {"Qxh"}},
    {39, "stereo_show", "Stereo Panel", EB, 37, 0, {"Hide", "Show"}},
    {-1, "link_top", "Link Mono", B, -1, 0, {"Off", "Linked"}},
    {-1, "link_bottom", "Link Stereo", B, -1, 0, {"Off", "Linked"}},
    {40, "noise", "Noise", EC, 38, 3, {""}},
};
// clang-format on

class CatalogTest : public ::testing::Test
{
protected:
    // Declared before effect, whose initialiser calls it; members are initialised in declaration
    // order.
    Catalog catalog;
    std::unique_ptr<kp::Effect> effect{catalog.createEffect(Catalog::effectId)};
};

TEST_F(CatalogTest, HoldsOnlyTheEchoInTheUnnamedCategory)
{
    EXPECT_EQ(catalog.getEffectIds(), juce::StringArray("TA_MIRVANE"));
    EXPECT_EQ(catalog.getCategoryIds(), juce::StringArray(""));
    EXPECT_EQ(catalog.getCategoryEffectIds(""), juce::StringArray("TA_MIRVANE"));
    EXPECT_FALSE(catalog.hasEffect("TA_OTHER"));

    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->getName(), "MIRVANE");
    EXPECT_EQ(effect->getEngineType(), 412);
    EXPECT_EQ(effect->getCategoryId(), "");
    ASSERT_EQ(effect->getNumGroups(), 1);
    EXPECT_EQ(effect->getGroup(0).name, "");
}

TEST_F(CatalogTest, ParametersFollowTheTableInOrder)
{
    // Stops on a wrong count, so that the loop reads neither list beyond its end. The table has 42
    // rows: 40 with a host index and the two links.
    ASSERT_EQ(effect->getNumParameters(), (int)rows.size());
    juce::StringArray groupIds;

    for (int i = 0; i < (int)rows.size(); ++i)
    {
        const auto& row = rows[(size_t)i];
        const auto* parameter = effect->getParameter(i);
        SCOPED_TRACE(row.id);
        groupIds.add(row.id);

        EXPECT_EQ(parameter->getId(), row.id);
        EXPECT_EQ(parameter->getName(), row.name);
        EXPECT_EQ(parameter->getType(), row.type);
        EXPECT_EQ(parameter->getHostIndex(), row.hostIndex);
        EXPECT_EQ(parameter->getEngineIndex(), row.engineIndex);
        EXPECT_FLOAT_EQ(parameter->getDefaultValue(), row.defaultValue);
        // A newly created effect must already stand at its defaults, with no separate reset.
        EXPECT_FLOAT_EQ(parameter->getValue(), row.defaultValue);
        EXPECT_EQ(parameter->getGroup(), "");
        EXPECT_TRUE(parameter->isSavedInState());
        // row.id is a plain char pointer, so it is wrapped in a juce::String to compare the text
        // and not the address.
        EXPECT_EQ(parameter->isNonPreset(), juce::String(row.id) == "power");

        if (row.type == EC)
        {
            EXPECT_EQ(parameter->getUnit(), row.texts[0]);
        }
        else
        {
            ASSERT_EQ(parameter->getNumSteps(), (int)row.texts.size());

            for (int index = 0; index < (int)row.texts.size(); ++index)
                EXPECT_EQ(parameter->getTextForIndex(index), row.texts[(size_t)index]) << index;
        }
    }

    // The group must list the same ids in the same order, links included.
    EXPECT_EQ(effect->getGroup(0).parameterIds, groupIds);
}

TEST_F(CatalogTest, ListValuesAreTheirIndices)
{
    for (const auto* id : {"selector_top", "selector_bottom", "stereo_mode"})
    {
        auto* parameter = effect->findParameter(id);

        for (int index = 0; index < 3; ++index)
        {
            // Sets by index and reads back by value, so index 2 of "selector_top", "SWELL", must
            // read as 2.0.
            parameter->setIndex(index);
            EXPECT_FLOAT_EQ(parameter->getValue(), (float)index) << id;
        }
    }
}

TEST_F(CatalogTest, DottedDivisionIsSpaceAndMiddleDot)
{
    const auto label = effect->findParameter("time_synced")->getTextForIndex(1);
    const juce::MemoryBlock bytes(label.toRawUTF8(), label.getNumBytesAsUTF8());
    // Seven bytes: four for "1/16", one space and two for the dot in UTF-8. The explicit length
    // keeps the literal's closing zero out of the comparison.
    EXPECT_EQ(bytes, juce::MemoryBlock("1/16 \xc2\xb7", 7));
}

TEST_F(CatalogTest, HostIndicesMapTheTableWithoutSevenAndTheLinks)
{
    EXPECT_EQ(catalog.getHighestHostIndex(), 40);

    for (int hostIndex = 0; hostIndex <= 40; ++hostIndex)
    {
        const auto mapped = catalog.getHostParameter(hostIndex);
        const auto row =
            std::find_if(rows.begin(), rows.end(),
                         [hostIndex](const Row& r) { return r.hostIndex == hostIndex; });

        // A host index without a row is accepted for 7 alone, and must map to no parameter. The
        // continue keeps the end iterator from being dereferenced below.
        if (row == rows.end())
        {
            EXPECT_EQ(hostIndex, 7);
            EXPECT_EQ(mapped.parameter, nullptr);
            continue;
        }

        ASSERT_NE(mapped.parameter, nullptr) << hostIndex;
        EXPECT_EQ(mapped.parameter->getId(), row->id);
        EXPECT_EQ(mapped.effect->getId(), "TA_MIRVANE");
    }
}

TEST_F(CatalogTest, EffectsAreIndependentClones)
{
    std::unique_ptr<kp::Effect> other(catalog.createEffect(Catalog::effectId));
    // 8 differs from the default of 5, so a value shared between the two effects would show up in
    // other.
    effect->findParameter("mix")->setValue(8.0f);

    EXPECT_FLOAT_EQ(other->findParameter("mix")->getValue(), 5.0f);
    // The parameter must point back to the effect that holds it, not to the one it was cloned
    // from.
    EXPECT_EQ(other->findParameter("mix")->getOwner(), other.get());
}
} // namespace
