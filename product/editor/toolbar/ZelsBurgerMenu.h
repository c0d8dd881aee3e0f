#pragma once

#include "product/editor/toolbar/PresetIndexByName.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ZelsEditor;
class ZelsPresetActions;

namespace kp
{
class PresetManager;
}

/** The toolbar's burger menu: the version text, the manual, the preferences panel, the audio
    settings, the folders (with Alt), a new note, copying and pasting the whole state, and
    exporting and importing presets. The menu is built anew on every opening, so its texts and
    enabled items are those of that moment; a state found on the clipboard then is the one
    pasted.

    Menus, dialogs, the clipboard and the openers go through kp::UiServices. Message thread
    only. */
class ZelsBurgerMenu
{
public:
    /** What the menu works on; everything must outlive it. */
    struct Context
    {
        ZelsEditor& editor;
        kp::PresetManager& presets;
        const PresetIndexByName& presetIndexByName;
        ZelsPresetActions& presetActions;
        /** The menu opens under it; the chosen item is ignored once it is gone. */
        juce::Component* button = nullptr;
        /** Dialogs belong to it: they take its look-and-feel and centre over it. */
        juce::Component* associated = nullptr;
    };

    enum ItemId
    {
        versionItemId = 1,
        manualItemId,
        preferencesItemId,
        audioSettingsItemId,
        revealUserDataItemId,
        revealApplicationItemId,
        addScribbleItemId,
        copyStateItemId,
        pasteStateItemId,
        exportStateItemId,
        exportAllItemId,
        importItemId
    };

    static constexpr const char* versionPrefix = "Ver. ";
    static constexpr const char* productPrefix = "Zel MIRVANE ";
    /** Clipboard texts longer than this are never read as a state. */
    static constexpr int maxStateTextLength = 16 * 1024 * 1024;

    explicit ZelsBurgerMenu(const Context& context);
    ~ZelsBurgerMenu();

    /** Builds the menu and shows it; the chosen item runs later. With altHeld it shows the
        revision and the two folder items. */
    void popup(bool altHeld);

    /** The menu popup shows, and the state its paste item would load (null when the
        clipboard holds no usable state, and the paste item is disabled). */
    juce::PopupMenu makeMenu(bool altHeld, std::shared_ptr<const juce::XmlElement>& pastedState);
    /** Runs an item's action. */
    void perform(int itemId, const std::shared_ptr<const juce::XmlElement>& pastedState);

    /** The clipboard's state, when it is one of an effect of this program. */
    static std::unique_ptr<juce::XmlElement> parseState(const juce::String& text);

    void copyVersion();
    void openManual();
    void togglePreferences();
    void showAudioSettings();
    void reveal(const juce::File& folder);
    void addScribble();
    void copyState();
    void pasteState(const juce::XmlElement& state);
    void exportCurrentState();
    void exportAllPresets();
    void importPresets();

private:
    juce::File getImportExportFolder() const;
    void storeImportExportFolder(const juce::File& folder);
    /** Writes a "preset" element; a failure is shown. */
    bool writePresetFile(const juce::XmlElement& preset, const juce::File& file);
    void importPresetFile(const juce::File& file);

    Context context;

    JUCE_DECLARE_NON_COPYABLE(ZelsBurgerMenu)
};
