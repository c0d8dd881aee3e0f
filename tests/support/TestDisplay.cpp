#include "TestDisplay.h"

#include "ScreenCapture.h"

#include <X11/Xlib.h>

namespace zeltest::testDisplay
{
namespace
{
/** The connection to the current $DISPLAY; one to a display used before is left open, since
    its server may be gone. */
Display* getConnection()
{
    static Display* display = nullptr;
    static juce::String displayName;

    const auto name = juce::SystemStats::getEnvironmentVariable("DISPLAY", {});

    if (display == nullptr || name != displayName)
    {
        display = name.isNotEmpty() ? XOpenDisplay(name.toRawUTF8()) : nullptr;
        displayName = name;
    }

    return display;
}
} // namespace

void movePointer(juce::Point<int> position)
{
    if (auto* display = getConnection())
    {
        XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, position.x, position.y);
        XSync(display, False);
    }
}

juce::Image captureScreen(juce::Rectangle<int> area)
{
    auto* display = getConnection();
    return display != nullptr ? zeltest::captureScreen(display, area) : juce::Image();
}
} // namespace zeltest::testDisplay
