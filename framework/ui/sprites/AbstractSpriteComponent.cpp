/*
 * Switches frames at once or over a timed transition. The timer derives each frame from the time
 * elapsed, not from a count of ticks, so late ticks skip frames instead of stretching the
 * transition.
 */
#include "framework/ui/sprites/AbstractSpriteComponent.h"

namespace kp
{
AbstractSpriteComponent::AbstractSpriteComponent(const juce::String& componentName)
    : juce::Component(componentName)
{
}

AbstractSpriteComponent::~AbstractSpriteComponent()
{
    stopTimer();
}

void AbstractSpriteComponent::setFrame(int index)
{
    // As unsigned, a negative index becomes huge, so one comparison refuses both ends.
    if ((unsigned int)index >= (unsigned int)getNumFrames() || index == currentFrame)
        return;

    currentFrame = index;
    repaint();
}

void AbstractSpriteComponent::startTransition(int targetFrame, int durationMs)
{
    startFrame = currentFrame;
    endFrame = targetFrame;
    startTime = juce::Time::getMillisecondCounter();
    endTime = startTime + (juce::uint32)juce::jmax(0, durationMs);
    startTimer(transitionIntervalMs);
    timerCallback();
}

void AbstractSpriteComponent::timerCallback()
{
    // Elapsed and total times in unsigned arithmetic, so the counter's wrap does no harm.
    const auto elapsed = (juce::int64)(juce::Time::getMillisecondCounter() - startTime);
    const auto total = (juce::int64)(endTime - startTime);
    auto frame = endFrame;

    // From frame 10 to 20 over 200 ms, 50 ms in: 10 + 10 * 50 / 200 = 12.
    if (elapsed < total)
        frame = startFrame + (int)((juce::int64)(endFrame - startFrame) * elapsed / total);
    else
        stopTimer();

    setFrame(frame);
}
} // namespace kp
