#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** The union of the children's bounds in the parent, leaving out children without area and,
    unless includeInvisible, hidden ones; an empty rectangle at (0, 0) when none is left. */
juce::Rectangle<int> getChildrenBounds(const juce::Component&, bool includeInvisible);

/** Resizes the component, keeping its position, to reach just around its children. The
    margin flags repeat the space left of and above the children at the right and bottom. */
void setSizeToFitChildren(juce::Component&, bool includeInvisible, bool repeatLeftMarginAtRight,
                          bool repeatTopMarginAtBottom);
} // namespace kp
