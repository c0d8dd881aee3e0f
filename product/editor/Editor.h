#pragma once

#include "framework/ui/binders/CaredSlidersLinker.h"
#include "framework/ui/binders/ParameterDisplayCarer.h"
#include "framework/ui/binders/ParameterSliderCarer.h"
#include "framework/ui/binders/ParameterSpriteCarer.h"
#include "framework/ui/binders/ParameterSwitchCarer.h"
#include "framework/ui/binders/ParameterValueMenuCarer.h"
#include "framework/ui/sprites/BoxSpriteComponent.h"
#include "framework/ui/sprites/SpriteComponent.h"
#include "framework/ui/widgets/PaintableComponent.h"
#include "framework/ui/widgets/ProSlider.h"
#include "framework/ui/widgets/RichTextButton.h"
#include "product/editor/PopupDisplayHelper.h"
#include "product/editor/family/ZelsEditor.h"
#include "product/editor/panel/LinkHelper.h"
#include "product/editor/panel/PanelLayout.h"
#include "product/editor/panel/StereoShowingUpdater.h"
#include "product/editor/panel/TapeWheelsClock.h"
#include "product/editor/panel/WheelsModePopupMenuHelper.h"
#include "product/editor/preferences/PreferencesPanel.h"
#include "product/editor/toolbar/ZelsToolbar.h"

class Core;

/** The echo's panel: the top strip with the tape wheels over three stacked section panels
    (mono, stereo, master) of sprite-drawn knobs, switches, LEDs and meters, each bound to its
    parameter. A 20 ms timer moves the meters and the wheels; the stereo section shows only on
    a stereo output with "stereo_show" on; linked record and play switches follow each other.
    Message thread only. */
class Editor : public ZelsEditor, public kp::PaintableWithDelegate::Delegate
{
public:
    /** True when every sprite archive of the product editor is installed intact. Message
        thread. */
    static bool checkAssets();

    explicit Editor(Core* core);
    ~Editor() override;

    static constexpr int newVersionProductCode = 3008;

    static constexpr int animationTimerId = 0;
    static constexpr int animationIntervalMs = 20;
    /** The wheels stop this long after the last processed audio block. */
    static constexpr juce::uint32 audioQuietMs = 500;

    void paint(juce::Graphics& g) override;
    void paintComponent(const juce::Component* component, juce::Graphics& g) override;

    /** Starts, on the first call in the process, the new-version query over this editor. */
    void refresh() override;

    /** Below the toolbar. */
    juce::Rectangle<int> getScribbleArea() override;
    kp::box::Box* getScribbleBox() override;
    /** The preferences window (hidden until the burger menu shows it). */
    juce::Component* getPreferencesPanel() override;

    /** Set once a refresh started the new-version query; a set flag keeps it off. */
    static std::atomic<bool>& getNewVersionQueryFlag();
    void refreshWidget() override {}

    /** One tick of the animation timer: meters, the top strip and the wheels. */
    void timerCallback(int timerId) override;

    ZelsToolbar& getToolbar() const noexcept { return *toolbar; }
    /** The panel component of a section ("monoPanel", "stereoPanel", "masterPanel"). */
    juce::Component& getPanelComponent(panellayout::Section section) const;

private:
    struct KnobWidgets
    {
        std::unique_ptr<kp::ProSlider> knob;
        std::unique_ptr<kp::ParameterSliderCarer> carer;
        std::unique_ptr<juce::Label> valueLabel;
        std::unique_ptr<kp::ParameterDisplayCarer> valueCarer;
        PopupDisplayHelper popupDisplayHelper;
    };

    struct SwitchWidgets
    {
        std::unique_ptr<kp::RichTextButton> button;
        std::unique_ptr<kp::ParameterSwitchCarer> carer;
    };

    struct SpriteWidgets
    {
        std::unique_ptr<kp::box::SpriteComponent> sprite;
        std::unique_ptr<kp::ParameterSpriteCarer> carer; // null for the meters
    };

    struct Panel
    {
        kp::SpriteImage background;
        std::unique_ptr<kp::PaintableComponent> component;
        std::vector<std::unique_ptr<KnobWidgets>> knobs;
        std::vector<std::unique_ptr<SwitchWidgets>> switches;
        std::vector<std::unique_ptr<SpriteWidgets>> sprites;
        std::unique_ptr<juce::TextButton> valueMenuButton;
        std::unique_ptr<kp::ParameterValueMenuCarer> valueMenuCarer;
        kp::box::SpriteComponent* meter = nullptr;
    };

    void addPanel(Panel& panel, const char* imageName, const char* componentName);
    void addWidget(const panellayout::WidgetPlace& place);
    void addKnob(Panel& panel, const panellayout::WidgetPlace& place);
    void addSwitch(Panel& panel, const panellayout::WidgetPlace& place);
    void addSpriteDisplay(Panel& panel, const panellayout::WidgetPlace& place);
    void addValueMenuButton(Panel& panel, const juce::Rectangle<int>& bounds);

    Panel& getPanel(panellayout::Section section);
    const Panel& getPanel(panellayout::Section section) const;
    kp::RichTextButton& findSwitch(const juce::String& name) const;
    kp::ParameterSliderCarer& findSliderCarer(const juce::String& name) const;
    LinkHelper::SectionPairs findHeadPairs(const juce::String& suffix) const;

    void addPreferencesWindow();
    void showStereoSection(bool available, bool shown);
    void stackPanels();
    void updateMeters();
    void updateWheels();

    Core& core;

    std::unique_ptr<ZelsToolbar> toolbar;
    std::unique_ptr<kp::SpriteComponent> topStrip;
    std::unique_ptr<WheelsModePopupMenuHelper> wheelsModeMenu;
    std::unique_ptr<kp::box::SpriteComponent> wheels;
    TapeWheelsClock wheelsClock;

    Panel mono, stereo, master;

    std::unique_ptr<StereoShowingUpdater> stereoShowingUpdater;
    std::unique_ptr<LinkHelper> linkHelper;
    std::unique_ptr<kp::CaredSlidersLinker> swellLinker;

    std::unique_ptr<PreferencesPanel> preferencesPanel;
    /** Keeps the preferences window wholly inside the editor. */
    juce::ComponentBoundsConstrainer preferencesConstrainer;
    std::unique_ptr<ZelsEditor::PreferencesWindow> preferencesWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Editor)
};
