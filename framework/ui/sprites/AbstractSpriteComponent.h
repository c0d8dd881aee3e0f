#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** A component that shows one frame of a picture sequence and switches frames on request
    (a meter needle, a tape-wheel animation, an LED). Message thread only.
*/
class AbstractSpriteComponent : public juce::Component, private juce::Timer
{
public:
    AbstractSpriteComponent() = default;
    explicit AbstractSpriteComponent(const juce::String& componentName);
    ~AbstractSpriteComponent() override;

    /** Shows frame index and repaints; an index outside 0..getNumFrames()-1 or the frame
        already shown changes nothing. */
    void setFrame(int index);

    int getCurrentFrame() const noexcept { return currentFrame; }

    virtual int getNumFrames() const = 0;

    /** Steps through the frames from the current one to targetFrame over durationMs, then
        stays on targetFrame. */
    void startTransition(int targetFrame, int durationMs);

protected:
    int currentFrame = 0;

private:
    void timerCallback() override;

    static constexpr int transitionIntervalMs = 20;

    int startFrame = 0, endFrame = 0;
    juce::uint32 startTime = 0, endTime = 0; // juce::Time::getMillisecondCounter

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(AbstractSpriteComponent)
};
} // namespace kp
