#pragma once

#include "framework/core/preferences/PreferenceCarers.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

/** The product's preferences: four toggles (confirmations, notes, turning wheels) and the zoom,
    each bound to its preference; sized to fit them with even margins. The preferences window
    of the family editor shows it. Message thread only; destroyed before the preference set. */
class PreferencesPanel : public juce::Component
{
public:
    explicit PreferencesPanel(kp::PreferencesSet& preferences);

private:
    struct PreferenceToggle
    {
        std::unique_ptr<juce::ToggleButton> button;
        std::unique_ptr<kp::PreferencesSet::SwitchCarer> carer;
    };

    void addToggle(kp::PreferencesSet& preferences, int preferenceId, const juce::String& text,
                   int y);

    std::vector<std::unique_ptr<PreferenceToggle>> toggles;
    std::unique_ptr<juce::Label> zoomLabel;
    std::unique_ptr<juce::ComboBox> zoomComboBox;
    std::unique_ptr<kp::PreferencesSet::ComboBoxCarer> zoomCarer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PreferencesPanel)
};
