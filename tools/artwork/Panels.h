#pragma once

#include "Picture.h"

namespace artwork
{
constexpr int panelWidth = 930;
constexpr int stripHeight = 122, monoHeight = 180, stereoHeight = 160, masterHeight = 115;

/** The "bg" archive: the section faceplates "mono", "stereo", "master" and the top strip
    "top_closed" and "top_open", engraved for the widgets the editor places on them. */
ArchiveContent makeBackgrounds();
} // namespace artwork
