#pragma once

#include "product/editor/assets/AssetFolders.h"

#include <juce_graphics/juce_graphics.h>

/** Where the editor's widgets sit on the three section panels and what draws them, in creation
    order (later widgets lie on top). Coordinates are logical pixels relative to the panel, the
    same places the artwork generator draws the legends around. A knob, switch or LED is named
    after its parameter. */
namespace panellayout
{
enum class Section
{
    mono,
    stereo,
    master
};

enum class WidgetKind
{
    knob,
    switchButton,
    led,
    labelSprite,
    meter
};

/** Knobs with a value label show it this far above their centre while held. */
constexpr int valueLabelOffset = -45;

struct WidgetPlace
{
    Section section;
    WidgetKind kind;
    juce::String name;
    juce::Rectangle<int> bounds;
    assets::Archive archive;
    int switchKind = 0;           ///< SwitchLaF kind of a switch
    int labelOffset = 0;          ///< valueLabelOffset for knobs with a value label
    bool snapsToCentre = false;   ///< knobs with a snap zone around the middle
};

const juce::Array<WidgetPlace>& getWidgetPlaces();

/** The tape wheels' place on the top strip. */
inline const juce::Rectangle<int> wheelsBounds{148, 33, 634, 78};
constexpr int toolbarHeight = 40;
} // namespace panellayout
