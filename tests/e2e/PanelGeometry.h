#pragma once

#include "product/editor/panel/PanelLayout.h"

namespace zeltest
{
/** The window's layout from the editor's own coordinates: the toolbar, the top strip, then
    the mono, (stereo) and master panels stacked. */
struct PanelGeometry
{
    juce::Rectangle<int> window;
    bool stereoShown = false;

    int getSectionTop(panellayout::Section section) const;
    juce::Point<int> getExpectedSize() const;

    /** Where a widget of the layout lies on the screen. */
    juce::Rectangle<int> find(panellayout::Section section, const juce::String& name,
                              panellayout::WidgetKind kind) const;
    juce::Rectangle<int> findKnob(panellayout::Section section, const juce::String& name) const;
    juce::Rectangle<int> findSwitch(panellayout::Section section, const juce::String& name) const;

    juce::Rectangle<int> getSectionBounds(panellayout::Section section) const;
};
} // namespace zeltest
