/*
 * Draws a turning ring of fading spokes, driven by a timer that advances a frame counter and
 * requests a repaint. Starting, visibility and hierarchy changes and the tick itself all go
 * through updateTimer, which lets the timer run only when the animation has started and the
 * component is showing.
 */
#include "framework/ui/widgets/WaitingWheel.h"

namespace kp
{
WaitingWheel::WaitingWheel(const juce::String& name) : juce::Component(name)
{
    // A bar from radius 1 inward to radius 0.4, pointing up, in units of the wheel's radius.
    spoke.addRoundedRectangle(-0.09f, -1.0f, 0.18f, 0.6f, 0.09f);
    setInterceptsMouseClicks(false, false);
    updateTimer();
}

WaitingWheel::~WaitingWheel()
{
    stopTimer();
}

void WaitingWheel::start()
{
    animating = true;
    updateTimer();
}

void WaitingWheel::setSpokeColour(juce::Colour colour)
{
    spokeColour = colour;
    repaint();
}

void WaitingWheel::setBackgroundColour(juce::Colour colour)
{
    backgroundColour = colour;
    repaint();
}

void WaitingWheel::setMaxRadius(float radius)
{
    maxRadius = radius;
    repaint();
}

float WaitingWheel::getRadius() const
{
    const auto half = 0.5f * (float)juce::jmin(getWidth(), getHeight());
    // With half the smaller side at 30, a limit of 20 gives 20, while 50, zero or a negative limit
    // gives 30.
    return maxRadius > 0.0f && maxRadius < half ? maxRadius : half;
}

void WaitingWheel::updateTimer()
{
    if (!animating)
    {
        stopTimer();
        return;
    }

    const auto showing = isShowing();

    if (showing && !juce::Timer::isTimerRunning())
        startTimer(frameIntervalMs);
    else if (!showing && juce::Timer::isTimerRunning())
        stopTimer();
}

void WaitingWheel::visibilityChanged()
{
    updateTimer();
}

void WaitingWheel::parentHierarchyChanged()
{
    updateTimer();
}

void WaitingWheel::timerCallback()
{
    updateTimer();
    currentFrame = (currentFrame + 1) % frameCount;
    repaint();
}

void WaitingWheel::paint(juce::Graphics& g)
{
    g.fillAll(backgroundColour);

    const auto centre = getLocalBounds().toFloat().getCentre();
    const auto radius = getRadius();
    const auto stepRadians = juce::MathConstants<float>::twoPi / (float)frameCount;

    for (int i = 0; i < frameCount; ++i)
    {
        // Spoke i trails the newest by i steps: with twelve, i = 3 sits 90 degrees behind it at
        // 0.75 of the colour's alpha.
        g.setColour(spokeColour.withMultipliedAlpha((float)(frameCount - i) / (float)frameCount));
        // Rotation and scaling act about the origin, where the spoke was built, so the move to the
        // centre must come last.
        g.fillPath(spoke, juce::AffineTransform::rotation((float)(currentFrame - i) * stepRadians)
                              .scaled(radius)
                              .translated(centre));
    }
}
} // namespace kp
