#pragma once

#include <juce_core/juce_core.h>

struct _XDisplay; // Xlib's Display, kept out of this header

namespace zeltest
{
/** A virtual X server (Xvfb) of the test's own, 1920 x 1080 x 24, made $DISPLAY of the process
    for as long as the object lives. Tests that look at the screen or move the pointer use it,
    so that windows of tests running beside them cannot cover theirs or take the focus. Create
    it before JUCE opens a display. */
class PrivateDisplay
{
public:
    PrivateDisplay();

    /** Stops the server and gives $DISPLAY back its old value. */
    ~PrivateDisplay();

    /** Whether the server runs and takes connections. */
    bool isRunning() const noexcept { return running; }

private:
    bool start(int number);
    void stop();

    int serverProcess = -1;
    ::_XDisplay* keepAlive = nullptr;
    juce::String previousDisplay;
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE(PrivateDisplay)
};
} // namespace zeltest
