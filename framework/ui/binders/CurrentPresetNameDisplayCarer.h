#pragma once

#include "framework/ui/binders/PluginWidgetCarer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** Shows the name of the preset the current state came from in a label, after its bank's name
    when asked to. Follows state loads and source changes. Message thread only. */
class CurrentPresetNameDisplayCarer : public PluginWidgetCarer
{
public:
    CurrentPresetNameDisplayCarer(PluginCore& core, juce::Label& label);

    /** Puts the bank's name and the separator before the preset's name (when the source has a
        bank name). Takes effect at the next refresh. */
    void setShowsBank(bool shouldShowBank) noexcept { showsBank = shouldShowBank; }
    void setSeparator(const juce::String& newSeparator) { separator = newSeparator; }

    void stateLoaded(PluginCore*, int) override { refresh(); }
    void sourceChanged(PluginCore*) override { refresh(); }
    /** The label's text, without notification. */
    void refreshWidget() override;

private:
    juce::Label& label;
    bool showsBank = false;
    juce::String separator;
};
} // namespace kp
