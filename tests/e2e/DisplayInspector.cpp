/*
 * Wraps one X connection, opened in the constructor and closed in the destructor, through which
 * the tests look for windows, read their bounds, send them events and capture the screen. A test
 * normally gets an id from waitForWindow, which polls findWindows, and passes it to the other
 * calls. An id can go stale at any time, so requests about a window report failure by return
 * value. When the connection did not open, lookups come back empty and requests return false.
 */
#include "DisplayInspector.h"

#include "support/ScreenCapture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace zeltest
{
namespace
{
constexpr int pollIntervalMs = 50;

juce::String getTitle(Display* display, Window window)
{
    XTextProperty property{};

    if (XGetWMName(display, window, &property) == 0 || property.value == nullptr)
        return {};

    // nitems counts bytes, so for multibyte text it is only an upper limit on the characters read;
    // the terminator Xlib puts after property data ends the string.
    juce::String title(juce::CharPointer_UTF8(reinterpret_cast<const char*>(property.value)),
                       (size_t)property.nitems);
    XFree(property.value);
    return title;
}

/** The program's windows come and go while they are inspected: a request about a window that
    has just gone fails (its call returns 0) instead of ending the test, as Xlib's default
    handler would. */
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

// The error handler belongs to the whole process, not to this connection, and stays installed
// after the object is gone.
DisplayInspector::DisplayInspector(const juce::String& displayName)
    : display(XOpenDisplay(displayName.toRawUTF8()))
{
    // A window manager makes these atoms; programs that start later look them up only if they
    // exist, and without them they cannot take the close message.
    XSetErrorHandler(ignoreError);

    if (display != nullptr)
    {
        XInternAtom(display, "WM_PROTOCOLS", False);
        XInternAtom(display, "WM_DELETE_WINDOW", False);
        XSync(display, False);
    }
}

DisplayInspector::~DisplayInspector()
{
    if (display != nullptr)
        XCloseDisplay(display);
}

std::vector<DisplayInspector::WindowId> DisplayInspector::findWindows(const juce::String& title)
{
    std::vector<WindowId> found;

    if (display == nullptr)
        return found;

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int numChildren = 0;

    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &numChildren) ==
        0)
        return found;

    // Only direct children of the root are examined, so a window inside a window manager's frame
    // is not found.
    for (unsigned int i = 0; i < numChildren; ++i)
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable && getTitle(display, children[i]) == title)
            found.push_back(children[i]);
    }

    if (children != nullptr)
        XFree(children);

    return found;
}

std::optional<DisplayInspector::WindowId> DisplayInspector::waitForWindow(const juce::String& title,
                                                                          int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;

    for (;;)
    {
        // Looking comes before the deadline check, so a timeout of 0 still gets one look. With 120
        // ms the looks fall at about 0, 50, 100 and 150 ms.
        if (const auto windows = findWindows(title); !windows.empty())
            return windows.front();

        if (juce::Time::getMillisecondCounter() >= end)
            return std::nullopt;

        juce::Thread::sleep(pollIntervalMs);
    }
}

juce::Rectangle<int> DisplayInspector::getBounds(WindowId window)
{
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0, y = 0;

    // The attributes give a position relative to the parent, so the window's own origin is
    // translated to root coordinates instead.
    if (display == nullptr || XGetWindowAttributes(display, window, &attributes) == 0 ||
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) ==
            0)
        return {};

    return {x, y, attributes.width, attributes.height};
}

bool DisplayInspector::requestClose(WindowId window)
{
    if (display == nullptr)
        return false;

    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;

    // True means the message was sent, not that the window closed. No reply is awaited, so the
    // flush is what pushes it out.
    const auto sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    return sent;
}

bool DisplayInspector::requestRepaint(WindowId window)
{
    if (display == nullptr)
        return false;

    // Zero width and height reach to the window's far edges; the final True asks for the expose
    // event.
    XClearArea(display, window, 0, 0, 0, 0, True);
    XFlush(display);
    return true;
}

juce::Image DisplayInspector::takeScreenshot()
{
    return captureScreen(display);
}

bool DisplayInspector::saveScreenshot(const juce::File& pngFile)
{
    return writePng(takeScreenshot(), pngFile);
}
} // namespace zeltest
