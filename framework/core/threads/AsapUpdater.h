#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kp
{
/** Work for the message thread that runs at once when the caller may do it itself.

    Threading: updateAsap() may be called on any thread. update() runs on the message thread,
    or at once on the calling thread when there is no message manager, when the caller is the
    message thread, or when the processor renders offline. The asynchronous branch posts a
    message, which is not lock-free. */
class AsapUpdater : public juce::AsyncUpdater
{
public:
    AsapUpdater() = default;
    ~AsapUpdater() override = default;

    /** The work to do. */
    virtual void update() = 0;

    /** Runs update() at once or posts it to the message thread (see the class notes). */
    void updateAsap();

    /** Message thread, before the updater is used from other threads: the processor whose
        offline rendering makes updates synchronous; null (the default) for none. Not owned. */
    void setProcessor(juce::AudioProcessor* newProcessor) noexcept { processor = newProcessor; }

private:
    void handleAsyncUpdate() override { update(); }

    juce::AudioProcessor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AsapUpdater)
};
} // namespace kp
