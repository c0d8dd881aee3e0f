#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

struct _XDisplay; // Xlib's Display, kept out of this header

namespace zeltest
{
/** Looks at an X display as a user does: which windows are shown under which title, where
    they are, what the screen shows, and asks windows to close the way a window manager's
    close button does (WM_DELETE_WINDOW). */
class DisplayInspector
{
public:
    using WindowId = unsigned long;

    explicit DisplayInspector(const juce::String& displayName);
    ~DisplayInspector();

    bool isConnected() const noexcept { return display != nullptr; }

    /** The shown top-level windows whose title is exactly title. */
    std::vector<WindowId> findWindows(const juce::String& title);

    /** Waits up to timeoutMs for a shown window with this title. */
    std::optional<WindowId> waitForWindow(const juce::String& title, int timeoutMs);

    /** The window's place on the screen. */
    juce::Rectangle<int> getBounds(WindowId window);

    /** Sends the window the WM_DELETE_WINDOW message a window manager sends on close. */
    bool requestClose(WindowId window);

    /** Sends the window an expose event for all of it. */
    bool requestRepaint(WindowId window);

    /** The whole screen. */
    juce::Image takeScreenshot();

    /** The whole screen as a PNG file. */
    bool saveScreenshot(const juce::File& pngFile);

private:
    ::_XDisplay* display = nullptr;

    JUCE_DECLARE_NON_COPYABLE(DisplayInspector)
};
} // namespace zeltest
