#pragma once

#include "Picture.h"

namespace artwork
{
constexpr int labelWidth = 44, labelHeight = 17;

/** One frame per text, lit legends for the panel's small display window. */
ArchiveContent makeLabels(const juce::StringArray& texts);

/** The scribble notes' tape: "tape_start", the tileable "tape_mid" and "tape_end", and the
    note typeface under typefaceName. */
ArchiveContent makeScribbleTape(const juce::String& typefaceName,
                                const juce::MemoryBlock& typeface);
} // namespace artwork
