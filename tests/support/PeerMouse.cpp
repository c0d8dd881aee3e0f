/*
 * Drives a window by feeding synthetic mouse and wheel events to its peer. A target's point is
 * converted to window coordinates and kept in position, held carries the button state from one
 * event to the next, and timeMs only moves forward. A drag is press(), dragTo() and release(), in
 * that order.
 */
#include "PeerMouse.h"

namespace zeltest
{
namespace
{
constexpr juce::int64 stepMs = 20;
/** Longer than any double-click interval. */
constexpr juce::int64 pressSpacingMs = 2000;
} // namespace

// The window needs its peer already, as the pointer is dereferenced here, and both must outlive
// this object.
PeerMouse::PeerMouse(juce::Component& windowOnDesktop)
    : window(windowOnDesktop), peer(*windowOnDesktop.getPeer()),
      timeMs(juce::Time::currentTimeMillis())
{
}

void PeerMouse::moveTo(juce::Component& target, std::optional<juce::Point<int>> local)
{
    position = toPeer(target, local);
    // Sends whatever is held, which is what turns the same move into a drag after press().
    send(held);
}

void PeerMouse::press(juce::Component& target, std::optional<juce::Point<int>> local,
                      juce::ModifierKeys keys)
{
    moveTo(target, local);
    // After a click pressed at T, the release is at T + 20, the next move at T + 40 and the next
    // press at T + 2060.
    timeMs += pressSpacingMs;
    held = keys.withFlags(juce::ModifierKeys::leftButtonModifier);
    send(held);
}

void PeerMouse::dragTo(juce::Component& target, juce::Point<int> local)
{
    moveTo(target, local);
}

void PeerMouse::release()
{
    held = held.withoutMouseButtons();
    send(held);
}

void PeerMouse::click(juce::Component& target, std::optional<juce::Point<int>> local)
{
    press(target, local);
    release();
}

void PeerMouse::wheel(juce::Component& target, float deltaY)
{
    moveTo(target, std::nullopt);
    juce::MouseWheelDetails details{};
    details.deltaY = deltaY;
    timeMs += stepMs;
    peer.handleMouseWheel(juce::MouseInputSource::InputSourceType::mouse, position, timeMs,
                          details);
}

juce::Point<float> PeerMouse::toPeer(juce::Component& target,
                                     std::optional<juce::Point<int>> local) const
{
    const auto point = local.value_or(target.getLocalBounds().getCentre());
    return window.getLocalPoint(&target, point).toFloat();
}

void PeerMouse::send(juce::ModifierKeys modifiers)
{
    timeMs += stepMs;
    peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, modifiers,
                          juce::MouseInputSource::defaultPressure,
                          juce::MouseInputSource::defaultOrientation, timeMs);
}
} // namespace zeltest
