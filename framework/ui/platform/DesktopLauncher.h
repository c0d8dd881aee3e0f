#pragma once

#include <juce_core/juce_core.h>

namespace kp
{
/** Opens web addresses, files and folders in the desktop's default applications.

    The opener program (xdg-open by default, found on PATH) is started with the address or path
    as its one argument, never through a shell, so no character of it is interpreted. The child
    gets /dev/null as input, none of the caller's other descriptors, default signal handling,
    and is reaped by a small detached thread. Only absolute https addresses are opened as web
    pages. Any thread; each call returns once the program has started. */
class DesktopLauncher
{
public:
    /** Opens with that program: a name looked up on PATH, or a path. */
    explicit DesktopLauncher(juce::String openerProgram = "xdg-open");

    /** Opens an address in the default browser; anything isOpenableWebAddress refuses fails
        without starting anything. */
    juce::Result openWebAddress(const juce::String& address) const;
    /** Opens an existing file with its default application. */
    juce::Result openFile(const juce::File& file) const;
    /** Shows a folder, or the folder that holds a file, in the file manager. The file or folder
        must exist. */
    juce::Result revealInFileManager(const juce::File& fileOrFolder) const;

    /** True for an absolute https address with a host, made of printable ASCII without white
        space, quotes, backslashes or angle brackets. */
    static bool isOpenableWebAddress(const juce::String& address);

private:
    juce::Result launch(const juce::String& argument) const;

    juce::String program;
};
} // namespace kp
