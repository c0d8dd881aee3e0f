/*
 * Builds a name lookup for one bank by walking its presets in order and skipping the empty ones.
 */
#include "product/editor/toolbar/PresetIndexByName.h"

#include "framework/presets/PresetManager.h"

PresetIndexByName makePresetIndexByName(const kp::PresetManager& manager, int bank)
{
    PresetIndexByName index;

    for (int i = 0; i < manager.getNumPresets(bank); ++i)
        if (!manager.isPresetEmpty(bank, i))
            index[manager.getPresetName(bank, i)] = i;

    return index;
}
