#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kp
{
/** Everything the interface asks of the desktop and the user outside its own windows: message
    boxes, confirmations, a text prompt, file choosers, pop-up menus, the clipboard, and opening
    web addresses, files and folders.

    Components reach it through getInstance(): the JUCE implementation (JuceUiServices) unless
    a ScopedOverride installs another, as tests do with scripted answers. Boxes, prompts,
    choosers and showMenu are modal and return the user's answer; showMessageAsync and
    showMenuAsync return at once. "associated" is the component a box belongs to (it is
    centred over it and uses its look-and-feel); it may be null. Message thread only. */
class UiServices
{
public:
    virtual ~UiServices() = default;

    /** The services installed by the innermost ScopedOverride, else the JUCE ones. */
    static UiServices& getInstance();

    /** Installs services for its own life time; overrides nest. */
    class ScopedOverride
    {
    public:
        explicit ScopedOverride(UiServices& services);
        ~ScopedOverride();

    private:
        UiServices* const previous;

        JUCE_DECLARE_NON_COPYABLE(ScopedOverride)
    };

    /** A box with the message and an "OK" button that does not block. */
    virtual void showMessageAsync(const juce::String& title, const juce::String& message,
                                  juce::Component* associated) = 0;
    /** A box with the message and an "OK" button; returns when it is closed. */
    virtual void showMessage(const juce::String& title, const juce::String& message,
                             juce::Component* associated) = 0;
    /** A box with two buttons; true when the user chose the first. */
    virtual bool confirm(const juce::String& title, const juce::String& message,
                         const juce::String& yesButton, const juce::String& noButton,
                         juce::Component* associated) = 0;
    /** A box with one text field holding text, and "OK" and "Cancel". On "OK" text becomes
        what the field holds, as typed, and the result is true; on "Cancel" text is left as
        it was. */
    virtual bool promptForText(const juce::String& title, const juce::String& message,
                               juce::String& text, juce::Component* associated) = 0;

    /** The file chosen in an open dialog starting at a file or folder, with wildcard patterns
        separated by ";"; juce::File() when cancelled. */
    virtual juce::File browseForFileToOpen(const juce::String& title,
                                           const juce::File& initialFileOrFolder,
                                           const juce::String& patterns) = 0;
    /** The file chosen in a save dialog that asks before replacing the file it names;
        juce::File() when cancelled. */
    virtual juce::File browseForFileToSave(const juce::String& title,
                                           const juce::File& initialFileOrFolder,
                                           const juce::String& patterns) = 0;
    /** The files chosen in an open dialog that lets several be picked; empty when
        cancelled. */
    virtual juce::Array<juce::File> browseForFilesToOpen(const juce::String& title,
                                                         const juce::File& initialFileOrFolder,
                                                         const juce::String& patterns) = 0;
    /** The folder chosen in a folder dialog starting there; juce::File() when cancelled. */
    virtual juce::File browseForDirectory(const juce::String& title,
                                          const juce::File& initialFolder) = 0;
    /** A save dialog for files of one kind: a chosen name without extension gets the
        extension (without dot). When the file so named exists, the user is asked before it
        is replaced (the dialog could only ask about the name as typed); juce::File() when
        cancelled or refused. */
    juce::File chooseFileToSave(const juce::String& title, const juce::File& initialFileOrFolder,
                                const juce::String& patterns, const juce::String& extension,
                                juce::Component* associated);

    /** Shows the menu modally; the chosen item's id, 0 when dismissed. */
    virtual int showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) = 0;
    /** Shows the menu and returns; the callback gets the chosen item's id (0 when dismissed)
        on a later message-loop turn, so what it touches may be gone by then. */
    virtual void showMenuAsync(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                               std::function<void(int)> callback) = 0;

    /** The clipboard's plain text (empty when it holds none). */
    virtual juce::String getClipboardText() = 0;
    virtual void setClipboardText(const juce::String& text) = 0;

    /** Opens an absolute https address in the default browser; other addresses fail. */
    virtual juce::Result openWebAddress(const juce::String& address) = 0;
    /** Opens an existing file with its default application. */
    virtual juce::Result openFile(const juce::File& file) = 0;
    /** Shows a folder, or the folder holding a file, in the file manager. */
    virtual juce::Result revealInFileManager(const juce::File& fileOrFolder) = 0;
};
} // namespace kp
