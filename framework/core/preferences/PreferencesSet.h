#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <map>
#include <memory>

namespace kp
{
/** The user's preferences of the process: values addressed by integer ids, each stored under a
    text key, as JSON text, in a properties file ("preferences.xml" of the user folder).

    Threading: message thread only; the save timer calls back there too.

    The file is written only by save(), through a temporary file beside it that is flushed,
    checked and then renamed over it, so a failed write leaves the old file as it was. */
class PreferencesSet : private juce::Timer
{
public:
    /** The name of the preferences file in the user folder. */
    static constexpr const char* fileName = "preferences.xml";

    /** Ids of the framework's preferences (the family's start at 0x2000000, the product's at
        1). */
    enum FrameworkPreferenceId
    {
        confirmOverwritingPresetId = 0x1000000,
        confirmLosingChangesId = 0x1000001,
        lastDialogDirectoryId = 0x1000002,
        showTooltipsId = 0x1000003
    };

    /** Told of changes made with notification; the last registered listener hears first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void preferenceChanged(PreferencesSet* set, int id) = 0;
    };

    class Carer;
    class SinglePreferenceCarer;
    class ComboBoxCarer;
    class SwitchCarer;
    class LambdaPreferenceCarer;

    PreferencesSet();

    /** Saves (a failure is then ignored). */
    ~PreferencesSet() override;

    /** Sets the key and the value of the id, creating or overwriting both; saveNow saves. */
    void registerPreference(int id, const juce::String& key, const juce::var& defaultValue,
                            bool saveNow);

    /** The value, or a void value for an id that is not registered. */
    const juce::var& getValue(int id) const;

    /** Stores the value of a registered id when it differs from the stored one in value or
        type. A delay of 0 saves at once, a positive delay (re)starts the save timer with that
        many milliseconds, a negative one leaves the value for the next save. With notify the
        listeners are told. Returns false, doing nothing, for an unregistered id or an equal
        value. */
    bool setValueWithSaveDelay(int id, const juce::var& value, int saveDelayMs, bool notify);

    /** setValueWithSaveDelay() with a delay of 0 when saveNow, else -1. */
    bool setValue(int id, const juce::var& value, bool saveNow, bool notify);

    /** Saves what the current file still has pending and drops it; then, unless the argument is
        null, attaches a new properties file on the given file (nothing is read yet). A file
        whose text the XML guard refuses is moved aside first (see openCheckedPropertiesFile). */
    void setFile(const juce::File* file);

    /** Replaces the value of every registered key that the file holds with the parsed JSON
        text (a text that is not JSON gives a void value). Listeners are not told. Fails when
        the file exists but cannot be read as a properties file, or was moved aside; the values
        are then left as they are. A value holding a number that JUCE's JSON reader would
        overflow keeps its default, and the failure names it. Without a file there is nothing
        to do. */
    juce::Result load();

    /** Writes every registered value into the file, which is written when anything changed.
        Fails, leaving the old file in place, when the file cannot be written; the next save
        tries again. Without a file there is nothing to do. */
    juce::Result save();

    void addListener(Listener* listener) { listeners.add(listener); }
    void removeListener(Listener* listener) { listeners.remove(listener); }

private:
    void timerCallback() override;

    std::map<int, juce::String> keys;
    std::map<int, juce::var> values;
    juce::ListenerList<Listener> listeners;
    std::unique_ptr<juce::PropertiesFile> file;
    juce::Result fileResult = juce::Result::ok();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PreferencesSet)
};
} // namespace kp
