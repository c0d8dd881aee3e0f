#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace kp
{
class PresetManager;
}

/** Orders preset names ignoring case. */
struct CaseInsensitiveNameLess
{
    bool operator()(const juce::String& a, const juce::String& b) const
    {
        return a.compareIgnoreCase(b) < 0;
    }
};

/** Preset names, compared ignoring case, to their positions in a bank. */
using PresetIndexByName = std::map<juce::String, int, CaseInsensitiveNameLess>;

/** The non-empty presets of the bank by name. Of several equally named presets the last one
    wins, under the first one's spelling. */
PresetIndexByName makePresetIndexByName(const kp::PresetManager& manager, int bank);
