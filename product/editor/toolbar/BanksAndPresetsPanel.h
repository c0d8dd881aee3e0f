#pragma once

#include "product/editor/toolbar/PresetManagerComponent.h"

/** The 500 x 400 drop-down of the toolbar's preset button: the family's banks-and-presets
    browser in a one-pixel black frame. The browser's prompts and questions belong to a hidden
    child with the family's alert look, so they centre over the panel. Message thread only. */
class BanksAndPresetsPanel : public juce::Component
{
public:
    static constexpr int panelWidth = 500;
    static constexpr int panelHeight = 400;

    explicit BanksAndPresetsPanel(kp::PluginCore& core);
    ~BanksAndPresetsPanel() override;

    PresetManagerComponent& getBrowser() noexcept { return browser; }

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    PresetManagerComponent browser;
    juce::Component dialogHost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BanksAndPresetsPanel)
};
