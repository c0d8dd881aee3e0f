#pragma once

#include "../EditorFixture.h"

#include "product/editor/toolbar/ZelsToolbar.h"
#include "support/ScriptedUiServices.h"

namespace toolbartest
{
using Kind = zeltest::ScriptedUiServices::Request::Kind;

/** Deletes every bank of the database. */
void emptyDatabase(kp::PresetManager& presets);
/** Stores the core's current state under the name, inserted at that slot of the bank. */
void storeCurrentState(kp::PluginCore& core, kp::PresetManager& presets, int bank, int slot,
                       const juce::String& name);

/** The product editor over an emptied user database (the toolbar makes its first bank), with
    scripted UI services. */
class ToolbarFixture : public editortest::EditorFixture
{
protected:
    void SetUp() override;

    kp::PresetManager& userPresets() { return *resources->getUserPresetManager(); }
    void store(int bank, int slot, const juce::String& name);
    /** The names of the first bank's slots, empty ones included. */
    juce::StringArray bankNames();
    juce::String sourceName() const;
    juce::String sourceId() const;
    /** The "eq_power" switch, a preset parameter. */
    bool eq() const;
    void toggleEq();

    ZelsToolbar* toolbar = nullptr;
    zeltest::ScriptedUiServices ui;
};
} // namespace toolbartest
