/*
 * Builds the plug-in's editor window from sprite archives and a layout table, ties each control to
 * a parameter of the core, and animates meters and wheels from a timer. The constructor makes the
 * panels first, then runs the table through addWidget, which files each widget under the Panel of
 * its section. Later steps look widgets up there by name, so they must follow that loop. Showing
 * or hiding the stereo section ends in stackPanels, which places the parts and resizes the editor.
 * The assets folder must be set, as checkAssets does, before the first editor is built, because
 * each archive resolves its file only once.
 */
#include "product/editor/Editor.h"

#include "framework/core/resources/PluginResources.h"
#include "framework/ui/lookandfeel/TransparentLookAndFeel.h"
#include "framework/ui/web/NewVersionAvailableComponent.h"
#include "framework/ui/widgets/ModalState.h"
#include "product/editor/assets/AssetManifest.h"
#include "product/editor/lookandfeel/ZelsColours.h"
#include "product/editor/panel/MeterFrame.h"
#include "product/editor/panel/WidgetLooks.h"
#include "product/engine/Core.h"
#include "product/engine/Setup.h"
#include "product/engine/ZelsResources.h"

namespace
{
using panellayout::Section;
using panellayout::WidgetKind;
using panellayout::WidgetPlace;

const juce::Colour valueLabelBackground{0xff282828};
constexpr float valueLabelFontHeight = 18.0f;
constexpr int valueLabelWidth = 65, valueLabelHeight = 20;
// Positions in the knobs' 0 to 1 range: the zone reaches 0.025 to either side of the centre.
constexpr double snapCentre = 0.5, snapZoneStart = 0.475, snapZoneEnd = 0.525;

kp::PluginResources& getResources()
{
    auto* resources = kp::PluginResources::getInstance();
    jassert(resources != nullptr);
    return *resources;
}

// Falls back to JUCE's default font when there is no repository or the typeface is not in it; the
// height is applied in both cases.
juce::Font getValueLabelFont()
{
    auto* store = getResources().getStuffRepository();
    const auto typeface = store != nullptr ? store->getTypeface("Myriad Pro Regular") : nullptr;
    return (typeface != nullptr ? juce::Font(typeface) : juce::Font())
        .withHeight(valueLabelFontHeight);
}

// Gives null when there is no repository, so callers must be able to pass a null look on.
juce::LookAndFeel* getStoredLookAndFeel(const juce::String& key)
{
    auto* store = getResources().getStuffRepository();
    return store != nullptr ? store->getLookAndFeel(key) : nullptr;
}

// One instance serves all callers. It is a function static because components keep only a pointer
// to their look, which therefore has to outlive them.
kp::TransparentLookAndFeel& getTransparentLookAndFeel()
{
    static kp::TransparentLookAndFeel look;
    return look;
}

// Read afresh on every animation tick, so a changed preference takes effect on the next tick
// without any notification.
int getWheelsMode()
{
    auto* preferences = getResources().getPreferencesSet();
    return preferences != nullptr
               ? (int)preferences->getValue(WheelsModePopupMenuHelper::modePreferenceId)
               : TapeWheelsClock::modeWhileKeyWindow;
}

// Knobs work in the normalised range 0 to 1, and an interval of 0 leaves the value unstepped. The
// built-in text box is off because addKnob supplies its own value label. The look is stored by
// address and must outlive the slider.
kp::ProSlider::Options makeKnobOptions(juce::LookAndFeel& look)
{
    kp::ProSlider::Options options;
    options.minimum = 0.0;
    options.maximum = 1.0;
    options.interval = 0.0;
    options.sliderStyle = juce::Slider::RotaryVerticalDrag;
    options.hideCursorWhileDragging = true;
    options.restoreMousePosition = true;
    options.snapsToMousePosition = false;
    options.resetModifiers = juce::ModifierKeys::commandModifier;
    options.snapBypassModifiers = juce::ModifierKeys::altModifier;
    options.fineDragModifiers = juce::ModifierKeys::shiftModifier;
    options.textBoxPosition = juce::Slider::NoTextBox;
    options.textBoxReadOnly = true;
    options.textBoxWidth = 0;
    options.textBoxHeight = 0;
    options.lookAndFeel = &look;
    return options;
}
} // namespace

// Asks for the instance directly instead of through getResources, so that missing resources give
// false and not an assertion.
bool Editor::checkAssets()
{
    const auto* resources = kp::PluginResources::getInstance();
    return resources != nullptr &&
           assets::checkArchives(resources->getSystemDataFolder().getChildFile("assets_box"));
}

namespace
{
ZelsEditor::Options makeEditorOptions()
{
    return ZelsEditor::Options()
        .withManualFile(
            getResources().getSystemDataFolder().getChildFile("Calvenor Zels - User Manual.pdf"))
        .withImportExportItems(true);
}
} // namespace

// The core is dereferenced in the initialiser list, so it must not be null, and the plug-in
// resources must already exist because the options are built from them.
Editor::Editor(Core* editorCore) : ZelsEditor(editorCore, makeEditorOptions()), core(*editorCore)
{
    auto& background = assets::getArchive<assets::Archive::bg>();

    // The frame numbers are a contract with updateWheels: 0 is the strip with the wheels closed
    // off, 1 the open one.
    kp::SpriteFrames stripFrames(2);
    stripFrames.setFrame(0, {background.getImage("top_closed"), {}});
    stripFrames.setFrame(1, {background.getImage("top_open"), {}});
    topStrip = std::make_unique<kp::SpriteComponent>("top", stripFrames, 1);
    topStrip->setBounds(stripFrames.getBounds());
    addAndMakeVisible(*topStrip);

    addPanel(mono, "mono", "monoPanel");
    addPanel(stereo, "stereo", "stereoPanel");
    addPanel(master, "master", "masterPanel");

    // The toolbar takes its width from the mono panel, so it comes after the panels, and
    // stackPanels needs the strip, the toolbar and all three panels. The stereo panel is still
    // visible at this point and is counted in this first layout.
    toolbar = std::make_unique<ZelsToolbar>(*this);
    toolbar->setBounds(0, 0, mono.component->getWidth(), panellayout::toolbarHeight);
    addAndMakeVisible(*toolbar);
    stackPanels();

    wheels = std::make_unique<kp::box::SpriteComponent>(
        assets::getArchive<assets::Archive::wheels>(), kp::box::Box::preloadOnFirstFrameAccess);
    wheels->setName("wheels");
    wheels->setBounds(panellayout::wheelsBounds);
    // Clicks fall through the wheels to the strip below, where the mode menu listens.
    wheels->setInterceptsMouseClicks(false, false);
    topStrip->addAndMakeVisible(*wheels);

    if (auto* preferences = getResources().getPreferencesSet())
    {
        wheelsModeMenu = std::make_unique<WheelsModePopupMenuHelper>(
            *preferences, getStoredLookAndFeel("/wheels-popup"));
        // With false the menu hears only the strip's own events, not those of its child
        // components.
        topStrip->addMouseListener(wheelsModeMenu.get(), false);
    }

    for (const auto& place : panellayout::getWidgetPlaces())
        addWidget(place);

    // Made after the widgets because its callback looks up the "stereo_show" switch.
    stereoShowingUpdater = std::make_unique<StereoShowingUpdater>(
        core, [this](bool available, bool shown) { showStereoSection(available, shown); });
    stereoShowingUpdater->refresh();

    // The pairs hold plain pointers to buttons owned by the panels, so the helper is detached in
    // the destructor while those buttons still exist.
    linkHelper = std::make_unique<LinkHelper>(core, findHeadPairs("top"), findHeadPairs("bottom"));
    linkHelper->attach();

    swellLinker = std::make_unique<kp::CaredSlidersLinker>();
    swellLinker->setMode(0);
    swellLinker->setModifierKeys(juce::ModifierKeys(juce::ModifierKeys::altModifier |
                                                    juce::ModifierKeys::commandModifier));
    // The linker is given carers that the panels own. It is declared after the panels, so it is
    // destroyed before them.
    swellLinker->addSliderCarer(&findSliderCarer("swell_top"));
    swellLinker->addSliderCarer(&findSliderCarer("swell_bottom"));

    addPreferencesWindow();

    setWantsKeyboardFocus(true);
    refreshWidget();
    // Started last, since a tick uses the meters, the strip and the wheels.
    startTimer(animationTimerId, animationIntervalMs);
}

// Cuts the callbacks while both ends are alive. The menu is declared after the strip and so is
// destroyed before it; left registered, it would be a dangling listener on the strip.
Editor::~Editor()
{
    linkHelper->detach();
    stopTimer(animationTimerId);

    if (wheelsModeMenu != nullptr)
        topStrip->removeMouseListener(wheelsModeMenu.get());
}

// Sizes the component to its background image and makes the editor its paint delegate, so the
// drawing happens in paintComponent. The final position comes from stackPanels.
void Editor::addPanel(Panel& panel, const char* imageName, const char* componentName)
{
    panel.background = assets::getArchive<assets::Archive::bg>().getImage(imageName);
    panel.component = std::make_unique<kp::PaintableComponent>(componentName);
    panel.component->paintDelegate = this;
    panel.component->setBounds(panel.background.getBounds());
    addAndMakeVisible(*panel.component);
}

// Any section other than mono or stereo yields the master panel, so a new section needs its own
// case here and in the const overload.
Editor::Panel& Editor::getPanel(Section section)
{
    return section == Section::mono ? mono : section == Section::stereo ? stereo : master;
}

const Editor::Panel& Editor::getPanel(Section section) const
{
    return section == Section::mono ? mono : section == Section::stereo ? stereo : master;
}

juce::Component& Editor::getPanelComponent(Section section) const
{
    return *getPanel(section).component;
}

void Editor::addWidget(const WidgetPlace& place)
{
    auto& panel = getPanel(place.section);

    switch (place.kind)
    {
    case WidgetKind::knob:
        addKnob(panel, place);
        break;
    case WidgetKind::switchButton:
        addSwitch(panel, place);
        break;
    case WidgetKind::led:
    case WidgetKind::labelSprite:
    case WidgetKind::meter:
        addSpriteDisplay(panel, place);
        break;
    }

    // Added after the sprite with the same bounds, so the button lies on top of it and receives
    // the clicks.
    if (place.kind == WidgetKind::labelSprite)
        addValueMenuButton(panel, place.bounds);
}

// The layout name is both the component name and the parameter address, which is what lets
// findSliderCarer find a knob by its parameter.
void Editor::addKnob(Panel& panel, const WidgetPlace& place)
{
    auto widgets = std::make_unique<KnobWidgets>();
    widgets->knob = std::make_unique<kp::ProSlider>(
        place.name, makeKnobOptions(widgetlooks::getKnobLookAndFeel(place.archive)));
    widgets->knob->setBounds(place.bounds);
    panel.component->addAndMakeVisible(*widgets->knob);

    const kp::ParameterAddress address(place.name);
    widgets->carer = std::make_unique<kp::ParameterSliderCarer>(core, address, *widgets->knob);
    widgets->carer->refresh();

    if (place.snapsToCentre)
        widgets->knob->addSnapZone(snapCentre, snapZoneStart, snapZoneEnd, false, false);

    // An offset of 0 means no label; otherwise it is the distance from the knob's centre down to
    // the label's. With the centre at (100, 200) and an offset of 40, the label starts at (68,
    // 230) and ends at (133, 250), so its middle is at about (100, 240).
    if (place.labelOffset != 0)
    {
        const auto centre = place.bounds.getCentre();
        auto& label = *(widgets->valueLabel = std::make_unique<juce::Label>(place.name));
        label.setJustificationType(juce::Justification::centredRight);
        label.setFont(getValueLabelFont());
        label.setColour(juce::Label::backgroundColourId, valueLabelBackground);
        label.setColour(juce::Label::textColourId, ZelsColours::text);
        label.setBounds(centre.x - 32, centre.y + place.labelOffset - 10, valueLabelWidth,
                        valueLabelHeight);
        // Added hidden; the popup helper shows it while the knob is held.
        panel.component->addChildComponent(label);

        widgets->valueCarer = std::make_unique<kp::ParameterDisplayCarer>(core, address, label);
        widgets->valueCarer->refresh();
        // The helper is the last member of KnobWidgets, so it is destroyed first and can still
        // remove its listener from the knob.
        widgets->popupDisplayHelper.addWatchedComponent(widgets->knob.get());
        widgets->popupDisplayHelper.addPopupComponent(&label);
    }

    // Held through a unique_ptr, so references to the knob and carer stay valid when the vector
    // grows.
    panel.knobs.push_back(std::move(widgets));
}

// As with knobs, the layout name doubles as the parameter address and as the key for findSwitch. A
// click flips the button's own state, and the carer connects that state to the parameter.
void Editor::addSwitch(Panel& panel, const WidgetPlace& place)
{
    kp::RichTextButton::Options options;
    options.clickingTogglesState = true;
    options.lookAndFeel = &widgetlooks::getSwitchLookAndFeel(place.archive, place.switchKind);
    options.wantsKeyboardFocus = true;

    auto widgets = std::make_unique<SwitchWidgets>();
    widgets->button = std::make_unique<kp::RichTextButton>(place.name, options);
    widgets->button->setBounds(place.bounds);
    panel.component->addAndMakeVisible(*widgets->button);
    widgets->carer = std::make_unique<kp::ParameterSwitchCarer>(
        core, kp::ParameterAddress(place.name), *widgets->button);
    widgets->carer->refresh();
    panel.switches.push_back(std::move(widgets));
}

void Editor::addSpriteDisplay(Panel& panel, const WidgetPlace& place)
{
    auto widgets = std::make_unique<SpriteWidgets>();
    widgets->sprite = std::make_unique<kp::box::SpriteComponent>(
        widgetlooks::getBox(place.archive), kp::box::Box::preloadOnFirstFrameAccess);
    widgets->sprite->setName(place.name);
    widgets->sprite->setBounds(place.bounds);
    panel.component->addAndMakeVisible(*widgets->sprite);

    // A meter gets no carer because updateMeters sets its frame. The panel keeps a plain pointer
    // to the sprite it owns in its list, one per panel. The mono and stereo layouts must each
    // contain a meter, as updateMeters uses both pointers without a null check.
    if (place.kind == WidgetKind::meter)
    {
        panel.meter = widgets->sprite.get();
    }
    else
    {
        widgets->carer = std::make_unique<kp::ParameterSpriteCarer>(
            core, kp::ParameterAddress(place.name), *widgets->sprite);
        widgets->carer->refresh();
    }

    panel.sprites.push_back(std::move(widgets));
}

// The parameter is fixed to "time_synced" and not taken from the layout entry, and a panel has
// room for one such button. The transparent look leaves the sprite underneath visible.
void Editor::addValueMenuButton(Panel& panel, const juce::Rectangle<int>& bounds)
{
    panel.valueMenuButton = std::make_unique<juce::TextButton>("timeSyncedButton");
    panel.valueMenuButton->setLookAndFeel(&getTransparentLookAndFeel());
    panel.valueMenuButton->setBounds(bounds);
    panel.component->addAndMakeVisible(*panel.valueMenuButton);

    panel.valueMenuCarer = std::make_unique<kp::ParameterValueMenuCarer>(
        core, kp::ParameterAddress("time_synced"), *panel.valueMenuButton);
    panel.valueMenuCarer->setMenuLookAndFeel(getStoredLookAndFeel("/wheels-popup"));
    panel.valueMenuCarer->setTargetComponent(panel.valueMenuButton.get());
    panel.valueMenuCarer->refresh();
}

// Searches mono, stereo, then master, and the first match wins. An unknown name asserts in debug
// builds and otherwise yields the first mono switch, so the mono panel must have at least one.
kp::RichTextButton& Editor::findSwitch(const juce::String& name) const
{
    for (const auto* panel : {&mono, &stereo, &master})
        for (const auto& widgets : panel->switches)
            if (widgets->button->getName() == name)
                return *widgets->button;

    jassertfalse;
    return *mono.switches.front()->button;
}

// Same search and fallback as findSwitch, but over the knobs, and it returns the carer because the
// linker works on carers.
kp::ParameterSliderCarer& Editor::findSliderCarer(const juce::String& name) const
{
    for (const auto* panel : {&mono, &stereo, &master})
        for (const auto& widgets : panel->knobs)
            if (widgets->knob->getName() == name)
                return *widgets->carer;

    jassertfalse;
    return *mono.knobs.front()->carer;
}

// Builds the switch names from a head number starting at 1: for the suffix "top", index 0 pairs
// "rec1top" with "play1top". The record switch comes first in each pair, and the layout must name
// its switches this way.
LinkHelper::SectionPairs Editor::findHeadPairs(const juce::String& suffix) const
{
    LinkHelper::SectionPairs pairs;

    for (size_t i = 0; i < pairs.size(); ++i)
    {
        const auto head = juce::String((int)i + 1) + suffix;
        pairs[i] = {&findSwitch("rec" + head), &findSwitch("play" + head)};
    }

    return pairs;
}

void Editor::addPreferencesWindow()
{
    // Larger than the window in either direction, which the constrainer reads as all of it: for a
    // height of 300, min(10000 - 300, 0) is 0, so the window may not pass the edge at all.
    constexpr int wholeWindow = 10000;

    preferencesPanel = std::make_unique<PreferencesPanel>(*getResources().getPreferencesSet());
    preferencesConstrainer.setMinimumOnscreenAmounts(wholeWindow, wholeWindow, wholeWindow,
                                                     wholeWindow);
    preferencesWindow = std::make_unique<ZelsEditor::PreferencesWindow>();
    preferencesWindow->setConstrainer(&preferencesConstrainer);
    // The editor keeps ownership of the panel, which is declared before the window and so outlives
    // it. Passing true fits the window to its content, which must happen before it is centred.
    preferencesWindow->setContentNonOwned(preferencesPanel.get(), true);
    preferencesWindow->setCentrePosition(getLocalBounds().getCentre());
    addChildComponent(*preferencesWindow);
}

juce::Component* Editor::getPreferencesPanel()
{
    return preferencesWindow.get();
}

// The two flags act separately: availability only enables the switch, while the panel's visibility
// follows the second flag. The restack closes or opens the gap.
void Editor::showStereoSection(bool available, bool shown)
{
    findSwitch("stereo_show").setEnabled(available);
    stereo.component->setVisible(shown);
    stackPanels();
}

// Each part hangs from the bottom of the one above. With heights of 30 for the toolbar, 100 strip,
// 300 mono, 200 stereo and 150 master, the master starts at 630 and the editor is 780 high; with
// stereo hidden they become 430 and 580.
void Editor::stackPanels()
{
    topStrip->setTopLeftPosition(0, toolbar->getBottom());
    mono.component->setTopLeftPosition(0, topStrip->getBottom());
    const auto* above = mono.component.get();

    if (stereo.component->isVisible())
    {
        stereo.component->setTopLeftPosition(0, mono.component->getBottom());
        above = stereo.component.get();
    }

    master.component->setTopLeftPosition(0, above->getBottom());
    // Only mono and master set the width, so toggling the stereo section changes just the height.
    setSize(juce::jmax(mono.component->getRight(), master.component->getRight()),
            master.component->getBottom());
}

void Editor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff000000));
}

// Finds the panel by component address and draws in that component's own coordinates, hence 0, 0
// wherever the panel is stacked.
void Editor::paintComponent(const juce::Component* component, juce::Graphics& g)
{
    for (const auto* panel : {&mono, &stereo, &master})
        if (component == panel->component.get())
            panel->background.drawAt(g, 0, 0);
}

std::atomic<bool>& Editor::getNewVersionQueryFlag()
{
    static std::atomic<bool> started{false};
    return started;
}

juce::Rectangle<int> Editor::getScribbleArea()
{
    // The minimum covers an editor shorter than its toolbar, where the area becomes empty instead
    // of starting below the bottom edge.
    const auto toolbarBottom = juce::jmin(toolbar->getBottom(), getHeight());
    return getLocalBounds().withTop(toolbarBottom);
}

kp::box::Box* Editor::getScribbleBox()
{
    return &assets::getArchive<assets::Archive::scribble>();
}

void Editor::refresh()
{
    ZelsEditor::refresh();

    // The exchange tests and sets in one step, so among several editors in a process only the
    // first to arrive goes on; the base refresh above still runs each time.
    if (getNewVersionQueryFlag().exchange(true))
        return;

    kp::NewVersionAvailableComponent::EnterModalArgs args;
    args.productCode = newVersionProductCode;
    args.remindFile = getResources().getUserDataFolder().getChildFile("versioncheck.xml");
    args.componentToCentreAround = this;
    if (auto* zelsResources = dynamic_cast<ZelsResources*>(&getResources()))
        args.launcher = &zelsResources->getThreadLauncher();
    kp::NewVersionAvailableComponent::enterModalWindowIfNeeded(args);
}

void Editor::timerCallback(int timerId)
{
    // Timers with other ids belong to the base class and must be handed on.
    if (timerId != animationTimerId)
    {
        ZelsEditor::timerCallback(timerId);
        return;
    }

    updateMeters();
    updateWheels();
}

// Without a Setup the meters keep their last frame. The argument to getMeterLevel picks the
// section: true for mono, false for stereo.
void Editor::updateMeters()
{
    auto* setup = dynamic_cast<Setup*>(core.getSetup());

    if (setup == nullptr)
        return;

    mono.meter->setFrame(getMeterFrame(setup->getMeterLevel(true)));

    if (setup->getParameterBoolValue(kp::ParameterAddress("stereo_show")))
        stereo.meter->setFrame(getMeterFrame(setup->getMeterLevel(false)));
}

void Editor::updateWheels()
{
    const auto mode = getWheelsMode();
    topStrip->setFrame(mode != TapeWheelsClock::modeOff ? 1 : 0);
    wheels->setVisible(mode != TapeWheelsClock::modeOff);

    auto* setup = core.getSetup();
    // A missing setup counts as power off.
    const bool powerOn =
        setup != nullptr && setup->getParameterBoolValue(kp::ParameterAddress("power"));
    // At 20 ms per tick the limit of 500 ms spans 25 ticks, so ordinary gaps between audio blocks
    // do not stop the wheels.
    const bool processing = core.hasProcessedAudioWithin(audioQuietMs);
    const bool keyWindow = mode == TapeWheelsClock::modeWhileKeyWindow && kp::isInKeyWindow(*this);

    const bool run = wheelsClock.shouldRun(mode, powerOn, processing, keyWindow,
                                           juce::Time::getApproximateMillisecondCounter());
    // Called on every tick, even when the wheels should not run, so the clock is always told the
    // current state and time.
    wheels->setFrame(wheelsClock.advance(run, juce::Time::getMillisecondCounter(),
                                         wheels->getCurrentFrame(), wheels->getNumFrames()));
}
