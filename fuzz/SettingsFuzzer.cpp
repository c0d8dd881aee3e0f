// The settings files read at start-up ("preferences.xml", "standalone.xml"): opened behind the
// XML guard, then every value read as the program reads it.
#include "FuzzSupport.h"

#include "framework/core/preferences/CheckedPropertiesFile.h"
#include "framework/core/preferences/PreferencesSet.h"
#include "framework/core/util/Base64.h"
#include "framework/presets/XmlTextGuard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zelfuzz::startJuce();

    {
        // The same input serves as both settings files in turn. This scope finishes with the
        // preferences before the stand-alone file is tried.
        const auto file = zelfuzz::writeScratchFile("preferences.xml", data, size);
        kp::PreferencesSet preferences;
        // Three registered preferences, a truth value, a text and a list, so that loading meets
        // each of these types.
        preferences.registerPreference(kp::PreferencesSet::confirmLosingChangesId,
                                       "confirmLosingChanges", true, false);
        preferences.registerPreference(kp::PreferencesSet::lastDialogDirectoryId,
                                       "lastDialogDirectory", "/", false);
        preferences.registerPreference(1, "list", juce::Array<juce::var>{1, 2.5}, false);
        preferences.setFile(&file);
        preferences.load();
        // Takes back the pointer to the local file before both go out of scope.
        preferences.setFile(nullptr);
    }

    const auto file = zelfuzz::writeScratchFile("standalone.xml", data, size);
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    // A negative delay turns off JUCE's timed saving, so writing waits for the explicit call
    // below.
    options.millisecondsBeforeSaving = -1;
    auto result = juce::Result::ok();
    const auto settings = kp::openCheckedPropertiesFile(file, options, result);

    kp::XmlTextGuard::parse(settings->getValue("audioSetup"), result);
    juce::MemoryBlock state;
    // Accepts at most 1,048,576 decoded bytes.
    kp::sizedBase64DecodeInto(state, settings->getValue("filterState"), 1 << 20);
    // Reading changed no value, so without this mark the next call would write nothing.
    settings->setNeedsToBeSaved(true);
    settings->saveIfNeeded();
    return 0;
}
