#pragma once

#include "framework/core/preferences/PreferenceCarers.h"
#include "framework/ui/editor/PluginSimpleEditorContent.h"
#include "framework/ui/sprites/Box.h"
#include "product/engine/ZelsCoreListener.h"

#include <map>
#include <memory>

class ZelsCore;
class ZelsScribbleComponent;

/** The editor content every product of the family derives from: it scales itself by the
    user's zoom preference, keeps one note component per scribble of the current setup
    (rebuilt on every state load, added or removed note and refresh) and shows or hides them
    by the "showScribbles" preference. The product editor builds the panels, the toolbar and
    the preferences panel.

    Message thread only. Needs the global resources (their preference set) for its lifetime. */
class ZelsEditor : public juce::Component,
                   public kp::PluginSimpleEditorContent,
                   public ZelsCoreListener,
                   public kp::PreferencesSet::Listener,
                   public juce::MultiTimer
{
public:
    /** What the family's toolbar and burger menu need to know of the product. */
    struct Options
    {
        /** Width of the toolbar's preset button. */
        int presetMenuWidth = 320;
        /** What the burger menu's "Manual" opens. */
        juce::File manualFile;
        /** The preset button opens the banks-and-presets panel instead of the preset menu. */
        bool usesBanksAndPresetsPanel = false;
        /** The burger menu offers "Export..." and "Import preset(s)". */
        bool showsImportExportItems = false;
        /** The undo and redo buttons sit at the toolbar's right end. */
        bool undoRedoAtRight = false;

        Options withManualFile(const juce::File& file) const;
        Options withImportExportItems(bool shows) const;
    };

    /** The small in-editor window that shows the product's preferences panel; closing it only
        hides it. */
    class PreferencesWindow : public juce::DocumentWindow
    {
    public:
        PreferencesWindow();
        ~PreferencesWindow() override;

        juce::BorderSize<int> getBorderThickness() override;
        void closeButtonPressed() override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PreferencesWindow)
    };

    /** The zoom preference's range, in percent. */
    static constexpr int minScalePercent = 50;
    static constexpr int maxScalePercent = 200;

    /** The zoom applies at once; the note components come with the first refresh (the content
        base's asynchronous update). */
    ZelsEditor(ZelsCore* core, const Options& options);
    ~ZelsEditor() override;

    /** Where notes live (new notes go to its centre, dragged notes stay in it); the whole
        editor by default. */
    virtual juce::Rectangle<int> getScribbleArea();
    /** The panel the burger menu's "Preferences" shows and hides; null (no entry) by
        default. */
    virtual juce::Component* getPreferencesPanel();
    /** The archive with the note images "tape_start", "tape_mid", "tape_end" and the typeface
        "Marker Felt Thin". */
    virtual kp::box::Box* getScribbleBox() = 0;

    /** Deletes every note component and builds one per scribble of the current setup, in its
        order, above every other child. */
    void rebuildScribbleComponents();
    /** The "showScribbles" preference. */
    bool areScribblesShown() const;

    ZelsCore& getZelsCore() const noexcept;
    const Options& getOptions() const noexcept { return options; }
    /** The note component of that id; null when there is none. */
    ZelsScribbleComponent* getScribbleComponent(int id) const;
    /** The ids of the note components, in z-order. */
    const juce::Array<int>& getScribbleComponentIds() const noexcept { return scribbleIds; }

    void stateLoaded(kp::PluginCore*, int mode) override;
    void scribbleAdded(ZelsCore*, int id) override;
    void scribbleRemoved(ZelsCore*, int id) override;
    void refresh() override;
    void preferenceChanged(kp::PreferencesSet*, int id) override;
    void timerCallback(int timerId) override;

private:
    void applyZoom();
    void deleteScribbleComponents();

    Options options;
    std::map<int, std::unique_ptr<ZelsScribbleComponent>> scribbleComponents;
    juce::Array<int> scribbleIds;
    std::unique_ptr<kp::PreferencesSet::LambdaPreferenceCarer> zoomCarer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsEditor)
};
