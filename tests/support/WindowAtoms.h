#pragma once

namespace zeltest
{
/** Makes the atoms a window manager would make on the test display, so that JUCE can give
    windows a peer there: without a window manager JUCE sets window properties named by atoms
    that do not exist, and the X server rejects them. Call before the first window is put on
    the desktop; the atoms live as long as the process. Returns false without a display. */
bool prepareWindowAtoms();
} // namespace zeltest
