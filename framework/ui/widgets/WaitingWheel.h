#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kp
{
/** A spinning wait indicator: twelve spokes, the newest opaque and each older one fainter,
    stepping a twelfth of a turn every 50 ms once started. Its timer runs only while the
    wheel is showing. It does not take mouse clicks. Message thread only.
*/
class WaitingWheel : public juce::Component, private juce::Timer
{
public:
    static constexpr int frameIntervalMs = 50;

    explicit WaitingWheel(const juce::String& name);
    ~WaitingWheel() override;

    /** Starts the animation; nothing stops it but destruction. */
    void start();

    void setSpokeColour(juce::Colour);
    void setBackgroundColour(juce::Colour);

    /** The largest spoke radius in pixels; 0 uses half the smaller side. */
    void setMaxRadius(float);

    /** The spoke radius the wheel paints with at its current size. */
    float getRadius() const;

    bool isAnimating() const { return animating; }
    bool isTimerRunning() const { return juce::Timer::isTimerRunning(); }
    int getCurrentFrame() const { return currentFrame; }

    void paint(juce::Graphics&) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

private:
    void timerCallback() override;
    void updateTimer();

    int frameCount = 12;
    juce::Colour spokeColour{0xFFFFFFFF};
    juce::Colour backgroundColour{0x00000000};
    float maxRadius = 0.0f;
    bool animating = false;
    int currentFrame = 0;
    juce::Path spoke;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(WaitingWheel)
};
} // namespace kp
