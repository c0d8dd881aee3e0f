#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kp
{
/** The processor state that the stand-alone window keeps under "filterState" in its settings
    file, in juce::MemoryBlock's Base64 text form.

    The stored text comes from a file the user can edit or damage: its size is checked before
    anything is decoded, running out of memory is caught, and a value that cannot be restored
    is moved to "filterStateRejected", so that a failed start never loses it.

    Message thread only.
*/
class SavedProcessorState
{
public:
    /** The largest state read back; real states are a few kilobytes. */
    static constexpr size_t maxStateBytes = size_t(16) << 20;

    explicit SavedProcessorState(juce::PropertiesFile& settingsToUse) : settings(settingsToUse) {}

    /** Loads the stored state into processor. Without a stored state, or for the failed-load
        placeholder, nothing happens. A value that is damaged, too large, runs out of memory or
        that the processor refuses leaves the processor's state as it was and is kept aside. */
    juce::Result restoreInto(juce::AudioProcessor& processor);

    /** Stores processor's state. The failed-load placeholder and an empty state store nothing,
        so the value stored before survives. */
    void storeFrom(juce::AudioProcessor& processor);

    static const juce::String stateKey, rejectedStateKey;

private:
    juce::Result load(juce::AudioProcessor& processor, const juce::String& text);

    juce::PropertiesFile& settings;

    JUCE_DECLARE_NON_COPYABLE(SavedProcessorState)
};
} // namespace kp
