#pragma once

namespace zeltest
{
/** Lets a test program put windows on a bare X server. JUCE installs its tolerant X error
    handlers only in applications; elsewhere Xlib's default handler ends the process on the
    first error, and JUCE sets properties whose atoms only a window manager defines. This
    installs, once, a handler that ignores X errors, as JUCE's own does. Message thread, before
    the first window. */
void tolerateXErrors();
} // namespace zeltest
