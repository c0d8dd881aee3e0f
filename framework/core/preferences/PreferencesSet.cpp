/*
 * Keeps preferences in two maps sharing the same ids, one for file keys and one for values, and
 * copies values to and from a properties file as JSON text. The working order is
 * registerPreference, setFile, load: load visits only registered keys, and registering an id later
 * puts its default back over a loaded value. Changes stay in memory until save copies them all to
 * the file, at once, by timer or on destruction.
 */
#include "framework/core/preferences/PreferencesSet.h"

#include "framework/core/preferences/CheckedPropertiesFile.h"
#include "framework/core/util/NumberText.h"

namespace kp
{
namespace
{
constexpr int maximumDecimalPlaces = 15;
}

PreferencesSet::PreferencesSet() = default;

PreferencesSet::~PreferencesSet()
{
    save();
}

void PreferencesSet::registerPreference(int id, const juce::String& key,
                                        const juce::var& defaultValue, bool saveNow)
{
    keys[id] = key;
    values[id] = defaultValue;

    if (saveNow)
        save();
}

const juce::var& PreferencesSet::getValue(int id) const
{
    // A static void value lets the method return a reference for unknown ids too. For a known id
    // the reference follows later changes of the stored value.
    static const juce::var unregistered;
    const auto found = values.find(id);
    return found != values.end() ? found->second : unregistered;
}

bool PreferencesSet::setValueWithSaveDelay(int id, const juce::var& value, int saveDelayMs,
                                           bool notify)
{
    const auto found = values.find(id);

    // The type counts as well: storing int 1 over true is a change, although the two compare equal
    // as plain values.
    if (found == values.end() || found->second.equalsWithSameType(value))
        return false;

    found->second = value;

    // The value is already stored, so the save includes it. A negative delay leaves a running
    // countdown alone, and that save then writes this value too.
    if (saveDelayMs == 0)
        save();
    else if (saveDelayMs > 0)
    {
        stopTimer(); // a running timer would keep its old countdown
        startTimer(saveDelayMs);
    }

    // Listeners run last, so getValue already gives them the new value.
    if (notify)
        listeners.call([this, id](Listener& l) { l.preferenceChanged(this, id); });

    return true;
}

bool PreferencesSet::setValue(int id, const juce::var& value, bool saveNow, bool notify)
{
    return setValueWithSaveDelay(id, value, saveNow ? 0 : -1, notify);
}

void PreferencesSet::setFile(const juce::File* newFile)
{
    // Destroying the old PropertiesFile writes what it still has pending, before the new file is
    // opened.
    file.reset();
    fileResult = juce::Result::ok();

    if (newFile != nullptr)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // A negative delay turns off JUCE's own autosave, so the timing stays with save() and this
        // class's timer.
        options.millisecondsBeforeSaving = -1;
        file = openCheckedPropertiesFile(*newFile, options, fileResult);
    }
}

juce::Result PreferencesSet::load()
{
    if (file == nullptr)
        return juce::Result::ok();

    // Kept from setFile, so each load reports it until another file is set.
    if (fileResult.failed())
        return fileResult;

    if (!file->isValidFile())
        return juce::Result::fail("The preferences file is damaged: " +
                                  file->getFile().getFullPathName());

    juce::StringArray refused;

    // JSON::fromString rather than JSON::parse, which takes only objects and arrays.
    for (const auto& [id, key] : keys)
    {
        const auto found = values.find(id);

        // A key absent from the file keeps its current value, normally the registered default.
        if (found == values.end() || !file->containsKey(key))
            continue;

        const auto text = file->getValue(key);

        if (NumberText::areJsonNumbersInRange(text))
            found->second = juce::JSON::fromString(text);
        else
            refused.add(key);
    }

    // This failure is partial: with three keys and one refused, the other two have been loaded.
    if (!refused.isEmpty())
        return juce::Result::fail("Preferences holding a number out of range keep their "
                                  "defaults: " +
                                  refused.joinIntoString(", "));

    return juce::Result::ok();
}

juce::Result PreferencesSet::save()
{
    // JUCE timers repeat, so stopping here makes each delayed save fire once and cancels a
    // countdown that an earlier save overtakes.
    stopTimer();

    if (file == nullptr)
        return juce::Result::ok();

    // Setting an unchanged text does not mark the file as changed, so saveIfNeeded writes only
    // after a real difference.
    for (const auto& [id, key] : keys)
        if (const auto found = values.find(id); found != values.end())
            file->setValue(key, juce::JSON::toString(found->second, false, maximumDecimalPlaces));

    if (!file->saveIfNeeded())
        return juce::Result::fail("Failed writing the preferences file: " +
                                  file->getFile().getFullPathName());

    return juce::Result::ok();
}

void PreferencesSet::timerCallback()
{
    save();
}
} // namespace kp
