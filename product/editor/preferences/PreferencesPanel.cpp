/*
 * Builds the whole panel in the constructor, from top to bottom: each row is placed from the
 * bottom of the one before, and the panel takes its size last. A carer ties each control to its
 * preference and is refreshed once the control is ready, so the first state shown comes from the
 * preference set. The class adds no change handling of its own after that.
 */
#include "product/editor/preferences/PreferencesPanel.h"

#include "framework/ui/widgets/ChildrenBounds.h"
#include "product/editor/family/ZelsEditor.h"
#include "product/editor/lookandfeel/ZelsCheckBoxLookAndFeel.h"
#include "product/editor/lookandfeel/ZelsColours.h"
#include "product/editor/lookandfeel/ZelsComboBoxLookAndFeel.h"
#include "product/engine/Resources.h"

namespace
{
constexpr int margin = 30, rowGap = 10;
constexpr int toggleWidth = 340, toggleHeight = 20;
constexpr int zoomLabelWidth = 142, zoomRowHeight = 26, zoomComboBoxWidth = 100;
constexpr int zoomStepPercent = 25;
} // namespace

PreferencesPanel::PreferencesPanel(kp::PreferencesSet& preferences)
    : juce::Component("preferencesPanel")
{
    // The order of these calls is the order on screen, as each later toggle reads toggles.back().
    // With the constants above the tops are 30, 60, 90 and 120, and the zoom row starts at 150.
    addToggle(preferences, kp::PreferencesSet::confirmLosingChangesId,
              "Ask confirmation when losing unsaved changes", margin);
    addToggle(preferences, kp::PreferencesSet::confirmOverwritingPresetId,
              "Ask confirmation when overwriting another preset",
              toggles.back()->button->getBottom() + rowGap);
    addToggle(preferences, ZelsResources::showScribblesId, "Show scribbles",
              toggles.back()->button->getBottom() + rowGap);
    addToggle(preferences, Resources::wheelsAnimationModeId,
              "Show rotating wheels when processing",
              toggles.back()->button->getBottom() + rowGap);

    // Mode 2 (turning regardless of focus) is left as it is: the toggle only writes 0 and 1.
    toggles.back()->carer->setValues(0, 1);
    // Refreshing waits until setValues has run, so the last toggle is read with its own pair of
    // values.
    for (auto& toggle : toggles)
        toggle->carer->refresh();

    auto* comboLook = ZelsComboBoxLookAndFeel::getInstance();

    zoomLabel = std::make_unique<juce::Label>("Zoom percentage", "Zoom:");
    zoomLabel->setColour(juce::Label::textColourId, ZelsColours::text);
    zoomLabel->setFont(comboLook->getPopupMenuFont());
    zoomLabel->setJustificationType(juce::Justification::centredLeft);
    zoomLabel->setBounds(margin, toggles.back()->button->getBottom() + rowGap, zoomLabelWidth,
                         zoomRowHeight);
    addAndMakeVisible(*zoomLabel);

    zoomComboBox = std::make_unique<juce::ComboBox>("Choose scale percent");
    // The item id is the percentage itself. JUCE keeps id 0 for no selection, so the smallest
    // percentage must be above 0; the largest is listed only if whole steps of 25 reach it.
    for (int percent = ZelsEditor::minScalePercent; percent <= ZelsEditor::maxScalePercent;
         percent += zoomStepPercent)
        zoomComboBox->addItem(juce::String(percent) + "%", percent);
    zoomComboBox->setLookAndFeel(comboLook);
    zoomComboBox->setBounds(zoomLabel->getRight() + rowGap, zoomLabel->getY(), zoomComboBoxWidth,
                            zoomRowHeight);
    addAndMakeVisible(*zoomComboBox);

    zoomCarer = std::make_unique<kp::PreferencesSet::ComboBoxCarer>(
        preferences, ZelsResources::userScalePercentId, *zoomComboBox);
    zoomCarer->refresh();

    // Must stay last, since it measures the children placed so far.
    kp::setSizeToFitChildren(*this, true, true, true);
}

void PreferencesPanel::addToggle(kp::PreferencesSet& preferences, int preferenceId,
                                 const juce::String& text, int y)
{
    auto toggle = std::make_unique<PreferenceToggle>();
    toggle->button = std::make_unique<juce::ToggleButton>(text);
    toggle->button->setName(text);
    toggle->button->setLookAndFeel(ZelsCheckBoxLookAndFeel::getInstance());
    toggle->button->setBounds(margin, y, toggleWidth, toggleHeight);
    addAndMakeVisible(*toggle->button);
    // The carer gets a reference to the button. PreferenceToggle declares the button first, so the
    // carer is destroyed before it.
    toggle->carer = std::make_unique<kp::PreferencesSet::SwitchCarer>(preferences, preferenceId,
                                                                       *toggle->button);
    toggles.push_back(std::move(toggle));
}
