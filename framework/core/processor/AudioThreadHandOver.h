#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace kp
{
/** Runs a job from the message thread "between" two audio blocks.

    Threads: perform() is called on the message thread and returns after the job ran exactly
    once. The job runs on the audio thread at the start of the next block
    (serviceFromAudioThread), or, when no block comes within the time-out, on the message
    thread inside the processor's callback lock. After such a fallback, later performs run at
    once under the lock until a block marks the audio thread as running again.
*/
class AudioThreadHandOver
{
public:
    static constexpr juce::uint32 defaultTimeoutMs = 250;
    static constexpr int pollIntervalMs = 10;

    AudioThreadHandOver() = default;

    /** Sets the work to do. Message thread, before audio runs (not while a perform waits). */
    void setJob(std::function<void()> newJob) { job = std::move(newJob); }

    /** Message thread: hands the job to the audio thread of the given processor and waits
        until it ran, running it under the processor's callback lock itself when no block
        arrives within the time-out. */
    void perform(juce::AudioProcessor& processor);

    /** Audio thread, first thing of every block: runs the job when one is pending for this
        processor. Running true marks the audio thread as running. */
    void serviceFromAudioThread(juce::AudioProcessor& processor, bool running) noexcept;

    /** True while the audio thread is considered to deliver blocks. Any thread. */
    bool isAudioRunning() const noexcept { return audioRunning.load(); }

private:
    void runIfPendingFor(juce::AudioProcessor& processor) noexcept;

    std::function<void()> job;
    std::atomic<juce::AudioProcessor*> target{nullptr};
    std::atomic<bool> pending{false};
    std::atomic<bool> done{true};
    juce::uint32 timeoutMs = defaultTimeoutMs;
    std::atomic<bool> audioRunning{true};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AudioThreadHandOver)
};
} // namespace kp
