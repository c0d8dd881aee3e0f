#include "framework/ui/web/VersionReminders.h"

namespace kp
{
namespace
{
juce::PropertiesFile::Options remindFileOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // saved when the object goes
    return options;
}

/** The stored time, or 0 (offer) for text that is not a plain decimal number of int64 range:
    JUCE's integer reader overflows on long digit runs. */
juce::int64 storedTimeOf(const juce::String& text)
{
    const auto digits = text.startsWithChar('-') ? text.substring(1) : text;
    if (digits.isEmpty() || digits.length() > 18 || !digits.containsOnly("0123456789"))
        return 0;

    return text.getLargeIntValue();
}
} // namespace

VersionReminders::VersionReminders(const juce::File& remindFile) : file(remindFile, remindFileOptions()) {}

bool VersionReminders::shouldOffer(const juce::String& version, juce::int64 nowMs) const
{
    const auto notBefore = storedTimeOf(file.getValue(keyFor(version)));
    return notBefore >= 0 && nowMs >= notBefore;
}

void VersionReminders::remindLater(const juce::String& version, juce::int64 nowMs)
{
    file.setValue(keyFor(version), juce::String(nowMs + remindLaterMs));
}

void VersionReminders::skip(const juce::String& version) { file.setValue(keyFor(version), "-1"); }

juce::String VersionReminders::keyFor(const juce::String& offeredVersion)
{
    return "nextUpdateFrom_" ZEL_PRODUCT_VERSION "_To_" + offeredVersion;
}
} // namespace kp
