#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace kp
{
/** The user's answers to the new-version notice, per offered version, in "versioncheck.xml": a
    time before which the notice is not shown again, or -1 for a version the user skipped. The
    file is written when the object goes, only if an answer changed it; an unreadable file
    counts as empty.

    Threading: one object per thread at a time; the check reads on its background thread, the
    dialog writes on the message thread. */
class VersionReminders
{
public:
    static constexpr juce::int64 remindLaterMs = 86400000;

    explicit VersionReminders(const juce::File& remindFile);

    /** True unless the version was skipped or postponed past nowMs (ms since 1970). */
    bool shouldOffer(const juce::String& version, juce::int64 nowMs) const;

    /** Not before a day after nowMs. */
    void remindLater(const juce::String& version, juce::int64 nowMs);

    void skip(const juce::String& version);

    /** "nextUpdateFrom_<this version>_To_<offered version>" */
    static juce::String keyFor(const juce::String& offeredVersion);

private:
    juce::PropertiesFile file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VersionReminders)
};
} // namespace kp
