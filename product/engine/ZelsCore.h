#pragma once

#include "framework/core/processor/PluginCore.h"
#include "product/engine/ZelsCoreListener.h"
#include "product/engine/ZelsSetup.h"

/** The family's layer of the processor: states load in place without the callback lock, the
    start-up state comes from "default.bin" and "initial.bin" in the user folder, a second state
    is kept for the A/B compare, and the current setup's notes are edited here.

    Message thread only; the audio thread keeps processing the running setup while states load
    into it. */
class ZelsCore : public kp::PluginCore
{
public:
    class Automation;

    /** The name the start-up state files are loaded and saved under. */
    static constexpr const char* initialPresetName = "Initial Preset";
    static constexpr const char* defaultStateFileName = "default.bin";
    static constexpr const char* initialStateFileName = "initial.bin";

    /** With initialised global resources: writes the default state to "default.bin", copies it
        to "initial.bin" when that is missing, then loads the first non-empty preset of the
        user database (loadFirstDatabasePreset) or "initial.bin" when it is not empty, and
        makes both A/B slots hold the result. Failures of these files are ignored: the core
        then starts from the default state. */
    ZelsCore(const Settings& settings, bool loadFirstDatabasePreset);
    ~ZelsCore() override;

    /** Makes slot A (true) or B (false) the live one, swapping the live state with the stored
        one (host state: dirty flag, source and tempo come back too). Nothing happens when that
        slot is already live. With notify the listeners are told. */
    void selectAbSlot(bool slotA, bool notify);
    /** True while slot A is the live one. */
    bool isAbSlotA() const noexcept { return abSlotA; }
    /** The live state replaces the stored one, so both slots are equal; no notification. */
    void copyStateToOtherAbSlot();

    /** "1.0.8 (" + wrapper name + ", Intel 64-bit" [+ ", #" build] [+ ", " revision] + ")". */
    juce::String getVersionString(bool withRevision);

    /** A dark red label with white bold text, sized to the message with a 40-pixel border, to
        show in place of an editor; the caller owns it. */
    static juce::Label* createErrorLabel(const juce::String& message);

    /** Writes the current state (preset form) as the file's whole content. The old file stays
        until the new one is complete; on failure the message names the file and the core is
        unchanged. With updateSource a successful write clears the dirty flag, names the source
        (no bank, presetName, presetId) and resets the undo history to presetName. */
    juce::Result saveStateToFile(const juce::File& file, bool updateSource,
                                 const juce::String& presetName, const juce::String& presetId);

    /** "default.bin" and "initial.bin" of the user folder (empty files without resources). */
    const juce::File& getDefaultStateFile() const noexcept { return defaultStateFile; }
    const juce::File& getInitialStateFile() const noexcept { return initialStateFile; }

    /** Note edits on the current setup. Each change marks the state dirty and, with notify,
        tells the listeners; an unknown id, or a value equal to the stored one, changes
        nothing. */
    void addScribble(const juce::String& text, juce::Point<int> position, float height,
                     bool notify);
    void removeScribble(int id, bool notify);
    void setScribbleText(int id, const juce::String& text, bool notify);
    void setScribbleHeight(int id, float height, bool notify);
    void setScribblePosition(int id, juce::Point<int> position, bool notify);

    /** Adds a listener unless it is already there. */
    void addListener(ZelsCoreListener* listener) { zelsListeners.add(listener); }
    void removeListener(ZelsCoreListener* listener) { zelsListeners.remove(listener); }
    using kp::PluginCore::addListener;
    using kp::PluginCore::removeListener;

    /** The build number shown in the version text when above 0. */
    virtual int getBuildNumber() const { return 0; }
    /** The revision shown in the version text when asked for and not empty. */
    virtual juce::String getRevision() const { return {}; }

private:
    /** The current setup as the family's setup; null without one. */
    ZelsSetup* getZelsSetup();
    void prepareStartUpState(bool loadFirstDatabasePreset);
    void loadInitialStateFile();
    void loadFirstNonEmptyDatabasePreset();
    void notifyScribbleChange(void (ZelsCoreListener::*callback)(ZelsCore*, int), int id,
                              bool notify);
    template <typename Value>
    void changeScribble(int id, Value ZelsSetup::Scribble::*field, const Value& value,
                        void (ZelsCoreListener::*callback)(ZelsCore*, int), bool notify);

    juce::File defaultStateFile;
    juce::File initialStateFile;
    bool abSlotA = true;
    juce::MemoryBlock otherAbSlotState;
    juce::ListenerList<ZelsCoreListener> zelsListeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsCore)
};
