#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace zeltest
{
/** Sends mouse events through the peer of a window on the desktop, so that they take JUCE's
    whole path: hit testing, the component's own handlers, then its mouse listeners. Each
    event is one time step later than the last; presses are far enough apart never to make a
    double click. Needs a display (Xvfb). Message thread. */
class PeerMouse
{
public:
    /** The window must be visible on the desktop. */
    explicit PeerMouse(juce::Component& window);

    /** Moves with no button held to a point of the target (its centre by default). */
    void moveTo(juce::Component& target, std::optional<juce::Point<int>> local = std::nullopt);
    /** Presses the left button there, with the modifier keys given. */
    void press(juce::Component& target, std::optional<juce::Point<int>> local = std::nullopt,
               juce::ModifierKeys keys = {});
    /** Moves with the button held. */
    void dragTo(juce::Component& target, juce::Point<int> local);
    void release();
    /** Press and release at the same place. */
    void click(juce::Component& target, std::optional<juce::Point<int>> local = std::nullopt);
    /** One wheel step over the target's centre. */
    void wheel(juce::Component& target, float deltaY);

private:
    juce::Point<float> toPeer(juce::Component& target, std::optional<juce::Point<int>> local) const;
    void send(juce::ModifierKeys modifiers);

    juce::Component& window;
    juce::ComponentPeer& peer;
    juce::Point<float> position;
    juce::ModifierKeys held;
    juce::int64 timeMs;

    JUCE_DECLARE_NON_COPYABLE(PeerMouse)
};
} // namespace zeltest
