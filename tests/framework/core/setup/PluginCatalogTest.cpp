/*
 * Checks how a catalog registers master effects, finds them by id, category and host index, and
 * hands out copies. A test builds a CatalogEffect, adds its parameters and passes it to the
 * catalog. The masters stay with the catalog, while createEffect() returns a separate plain effect
 * that the caller owns. The raw pointers kept by some tests remain usable as long as their catalog
 * lives.
 */
#include "framework/core/parameters/BoolParameter.h"
#include "framework/core/parameters/FloatParameter.h"
#include "framework/core/setup/PluginCatalog.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using CatalogEffect = kp::PluginCatalog::CatalogEffect;

// The id also serves as the display name. A host index of -1 marks a parameter the host does not
// see.
kp::Parameter* makeFloat(int hostIndex, const char* id)
{
    return new kp::FloatParameter(hostIndex, id, id, {}, {}, 0.0f);
}

TEST(PluginCatalog, CategoriesMergeNamesEqualIgnoringCaseAndEndWithTheUnnamedOne)
{
    // Three spellings of one name merge into a single category. The first spelling, "Delay", stays
    // as the id and the last, "delay", becomes the display name.
    kp::PluginCatalog catalog({"Delay", "Reverb", "DELAY", "delay"});
    EXPECT_EQ(catalog.getCategoryIds(), juce::StringArray({"Delay", "Reverb", ""}));
    EXPECT_EQ(catalog.getCategoryName("Delay"), "delay");
    EXPECT_EQ(catalog.getCategoryName("Reverb"), "Reverb");
    EXPECT_EQ(catalog.getCategoryName(""), "");

    kp::PluginCatalog productCatalog({});
    EXPECT_EQ(productCatalog.getCategoryIds(), juce::StringArray(""));
    // With no host parameters the highest index is -1, so a loop from 0 up to it runs zero times.
    EXPECT_EQ(productCatalog.getHighestHostIndex(), -1);
}

TEST(PluginCatalog, CatalogEffectHasOneUnnamedGroupAndAddsItsHostIndexBase)
{
    CatalogEffect effect("TA_A", "A", 100, 400, {});
    ASSERT_EQ(effect.getNumGroups(), 1);
    EXPECT_EQ(effect.getGroup(0).name, "");
    EXPECT_EQ(effect.getGroup(0).displayName, "");

    // The base is added to real indices only: 100 + 3 gives 103, while -1 stays -1 and is not
    // turned into 99.
    effect.addParameter(makeFloat(3, "a"), {});
    effect.addParameter(makeFloat(-1, "hidden"), {});
    EXPECT_EQ(effect.getHostIndexBase(), 100);
    EXPECT_EQ(effect.findParameter("a")->getHostIndex(), 103);
    EXPECT_EQ(effect.findParameter("hidden")->getHostIndex(), -1);
}

TEST(PluginCatalog, MapsHostIndicesWithTheFirstOfSharedIndexesWinning)
{
    kp::PluginCatalog catalog({});
    auto* effect = new CatalogEffect("TA_A", "A", 0, 400, {});
    effect->addParameter(makeFloat(0, "first"), {});
    effect->addParameter(makeFloat(5, "five"), {});
    // This reuses index 0. The parameter added first keeps the index, and this one can still be
    // found by its id.
    effect->addParameter(makeFloat(0, "second"), {});
    effect->addParameter(makeFloat(-1, "link"), {});
    catalog.addEffect(effect);

    EXPECT_EQ(catalog.getHighestHostIndex(), 5);
    EXPECT_EQ(catalog.getHostParameter(0).parameter, effect->findParameter("first"));
    EXPECT_EQ(catalog.getHostParameter(0).effect, effect);
    EXPECT_EQ(catalog.getHostParameter(5).parameter, effect->findParameter("five"));
    // Index 1 is a gap between 0 and 5, and -1 is out of range. Both give an empty entry, so
    // callers must check the pointer.
    EXPECT_EQ(catalog.getHostParameter(1).parameter, nullptr);
    EXPECT_EQ(catalog.getHostParameter(-1).parameter, nullptr);
}

TEST(PluginCatalog, CatalogWithoutHostParametersReportsMinusOne)
{
    kp::PluginCatalog catalog({});
    // The base of 10 does not count by itself, since no parameter uses it.
    auto* effect = new CatalogEffect("TA_A", "A", 10, 400, {});
    effect->addParameter(makeFloat(-1, "link"), {});
    catalog.addEffect(effect);
    EXPECT_EQ(catalog.getHighestHostIndex(), -1);
}

TEST(PluginCatalog, RegistersEffectsByIdAndCategory)
{
    kp::PluginCatalog catalog({"Delay"});
    catalog.addEffect(new CatalogEffect("TA_A", "A", 0, 400, "Delay"));
    catalog.addEffect(new CatalogEffect("TA_B", "B", 0, 401, {}));
    // "Saturation" was not given to the constructor. Registering the effect appends the category,
    // so it comes after the unnamed one.
    catalog.addEffect(new CatalogEffect("TA_C", "C", 0, 402, "Saturation"));

    EXPECT_TRUE(catalog.hasEffect("TA_A"));
    EXPECT_FALSE(catalog.hasEffect("ta_a"));
    EXPECT_EQ(catalog.getEffectIds(), juce::StringArray({"TA_A", "TA_B", "TA_C"}));
    EXPECT_EQ(catalog.getCategoryEffectIds("Delay"), juce::StringArray("TA_A"));
    EXPECT_EQ(catalog.getCategoryEffectIds(""), juce::StringArray("TA_B"));
    EXPECT_EQ(catalog.getCategoryEffectIds("Saturation"), juce::StringArray("TA_C"));
    EXPECT_EQ(catalog.getCategoryIds(), juce::StringArray({"Delay", "", "Saturation"}));
    // An unknown id gives a null pointer, which callers have to expect.
    EXPECT_EQ(catalog.createEffect("TA_X"), nullptr);
}

TEST(PluginCatalog, CreatedEffectsAreIndependentClones)
{
    kp::PluginCatalog catalog({});
    auto* master = new CatalogEffect("TA_MIRVANE", "MIRVANE", 0, 400, {});
    master->addParameter(makeFloat(1, "mix"), {});
    master->addParameter(new kp::BoolParameter(2, "eq_power", "EQ", true, "Off", "On", {}), {});
    catalog.addEffect(master);

    std::unique_ptr<kp::Effect> first(catalog.createEffect("TA_MIRVANE"));
    std::unique_ptr<kp::Effect> second(catalog.createEffect("TA_MIRVANE"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The copy is a plain effect and does not keep the type of its master.
    EXPECT_EQ(dynamic_cast<CatalogEffect*>(first.get()), nullptr);
    EXPECT_EQ(first->getEngineType(), 400);

    first->findParameter("mix")->setValue(0.7f);
    first->findParameter("eq_power")->setBoolValue(false);

    EXPECT_EQ(second->findParameter("mix")->getValue(), 0.0f);
    EXPECT_TRUE(second->findParameter("eq_power")->getBoolValue());
    // Changing the first copy must leave both the second copy and the master at their defaults.
    EXPECT_EQ(master->findParameter("mix")->getValue(), 0.0f);
    EXPECT_EQ(first->findParameter("mix")->getOwner(), first.get());
    EXPECT_EQ(second->findParameter("mix")->getOwner(), second.get());
    EXPECT_EQ(first->findParameter("mix")->getHostIndex(), 1);
}

TEST(PluginCatalog, ClonesKeepTheirGroupsAfterTheCatalogIsGone)
{
    std::unique_ptr<kp::Effect> clone;
    {
        // The inner scope destroys the catalog and its master before the clone is read, so groups
        // merely shared with the master would be gone by then.
        kp::PluginCatalog catalog({});
        auto* master = new CatalogEffect("TA_A", "A", 0, 400, {});
        // This becomes group 1, because a catalog effect starts with its unnamed group at 0.
        master->addGroup("extra", "Extra");
        master->addParameter(makeFloat(-1, "a"), "extra");
        catalog.addEffect(master);
        clone.reset(catalog.createEffect("TA_A"));
    }

    ASSERT_EQ(clone->getNumGroups(), 2);
    EXPECT_EQ(clone->getGroup(1).displayName, "Extra");
    EXPECT_EQ(clone->getGroup(1).parameterIds, juce::StringArray("a"));
}
} // namespace
