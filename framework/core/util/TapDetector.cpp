/*
 * Keeps the times of the latest taps in a sliding window and derives a rate and a mean interval
 * from its oldest and newest entries. tap() passes the clock to tapAt(), the one place that
 * changes the list, and the queries read the list under the same lock.
 */
#include "framework/core/util/TapDetector.h"

namespace kp
{
void TapDetector::tap()
{
    tapAt(juce::Time::currentTimeMillis());
}

void TapDetector::tapAt(juce::int64 timeMs)
{
    const juce::ScopedLock sl(lock);

    if (!tapTimesMs.isEmpty())
    {
        const auto sinceNewestMs = timeMs - tapTimesMs.getLast();

        // A zero interval would make the rate infinite.
        if (sinceNewestMs == 0)
            return;

        // A gap of exactly 3000 ms still continues the series. Clearing on a negative gap keeps
        // the list strictly increasing, so a full window has a span above 0.
        if (sinceNewestMs > resetGapMs || sinceNewestMs < 0)
            tapTimesMs.clearQuick();
    }

    tapTimesMs.add(timeMs);

    // A fourth tap pushes out the oldest, so the results follow the latest three.
    if (tapTimesMs.size() > numTaps)
        tapTimesMs.removeRange(0, tapTimesMs.size() - numTaps);
}

bool TapDetector::isComplete() const
{
    const juce::ScopedLock sl(lock);
    return tapTimesMs.size() == numTaps;
}

juce::int64 TapDetector::getCompleteSpanMs() const
{
    return tapTimesMs.size() == numTaps ? tapTimesMs.getLast() - tapTimesMs.getFirst() : 0;
}

float TapDetector::getTapsPerSecond() const
{
    const juce::ScopedLock sl(lock);
    const auto spanMs = getCompleteSpanMs();
    // Three taps enclose two intervals: taps at 0, 500 and 1000 ms span 1000 ms, which gives 2 *
    // 1000 / 1000 = 2 per second. The test on the span keeps an incomplete window from dividing by
    // zero.
    return spanMs > 0 ? (float)((numTaps - 1) * 1000.0 / (double)spanMs) : 0.0f;
}

float TapDetector::getIntervalSeconds() const
{
    const juce::ScopedLock sl(lock);
    // The span is the dividend here, so 0 needs no test; 1000 ms gives 1000 / 2 / 1000 = 0.5
    // seconds.
    return (float)((double)getCompleteSpanMs() / (numTaps - 1) / 1000.0);
}

/** The built-in self-test, registered with JUCE's test list at start-up. It waits in real time,
    about five seconds. */
class TapDetectorTest : public juce::UnitTest
{
public:
    TapDetectorTest() : juce::UnitTest("TapDetector") {}

    void runTest() override
    {
        beginTest("Tap detector");
        TapDetector detector;
        expect(!detector.isComplete());

        detector.tap();
        expect(!detector.isComplete());
        juce::Thread::sleep(1000);
        detector.tap();
        expect(!detector.isComplete());
        juce::Thread::sleep(1000);
        detector.tap();
        expect(detector.isComplete());
        expectWithinAbsoluteError(detector.getTapsPerSecond(), 1.0f, 0.02f);
        expectWithinAbsoluteError(detector.getTapsPerSecond() * 60.0f, 60.0f, 1.2f);
        expectWithinAbsoluteError(detector.getIntervalSeconds(), 1.0f, 0.02f);

        // Four seconds exceed resetGapMs, so the next tap starts a new series.
        juce::Thread::sleep(4000);
        detector.tap();
        expect(!detector.isComplete());
        juce::Thread::sleep(100);
        detector.tap();
        expect(!detector.isComplete());
        juce::Thread::sleep(100);
        detector.tap();
        expect(detector.isComplete());
        expectWithinAbsoluteError(detector.getTapsPerSecond(), 10.0f, 0.2f);
        expectWithinAbsoluteError(detector.getTapsPerSecond() * 60.0f, 600.0f, 12.0f);
        expectWithinAbsoluteError(detector.getIntervalSeconds(), 0.1f, 0.002f);
    }
};

static TapDetectorTest tapDetectorTest;
} // namespace kp
