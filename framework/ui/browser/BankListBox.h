#pragma once

#include "framework/ui/browser/DropTargetListBox.h"

namespace kp
{
/** The browser's bank list: bank files (".cvb") dropped on it become banks at the drop
    position, in their drop order; preset files (".cvp") become a new bank "New bank" holding
    them; a bank row dragged within it moves the bank. Message thread only. */
class BankListBox : public DropTargetListBox
{
public:
    BankListBox(const juce::String& componentName, juce::ListBoxModel* model,
                PluginPresetManagerComponent& browser);

    void paintOverChildren(juce::Graphics&) override;
    /** All bank files or all preset files, while the user database can be edited. */
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    void itemDropped(const SourceDetails&) override;

protected:
    int findDropRow(juce::Point<int> position) override;

private:
    /** The bank index a drop at the drop row goes in front of (the number of banks after the
        last row), -1 without drop row. */
    int getDropBank() const;
    void dropBankFiles(const juce::StringArray& files, int bank);
    void dropPresetFiles(const juce::StringArray& files, int bank);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BankListBox)
};
} // namespace kp
