/*
 * Passes one job between threads through atomics: perform publishes a request and polls done, and
 * whichever thread clears pending first runs the job.
 */
#include "framework/core/processor/AudioThreadHandOver.h"

namespace kp
{
void AudioThreadHandOver::perform(juce::AudioProcessor& processor)
{
    // pending is raised last: were done cleared after it, a job finishing in between would go
    // unnoticed and the loop would not end.
    target.store(&processor);
    done.store(false);
    pending.store(true);
    const auto startMs = juce::Time::getMillisecondCounter();

    while (!done.load())
    {
        if (audioRunning.load())
        {
            juce::Thread::sleep(pollIntervalMs);

            if (juce::Time::getMillisecondCounter() - startMs >= timeoutMs && !done.load())
                audioRunning.store(false);
        }
        else
        {
            const juce::ScopedLock callbackLock(processor.getCallbackLock());
            runIfPendingFor(processor);
        }
    }
}

void AudioThreadHandOver::serviceFromAudioThread(juce::AudioProcessor& processor,
                                                 bool running) noexcept
{
    if (running)
        audioRunning.store(true);

    runIfPendingFor(processor);
}

void AudioThreadHandOver::runIfPendingFor(juce::AudioProcessor& processor) noexcept
{
    // The target is tested first, so another processor's block leaves the request pending.
    if (target.load() != &processor || !pending.exchange(false))
        return;

    if (job)
        job();

    // done comes last, because it lets perform return and a following perform set a new target,
    // which a later clear would wipe.
    target.store(nullptr);
    done.store(true);
}
} // namespace kp
