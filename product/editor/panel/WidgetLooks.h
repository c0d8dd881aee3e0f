#pragma once

#include "framework/ui/sprites/KnobLaF.h"
#include "framework/ui/sprites/SwitchLaF.h"
#include "product/editor/assets/AssetFolders.h"

/** The sprite archives and the knob and switch looks of the editor's widgets, chosen at run
    time. Each archive and each look is made on first use and kept until the program ends, so
    every editor of the process shares them; a look goes before its archive at exit. Message
    thread only. */
namespace widgetlooks
{
kp::box::Box& getBox(assets::Archive archive);

/** The knob look over the archive, preloading its frames from the first frame access. */
kp::box::KnobLaF& getKnobLookAndFeel(assets::Archive archive);

/** The switch look over the archive; kind is SwitchLaF's (2 or 3 here) and fixed per archive
    by its first use. */
kp::box::SwitchLaF& getSwitchLookAndFeel(assets::Archive archive, int kind);
} // namespace widgetlooks
