#pragma once

#include "framework/ui/widgets/ListBoxModelProxy.h"

namespace kp
{
/** The model of the browser's preset list: a proxy that also knows which bank the list
    shows. Message thread only. */
class PresetListBoxModel : public ListBoxModelProxy
{
public:
    PresetListBoxModel() = default;

    /** The bank whose presets the list shows, -1 = none. */
    int bank = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetListBoxModel)
};
} // namespace kp
