#pragma once

namespace zeltest
{
/** Makes the atoms a window manager would make on the test display, so that JUCE can give
    windows a peer there: without a window manager JUCE sets window properties named by atoms
    that do not exist, and the X server rejects them. A program that links this makes them as
    it starts, before JUCE can open the display; calling it says whether that worked (false
    without a display). The atoms live as long as the process. */
bool prepareWindowAtoms();
} // namespace zeltest
