#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Tap tempo from the last three taps; a pause of more than three seconds starts over.

    Threading: any thread except the audio thread; every access takes a lock. */
class TapDetector
{
public:
    TapDetector() = default;

    /** Records one tap at the current time. */
    void tap();

    /** Records one tap at the given time in milliseconds (the clock of tap()). A tap at the
        same time as the newest one is ignored; one before it (the clock went back) starts
        over. */
    void tapAt(juce::int64 timeMs);

    /** True when the list holds exactly the number of taps. */
    bool isComplete() const;

    /** Taps per second over the recorded taps; 0 until complete. */
    float getTapsPerSecond() const;

    /** Mean seconds between the recorded taps; 0 until complete. */
    float getIntervalSeconds() const;

    static constexpr int numTaps = 3;
    static constexpr juce::int64 resetGapMs = 3000;

private:
    /** Newest minus oldest tap in ms, or 0 unless complete; the lock must be held. */
    juce::int64 getCompleteSpanMs() const;

    juce::Array<juce::int64> tapTimesMs; // oldest first, strictly increasing
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TapDetector)
};
} // namespace kp
