#pragma once

namespace zeltest
{
/** Makes X errors harmless to the process, as they are in the program: JUCE installs a
    handler that ignores them only in an application, and Xlib's default one ends the process.
    On a display shared by tests running side by side, a request about another test's window
    fails when that window goes just before it (JUCE asks for the focused window, then for its
    parents). A program that links the window atoms calls this as it starts. */
void ignoreXErrors();
} // namespace zeltest
