/*
 * Gives toolbar tests a known start, with an emptied user preset database and the toolbar of a new
 * editor, and helpers to store the core's state as a preset and to read back preset names, the
 * source preset and the EQ switch.
 */
#include "ToolbarFixture.h"

#include "framework/core/setup/PluginSetup.h"

namespace toolbartest
{
namespace
{
const kp::ParameterAddress eqAddress("eq_power");
}

void emptyDatabase(kp::PresetManager& presets)
{
    // Bank 0 is deleted until none is left, as the others move down. A refused deletion leaves the
    // function through the assertion, so the loop cannot run forever.
    while (presets.getNumBanks() > 0)
        ASSERT_TRUE(presets.deleteBank(0, true));
}

void storeCurrentState(kp::PluginCore& core, kp::PresetManager& presets, int bank, int slot,
                       const juce::String& name)
{
    kp::PresetManager::PresetData data;
    data.name = name;
    core.getState(data.content, kp::PluginCore::presetStateMode);
    data.productName = presets.getProductName();
    ASSERT_TRUE(presets.storePresetData(true, bank, slot, data, true));
}

void ToolbarFixture::SetUp()
{
    ASSERT_NE(core, nullptr);
    emptyDatabase(userPresets());
    // The toolbar belongs to the editor, so this pointer is good only while that editor exists.
    toolbar = &makeEditor().getToolbar();
    ASSERT_NE(toolbar->getPresetActions(), nullptr);
    ASSERT_NE(toolbar->getBurgerMenu(), nullptr);
}

void ToolbarFixture::store(int bank, int slot, const juce::String& name)
{
    storeCurrentState(*core, userPresets(), bank, slot, name);
}

// Returns the preset names of bank 0 in slot order.
juce::StringArray ToolbarFixture::bankNames()
{
    juce::StringArray names;
    for (int i = 0; i < userPresets().getNumPresets(0); ++i)
        names.add(userPresets().getPresetName(0, i));
    return names;
}

juce::String ToolbarFixture::sourceName() const
{
    return core->getSetup()->getSourcePresetName();
}

juce::String ToolbarFixture::sourceId() const
{
    return core->getSetup()->getSourcePresetId();
}

bool ToolbarFixture::eq() const
{
    return core->getSetup()->getParameterBoolValue(eqAddress);
}

void ToolbarFixture::toggleEq()
{
    core->setParameterBoolValue(eqAddress, !eq(), true, nullptr);
}
} // namespace toolbartest
