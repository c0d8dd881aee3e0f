/*
 * Builds the bar's controls, lays them out from the bar's height and turns clicks into actions. A
 * click on a preset or menu button goes through onAction, by default to performAction, which hands
 * it to the preset actions, the burger menu or the banks-and-presets panel; the other buttons are
 * wired to the core through carer objects. The index of the first bank by name is shared by
 * reference with the preset actions and the burger menu, and database notifications rebuild it in
 * place. Construction order matters, because later objects take references or pointers to earlier
 * ones.
 */
#include "product/editor/toolbar/ZelsToolbar.h"

#include "framework/core/resources/PluginResources.h"
#include "framework/core/setup/PluginSetup.h"
#include "product/editor/family/ZelsEditor.h"
#include "product/editor/lookandfeel/ZelsColours.h"
#include "product/editor/lookandfeel/ZelsFonts.h"
#include "product/editor/toolbar/ToolbarIcons.h"
#include "product/engine/ZelsCore.h"

namespace
{
constexpr float textHeightRatio = 2.0f / 3.0f;
// Share of the label's height that the font's ascent fills; layOutPresetLabel works the font
// height out from it.
constexpr float presetNameAscentRatio = 0.7f;
constexpr int saveButtonWidth = 75;
const juce::String presetNameTypeface = "Myriad Pro Regular";

std::unique_ptr<ZelsButtonLookAndFeel> makeTextLook()
{
    auto look = std::make_unique<ZelsButtonLookAndFeel>();
    look->setTextHeightRatio(textHeightRatio);
    return look;
}

// Null when there are no global resources; the toolbar then still builds, but without preset
// actions and burger menu.
kp::PresetManager* getUserPresetManager()
{
    auto* resources = kp::PluginResources::getInstance();
    return resources != nullptr ? resources->getUserPresetManager() : nullptr;
}
} // namespace

ZelsToolbar::ZelsToolbar(ZelsEditor& owner)
    : editor(owner), presetMenuWidth(owner.getOptions().presetMenuWidth),
      usesBanksAndPresetsPanel(owner.getOptions().usesBanksAndPresetsPanel),
      undoRedoAtRight(owner.getOptions().undoRedoAtRight), dialogHost(owner)
{
    // Holds only because paint fills the whole area; JUCE doesn't draw what lies behind an opaque
    // component.
    setOpaque(true);
    auto& core = editor.getZelsCore();

    powerLookAndFeel = makeIconLook(toolbaricons::makePower());
    powerSwitch = addButton("powerSwitch", *powerLookAndFeel);
    powerSwitch->setClickingTogglesState(true);
    powerCarer = std::make_unique<kp::ParameterSwitchCarer>(core, kp::ParameterAddress("power"),
                                                            *powerSwitch);
    powerCarer->refresh();

    presetManager = getUserPresetManager();

    if (presetManager != nullptr)
    {
        // The index is built from bank 0, so that bank has to exist before refresh_ runs. The
        // toolbar registers as listener only afterwards, so it isn't notified of its own
        // insertion.
        if (presetManager->getNumBanks() < 1)
            presetManager->insertBank(0, firstBankName, {}, true);

        presetManager->addListener(this);
    }

    // Fills the index once by hand; from here on the listener callbacks do it.
    refresh_();

    previousLookAndFeel = makeIconLook(toolbaricons::makeLeftChevron());
    previousButton = addButton("loadPreviousPresetButton", *previousLookAndFeel);
    nextLookAndFeel = makeIconLook(toolbaricons::makeRightChevron());
    nextButton = addButton("loadNextPresetButton", *nextLookAndFeel);
    presetMenuLookAndFeel = makeIconLook(
        toolbaricons::makeDownChevron(),
        juce::RectanglePlacement(juce::RectanglePlacement::xRight |
                                 juce::RectanglePlacement::yMid));
    presetMenuButton = addButton("openMenuButton", *presetMenuLookAndFeel);

    saveLookAndFeel = makeTextLook();
    saveButton = addButton("saveButton", *saveLookAndFeel, "SAVE");
    // Made in both modes but shown only without the panel. Since a JUCE component starts
    // invisible, resized can ask isVisible to choose between one tall save button and two
    // half-height ones.
    saveAsButton = makeButton("saveAsButton", *saveLookAndFeel, "SAVE AS");

    if (!usesBanksAndPresetsPanel)
        addAndMakeVisible(*saveAsButton);

    // Only these five report to buttonClicked. The burger button has its own onClick, and the
    // power, A/B, undo and redo buttons are handed to their carers.
    for (auto* button : {previousButton.get(), nextButton.get(), presetMenuButton.get(),
                         saveButton.get(), saveAsButton.get()})
        button->addListener(this);

    presetNameLabel = std::make_unique<juce::Label>("presetName");
    presetNameLabel->setBorderSize({});
    presetNameLabel->setJustificationType(juce::Justification::centredLeft);
    // The label lies over the preset button, so clicks must fall through to it; the modified dot
    // is set up the same way.
    presetNameLabel->setInterceptsMouseClicks(false, false);
    presetNameLabel->setColour(juce::Label::textColourId, ZelsColours::text);
    presetNameLabel->setColour(juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    presetNameLabel->setEditable(false);
    // Without the typeface the label keeps its default font, which layOutPresetLabel scales in the
    // same manner.
    if (auto typeface = ZelsFonts::getTypeface(presetNameTypeface))
        presetNameLabel->setFont(juce::Font(typeface));
    addAndMakeVisible(*presetNameLabel);
    presetNameCarer = std::make_unique<kp::CurrentPresetNameDisplayCarer>(core, *presetNameLabel);
    presetNameCarer->setSeparator(" - ");
    presetNameCarer->setShowsBank(usesBanksAndPresetsPanel);
    presetNameCarer->refresh();

    presetDirtyIndicator = std::make_unique<kp::PresetDirtyIndicator>("presetDirtyIndicator");
    presetDirtyIndicator->setJustification(juce::Justification::centred);
    presetDirtyIndicator->setColour(kp::PresetDirtyIndicator::dotColourId, ZelsColours::text);
    presetDirtyIndicator->setInterceptsMouseClicks(false, false);
    addAndMakeVisible(*presetDirtyIndicator);
    presetDirtyCarer =
        std::make_unique<kp::CurrentPresetDirtyIndicatorCarer>(core, *presetDirtyIndicator);
    presetDirtyCarer->refresh();

    abLookAndFeel = makeTextLook();
    aButton = addButton("aButton", *abLookAndFeel, "A");
    bButton = addButton("bButton", *abLookAndFeel, "B");
    abCopyLookAndFeel = makeIconLook(toolbaricons::makeRightChevron());
    abCopyButton = addButton("abCopyButton", *abCopyLookAndFeel);
    baCopyLookAndFeel = makeIconLook(toolbaricons::makeLeftChevron());
    baCopyButton = addButton("baCopyButton", *baCopyLookAndFeel);

    // The shared radio group makes switching one of the two on switch the other off.
    for (auto* button : {aButton.get(), bButton.get()})
    {
        button->setClickingTogglesState(true);
        button->setRadioGroupId(abRadioGroupId);
    }

    abCarer = std::make_unique<ZelsABWidgetsCarer>(ZelsABWidgetsCarer::Widgets{
        &core, aButton.get(), bButton.get(), abCopyButton.get(), baCopyButton.get()});
    abCarer->refresh();

    undoLookAndFeel = makeIconLook(toolbaricons::makeUndo());
    undoButton = addButton("undoButton", *undoLookAndFeel);
    redoLookAndFeel = makeIconLook(toolbaricons::makeRedo());
    redoButton = addButton("redoButton", *redoLookAndFeel);
    undoCarer = std::make_unique<kp::UndoRedoButtonCarer>(core, *undoButton, false);
    undoCarer->refresh();
    redoCarer = std::make_unique<kp::UndoRedoButtonCarer>(core, *redoButton, true);
    redoCarer->refresh();

    burgerLookAndFeel = makeIconLook(toolbaricons::makeBurger());
    // A JUCE button starts with its name as its text, so this keeps "burger menu" from being the
    // caption beside the icon.
    burgerButton.setButtonText({});
    burgerButton.setLookAndFeel(burgerLookAndFeel.get());
    // onAction is looked up at the time of the click, so replacing or clearing it later takes
    // effect here too.
    burgerButton.onClick = [this] {
        if (onAction)
            onAction(Action::openBurgerMenu);
    };
    addAndMakeVisible(burgerButton);

    // Both objects are made together or not at all, which lets performAction test only one of
    // them. The actions come first because the menu holds a reference to them, and the preset
    // button must already exist because its pointer is passed on.
    if (presetManager != nullptr)
    {
        presetActions = std::make_unique<ZelsPresetActions>(ZelsPresetActions::Context{
            core, *presetManager, presetIndexByName, usesBanksAndPresetsPanel, &dialogHost,
            presetMenuButton.get()});
        burgerMenu = std::make_unique<ZelsBurgerMenu>(ZelsBurgerMenu::Context{
            editor, *presetManager, presetIndexByName, *presetActions, &burgerButton,
            &dialogHost});
    }

    onAction = [this](Action action) { performAction(action); };
}

// The manager doesn't belong to the toolbar and must still exist here. Removing the mouse listener
// is harmless when the panel was never opened and the listener never added.
ZelsToolbar::~ZelsToolbar()
{
    panelBackdrop.removeMouseListener(&backdropMouseListener);
    if (presetManager != nullptr)
        presetManager->removeListener(this);
}

std::unique_ptr<ZelsButtonLookAndFeel> ZelsToolbar::makeIconLook(juce::Path icon,
                                                                 juce::RectanglePlacement placement)
{
    auto look = std::make_unique<ZelsButtonLookAndFeel>();
    look->setIcon(std::move(icon), juce::PathStrokeType(toolbaricons::strokeWidth),
                  toolbaricons::getFrame(), placement);
    return look;
}

// The button keeps only a pointer to the look, so the look must outlive it. The members are
// declared with looks ahead of their buttons, so the buttons are destroyed first. Setting the
// text, even an empty one, replaces the name that JUCE would otherwise show.
std::unique_ptr<juce::TextButton> ZelsToolbar::makeButton(const juce::String& name,
                                                          juce::LookAndFeel& look,
                                                          const juce::String& text)
{
    auto button = std::make_unique<juce::TextButton>(name);
    button->setButtonText(text);
    button->setLookAndFeel(&look);
    return button;
}

std::unique_ptr<juce::TextButton> ZelsToolbar::addButton(const juce::String& name,
                                                         juce::LookAndFeel& look,
                                                         const juce::String& text)
{
    auto button = makeButton(name, look, text);
    addAndMakeVisible(*button);
    return button;
}

void ZelsToolbar::paint(juce::Graphics& g)
{
    g.fillAll(ZelsColours::background);
}

// The margin is an eighth of the height and the buttons are squares filling the rest: height 40
// gives m = 5 and s = 30. Each position derives from a neighbour's bounds, so the order of the
// calls counts. With a preset width of 200, power starts at 5, previous at 40, next at 71, the
// preset button at 102, save at 303 and A at 383.
void ZelsToolbar::resized()
{
    const auto width = getWidth(), height = getHeight();
    const auto m = height / 8, s = height - 2 * m;

    burgerButton.setBounds(width - m - s, m, s, s);

    powerSwitch->setBounds(m, m, s, s);
    previousButton->setBounds(powerSwitch->getRight() + m, m, s, s);
    nextButton->setBounds(previousButton->getRight() + 1, m, s, s);
    presetMenuButton->setBounds(nextButton->getRight() + 1, m, presetMenuWidth, s);

    const auto saveX = presetMenuButton->getRight() + 1;
    if (saveAsButton->isVisible())
    {
        saveButton->setBounds(saveX, m, saveButtonWidth, s / 2);
        // Placed from the bottom edge, so an odd s leaves one free pixel between the halves: at
        // height 43, s is 33, save covers 5 to 21 and save as 22 to 38.
        saveAsButton->setBounds(saveX, height - m - s / 2, saveButtonWidth, s / 2);
    }
    else
    {
        saveButton->setBounds(saveX, m, saveButtonWidth, s);
    }

    layOutPresetLabel(m, s);

    aButton->setBounds(saveButton->getRight() + m, m, s, s);
    abCopyButton->setBounds(aButton->getRight() + 1, m, s, s);
    // Both copy buttons occupy the same place between A and B.
    baCopyButton->setBounds(abCopyButton->getBounds());
    bButton->setBounds(abCopyButton->getRight() + 1, m, s, s);

    if (undoRedoAtRight)
    {
        // Laid out leftwards from the burger button, so redo comes first: at width 800 and height
        // 40 the burger starts at 765, redo at 730 and undo at 699.
        redoButton->setBounds(burgerButton.getX() - m - s, m, s, s);
        undoButton->setBounds(redoButton->getX() - 1 - s, m, s, s);
    }
    else
    {
        undoButton->setBounds(bButton->getRight() + m, m, s, s);
        redoButton->setBounds(undoButton->getRight() + 1, m, s, s);
    }
}

// Needs the preset button's bounds, so resized sets those first. With the button at 102, 200 wide,
// m = 5 and s = 30, the dot starts at 107 and is 10 wide, and the label runs from 122 to 272. The
// last s pixels stay free for the chevron at the right; the jmax calls keep a narrow button from
// giving negative widths.
void ZelsToolbar::layOutPresetLabel(int m, int s)
{
    const auto preset = presetMenuButton->getBounds();

    presetDirtyIndicator->setBounds(preset.getX() + m, preset.getY(), juce::jmax(0, s / 3),
                                    preset.getHeight());
    const auto labelX = presetDirtyIndicator->getRight() + m;
    presetNameLabel->setBounds(labelX, preset.getY(),
                               juce::jmax(0, juce::jmax(0, preset.getRight() - labelX) - s),
                               preset.getHeight());

    auto font = presetNameLabel->getFont();
    const auto ascent = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getAscent() : 0.0f;
    // The typeface gives its ascent as a share of the font height, so dividing by it makes the
    // ascent 0.7 of the label: a label 30 high and an ascent of 0.75 give a font height of 28, of
    // which 21 is ascent. A missing typeface or zero ascent leaves the font alone and avoids
    // dividing by zero.
    if (ascent > 0.0f)
        presetNameLabel->setFont(
            font.withHeight((float)presetNameLabel->getHeight() * presetNameAscentRatio / ascent));
}

void ZelsToolbar::buttonClicked(juce::Button* button)
{
    if (!onAction)
        return;

    if (button == presetMenuButton.get())
        onAction(usesBanksAndPresetsPanel ? Action::openBanksAndPresetsPanel
                                          : Action::openPresetMenu);
    else if (button == saveAsButton.get())
        onAction(Action::savePresetAs);
    else if (button == saveButton.get())
        onAction(Action::savePreset);
    else if (button == nextButton.get())
        onAction(Action::loadNextPreset);
    else if (button == previousButton.get())
        onAction(Action::loadPreviousPreset);
}

void ZelsToolbar::performAction(Action action)
{
    // Without a user preset database no action does anything, not even opening the burger menu or
    // the panel.
    if (presetActions == nullptr)
        return;

    // Asks for the keys held right now rather than those of the last event, and before a menu
    // opens.
    const auto altHeld = juce::ModifierKeys::getCurrentModifiersRealtime().isAltDown();

    switch (action)
    {
        case Action::loadPreviousPreset: presetActions->performPresetLoadOfAdjacent(false); break;
        case Action::loadNextPreset: presetActions->performPresetLoadOfAdjacent(true); break;
        case Action::openPresetMenu:
            presetActions->popupPresetMenu(altHeld);
            break;
        case Action::savePreset: presetActions->savePreset(); break;
        case Action::savePresetAs: presetActions->savePresetAs(); break;
        case Action::openBurgerMenu: burgerMenu->popup(altHeld); break;
        case Action::openBanksAndPresetsPanel: showBanksAndPresetsPanel(); break;
    }
}

void ZelsToolbar::showBanksAndPresetsPanel()
{
    // The panel and its backdrop are wired up on the first opening and reused later, so the
    // listener and callbacks are added just once.
    if (banksAndPresetsPanel == nullptr)
    {
        editor.addChildComponent(panelBackdrop);
        banksAndPresetsPanel = std::make_unique<BanksAndPresetsPanel>(editor.getZelsCore());

        auto& browser = banksAndPresetsPanel->getBrowser();
        browser.onPresetLoaded = browser.onPresetSaved = [this](int, int)
        { panelBackdrop.setVisible(false); };

        panelBackdrop.addAndMakeVisible(*banksAndPresetsPanel);
        panelBackdrop.setInterceptsMouseClicks(true, true);
        // False leaves out events from child components, so a click inside the panel doesn't close
        // it.
        panelBackdrop.addMouseListener(&backdropMouseListener, false);
        // An outside click closes in two steps: pressing hides the panel, releasing hides the
        // backdrop, which thus covers the editor until the button is up.
        backdropMouseListener.onMouseDown = [this](const juce::MouseEvent&)
        { banksAndPresetsPanel->setVisible(false); };
        backdropMouseListener.onMouseUp = [this](const juce::MouseEvent&)
        { panelBackdrop.setVisible(false); };
    }

    panelBackdrop.setBounds(editor.getLocalBounds());
    // Has to be visible before toFront, which can give keyboard focus only to a component that is
    // showing.
    panelBackdrop.setVisible(true);
    panelBackdrop.toFront(true);
    // Needed on each opening, because an outside click hides the panel itself and not just the
    // backdrop.
    banksAndPresetsPanel->setVisible(true);
    // The button and the backdrop have different parents, so the button's bottom-left corner is
    // converted to the backdrop's coordinates.
    banksAndPresetsPanel->setTopLeftPosition(panelBackdrop.getLocalPoint(
        presetMenuButton.get(), presetMenuButton->getLocalBounds().getBottomLeft()));

    const auto* setup = editor.getZelsCore().getSetup();
    banksAndPresetsPanel->getBrowser().selectPreset(setup != nullptr ? setup->getSourcePresetId()
                                                                     : juce::String());
}

// Assigns into the same member instead of replacing the object, so the references held by the
// preset actions and the burger menu stay valid. The whole first bank is indexed again on each
// notification, whichever bank changed; with the panel the index stays empty.
void ZelsToolbar::refresh_()
{
    if (usesBanksAndPresetsPanel || presetManager == nullptr)
        return;

    presetIndexByName = makePresetIndexByName(*presetManager, 0);
}
