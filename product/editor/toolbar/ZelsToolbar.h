#pragma once

#include "framework/presets/PresetManager.h"
#include "framework/ui/binders/CurrentPresetDirtyIndicatorCarer.h"
#include "framework/ui/binders/CurrentPresetNameDisplayCarer.h"
#include "framework/ui/binders/ParameterSwitchCarer.h"
#include "framework/ui/binders/UndoRedoButtonCarer.h"
#include "framework/ui/widgets/PresetDirtyIndicator.h"
#include "product/editor/brox/LambdaMouseListener.h"
#include "product/editor/lookandfeel/ZelsButtonLookAndFeel.h"
#include "product/editor/toolbar/PresetIndexByName.h"
#include "product/editor/toolbar/BanksAndPresetsPanel.h"
#include "product/editor/toolbar/ZelsABWidgetsCarer.h"
#include "product/editor/toolbar/ZelsBurgerMenu.h"
#include "product/editor/toolbar/ZelsDialogHost.h"
#include "product/editor/toolbar/ZelsPresetActions.h"

#include <functional>
#include <memory>

class ZelsEditor;

/** The bar across the top of every family editor: power, previous and next preset, the preset
    button under the current preset's name and modified dot, save and save as, the A/B compare
    group, undo and redo, and the burger menu at the right end. Power, A/B, undo and redo, the
    name and the dot follow the core through their carers; the preset and menu buttons hand
    their clicks to onAction. It keeps the user database's first bank by preset name.

    Message thread only. Needs the global resources (their user preset database and store) for
    its lifetime. */
class ZelsToolbar : public juce::Component,
                    public juce::Button::Listener,
                    public kp::PresetManager::Listener
{
public:
    /** What the preset and menu buttons ask for. */
    enum class Action
    {
        loadPreviousPreset,
        loadNextPreset,
        openPresetMenu,
        openBanksAndPresetsPanel,
        savePreset,
        savePresetAs,
        openBurgerMenu
    };

    /** Radio group of the A and B buttons. */
    static constexpr int abRadioGroupId = 2563;
    /** Name of the first bank, made in a user database without banks. */
    static constexpr const char* firstBankName = "Presets";

    explicit ZelsToolbar(ZelsEditor& editor);
    ~ZelsToolbar() override;

    /** Told of every click on a preset or menu button; performAction by default, nothing
        happens while it is unset. */
    std::function<void(Action)> onAction;

    /** Does what the button asks for. */
    void performAction(Action action);

    /** The preset operations; null without a user preset database. */
    ZelsPresetActions* getPresetActions() const noexcept { return presetActions.get(); }
    /** Opens the banks-and-presets panel under the preset button, over a backdrop that
        covers the editor and closes the panel on a click outside it; the panel shows the
        current preset. A load or a save in the panel closes it. */
    void showBanksAndPresetsPanel();
    /** Null until the panel was first opened. */
    BanksAndPresetsPanel* getBanksAndPresetsPanel() const noexcept
    {
        return banksAndPresetsPanel.get();
    }
    juce::Component& getPanelBackdrop() noexcept { return panelBackdrop; }

    /** The burger menu; null without a user preset database. */
    ZelsBurgerMenu* getBurgerMenu() const noexcept { return burgerMenu.get(); }

    /** The non-empty presets of the user database's first bank by name (empty with the
        banks-and-presets panel). */
    const PresetIndexByName& getPresetIndexByName() const noexcept { return presetIndexByName; }

    void paint(juce::Graphics&) override;
    void resized() override;
    void buttonClicked(juce::Button*) override;

    void presetInserted(kp::PresetManager&, int, int) override { refresh_(); }
    void presetDeleted(kp::PresetManager&, int, int) override { refresh_(); }
    void presetChanged(kp::PresetManager&, int, int) override { refresh_(); }

private:
    /** Rebuilds the index of presets by name. */
    void refresh_();

    std::unique_ptr<ZelsButtonLookAndFeel> makeIconLook(juce::Path icon,
                                                        juce::RectanglePlacement placement = {
                                                            juce::RectanglePlacement::centred});
    static std::unique_ptr<juce::TextButton> makeButton(const juce::String& name,
                                                        juce::LookAndFeel& look,
                                                        const juce::String& text = {});
    /** A button made and shown on the bar. */
    std::unique_ptr<juce::TextButton> addButton(const juce::String& name,
                                                juce::LookAndFeel& look,
                                                const juce::String& text = {});
    /** The dot and the name over the preset button; m is the margin, s the button size. */
    void layOutPresetLabel(int m, int s);

    ZelsEditor& editor;
    const int presetMenuWidth;
    const bool usesBanksAndPresetsPanel;
    const bool undoRedoAtRight;
    /** Every dialog of the preset actions and the burger menu belongs to it. */
    ZelsDialogHost dialogHost;

    std::unique_ptr<ZelsButtonLookAndFeel> powerLookAndFeel;
    std::unique_ptr<juce::TextButton> powerSwitch;
    std::unique_ptr<kp::ParameterSwitchCarer> powerCarer;

    std::unique_ptr<ZelsButtonLookAndFeel> previousLookAndFeel, nextLookAndFeel,
        presetMenuLookAndFeel, saveLookAndFeel;
    std::unique_ptr<juce::TextButton> previousButton, nextButton, presetMenuButton, saveButton,
        saveAsButton;

    kp::PresetManager* presetManager = nullptr;
    PresetIndexByName presetIndexByName;
    std::unique_ptr<ZelsPresetActions> presetActions;
    std::unique_ptr<ZelsBurgerMenu> burgerMenu;

    brox::LambdaMouseListener backdropMouseListener;
    juce::Component panelBackdrop{"panelBackdrop"};
    std::unique_ptr<BanksAndPresetsPanel> banksAndPresetsPanel;

    std::unique_ptr<juce::Label> presetNameLabel;
    std::unique_ptr<kp::CurrentPresetNameDisplayCarer> presetNameCarer;
    std::unique_ptr<kp::PresetDirtyIndicator> presetDirtyIndicator;
    std::unique_ptr<kp::CurrentPresetDirtyIndicatorCarer> presetDirtyCarer;

    std::unique_ptr<ZelsButtonLookAndFeel> abLookAndFeel, abCopyLookAndFeel, baCopyLookAndFeel;
    std::unique_ptr<juce::TextButton> aButton, bButton, abCopyButton, baCopyButton;
    std::unique_ptr<ZelsABWidgetsCarer> abCarer;

    std::unique_ptr<ZelsButtonLookAndFeel> undoLookAndFeel, redoLookAndFeel;
    std::unique_ptr<juce::TextButton> undoButton, redoButton;
    std::unique_ptr<kp::UndoRedoButtonCarer> undoCarer, redoCarer;

    std::unique_ptr<ZelsButtonLookAndFeel> burgerLookAndFeel;
    juce::TextButton burgerButton{"burger menu"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsToolbar)
};
