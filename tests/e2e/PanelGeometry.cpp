/*
 * Computes where the panels and their widgets should lie on the screen. Everything rests on the
 * section tops: widget places are relative to their section, so a lookup adds the section's top
 * and the window's corner, while the expected size ends at the bottom of the master panel.
 */
#include "PanelGeometry.h"

#include "tools/artwork/Panels.h"

#include <gtest/gtest.h>

namespace zeltest
{
using panellayout::Section;

int PanelGeometry::getSectionTop(Section section) const
{
    const auto monoTop = panellayout::toolbarHeight + artwork::stripHeight;
    const auto belowMono = monoTop + artwork::monoHeight;

    switch (section)
    {
        case Section::mono:
            return monoTop;
        case Section::stereo:
            return belowMono;
        case Section::master:
            // Without the stereo panel the master moves up into its place: with a monoTop of 50
            // and heights of 100 and 80, it starts at 150 instead of 230.
            return belowMono + (stereoShown ? artwork::stereoHeight : 0);
    }

    return 0;
}

juce::Point<int> PanelGeometry::getExpectedSize() const
{
    return {artwork::panelWidth, getSectionTop(Section::master) + artwork::masterHeight};
}

juce::Rectangle<int> PanelGeometry::find(Section section, const juce::String& name,
                                         panellayout::WidgetKind kind) const
{
    for (const auto& place : panellayout::getWidgetPlaces())
        if (place.section == section && place.name == name && place.kind == kind)
            return place.bounds + window.getPosition() + juce::Point<int>(0, getSectionTop(section));

    // Records a test failure without ending the test; the caller goes on with an empty rectangle
    // at the origin.
    ADD_FAILURE() << "no " << name << " in the layout";
    return {};
}

juce::Rectangle<int> PanelGeometry::findKnob(Section section, const juce::String& name) const
{
    return find(section, name, panellayout::WidgetKind::knob);
}

juce::Rectangle<int> PanelGeometry::findSwitch(Section section, const juce::String& name) const
{
    return find(section, name, panellayout::WidgetKind::switchButton);
}

juce::Rectangle<int> PanelGeometry::getSectionBounds(Section section) const
{
    // Asking for the stereo section while it is hidden still gives its full height, from the same
    // top as the master.
    const auto height = section == Section::mono     ? artwork::monoHeight
                        : section == Section::stereo ? artwork::stereoHeight
                                                     : artwork::masterHeight;
    return juce::Rectangle<int>(0, getSectionTop(section), artwork::panelWidth, height) +
           window.getPosition();
}
} // namespace zeltest
