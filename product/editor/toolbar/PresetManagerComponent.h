#pragma once

#include "framework/ui/browser/PluginPresetManagerComponent.h"
#include "product/editor/brox/FlatScrollBarLookAndFeel.h"
#include "product/editor/lookandfeel/ZelsButtonLookAndFeel.h"

/** The banks-and-presets browser in the family's colours: "BANKS" and "PRESETS" over the two
    lists, rows 24 high parted by a line of the list background, flat scroll bars 8 wide, an
    "ADD" bank button and trash icons for removing a bank and clearing a preset, and the
    buttons of the toolbar. Drags of rows and files stay inside it. Message thread only. */
class PresetManagerComponent : public kp::PluginPresetManagerComponent,
                               public juce::DragAndDropContainer
{
public:
    /** The preset clear and bank remove buttons are icons; the bank add button shows text. */
    static constexpr int styleFlags = clearButtonIsIcon | bankRemoveButtonIsIcon;
    static constexpr int rowHeight = 24;
    static constexpr int labelHeight = 24;
    static constexpr int buttonRowHeight = 24;
    static constexpr int scrollBarThickness = 8;

    explicit PresetManagerComponent(kp::PluginCore& core);
    ~PresetManagerComponent() override;

    void layoutChildren() override;
    void paintBankRow(juce::Graphics&, int bank, int width, int height, bool selected,
                      bool allowed, int row) override;
    void paintPresetRow(juce::Graphics&, int bank, int slot, int width, int height,
                        bool selected, bool allowed) override;

private:
    void styleList(juce::ListBox& list);
    void styleLabel(juce::Label& label);
    /** The buttons that take buttonLookAndFeel (some may be null). */
    juce::Array<juce::Button*> getStyledButtons() const;

    juce::Font rowFont;
    ZelsButtonLookAndFeel buttonLookAndFeel;
    brox::FlatScrollBarLookAndFeel scrollBarLookAndFeel;
    juce::Label banksLabel{"banksLabel", "BANKS"};
    juce::Label presetsLabel{"presetsLabel", "PRESETS"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetManagerComponent)
};
