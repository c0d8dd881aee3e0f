/*
 * Carries out the UI services with JUCE's alert windows, file choosers, menus and clipboard, and
 * forwards opening requests to the launcher member. The blocking calls run a modal loop, so other
 * messages are handled, and components may be deleted, before they return. Cancelling gives false,
 * 0, or an empty file or list.
 */
#include "framework/ui/platform/JuceUiServices.h"

namespace kp
{
namespace
{
constexpr auto noIcon = juce::MessageBoxIconType::NoIcon;
constexpr const char* textFieldName = "name";
/** The return value of an alert window's first button. */
constexpr int firstButtonResult = 1;
} // namespace

void JuceUiServices::showMessageAsync(const juce::String& title, const juce::String& message,
                                      juce::Component* associated)
{
    juce::AlertWindow::showMessageBoxAsync(noIcon, title, message, "OK", associated, nullptr);
}

void JuceUiServices::showMessage(const juce::String& title, const juce::String& message,
                                 juce::Component* associated)
{
    juce::AlertWindow::showMessageBox(noIcon, title, message, "OK", associated);
}

bool JuceUiServices::confirm(const juce::String& title, const juce::String& message,
                             const juce::String& yesButton, const juce::String& noButton,
                             juce::Component* associated)
{
    // The null callback is what makes this call wait and return the answer; with a callback it
    // would return at once.
    return juce::AlertWindow::showOkCancelBox(noIcon, title, message, yesButton, noButton,
                                              associated, nullptr);
}

bool JuceUiServices::promptForText(const juce::String& title, const juce::String& message,
                                   juce::String& text, juce::Component* associated)
{
    auto& lookAndFeel = associated != nullptr ? associated->getLookAndFeel()
                                              : juce::LookAndFeel::getDefaultLookAndFeel();
    // The caller owns the window, which the unique_ptr deletes on every return path. With two
    // buttons the stock look-and-feels give the first the result 1 and the second 0.
    std::unique_ptr<juce::AlertWindow> window(
        lookAndFeel.createAlertWindow(title, message, "OK", "Cancel", {}, noIcon, 2, associated));
    window->addTextEditor(textFieldName, text, {}, false);

    // Typing goes to the field from the start.
    window->enterModalState(true);
    // Focus is asked for after the window has become modal, because a component that is not yet
    // showing cannot take it.
    if (auto* field = window->getTextEditor(textFieldName))
        field->grabKeyboardFocus();

    // The loop joins the modal state entered above. Escape ends it with 0, like "Cancel", so text
    // stays untouched.
    if (window->runModalLoop() != firstButtonResult)
        return false;

    // Read the field while the window still exists; it goes when this function returns.
    text = window->getTextEditorContents(textFieldName);
    return true;
}

juce::File JuceUiServices::browseForFileToOpen(const juce::String& title,
                                               const juce::File& initialFileOrFolder,
                                               const juce::String& patterns)
{
    // The flags ask for the native dialog and for file packages not to be treated as folders; no
    // parent component is given.
    juce::FileChooser chooser(title, initialFileOrFolder, patterns, true, false, nullptr);
    return chooser.browseForFileToOpen() ? chooser.getResult() : juce::File();
}

juce::File JuceUiServices::browseForFileToSave(const juce::String& title,
                                               const juce::File& initialFileOrFolder,
                                               const juce::String& patterns)
{
    juce::FileChooser chooser(title, initialFileOrFolder, patterns, true, false, nullptr);
    // The true argument makes the dialog ask before an existing file is replaced.
    // UiServices::chooseFileToSave adds its own question when it changes the name afterwards.
    return chooser.browseForFileToSave(true) ? chooser.getResult() : juce::File();
}

juce::Array<juce::File> JuceUiServices::browseForFilesToOpen(const juce::String& title,
                                                             const juce::File& initialFileOrFolder,
                                                             const juce::String& patterns)
{
    juce::FileChooser chooser(title, initialFileOrFolder, patterns, true, false, nullptr);
    return chooser.browseForMultipleFilesToOpen() ? chooser.getResults() : juce::Array<juce::File>();
}

juce::File JuceUiServices::browseForDirectory(const juce::String& title,
                                              const juce::File& initialFolder)
{
    juce::FileChooser chooser(title, initialFolder, {}, true, false, nullptr);
    return chooser.browseForDirectory() ? chooser.getResult() : juce::File();
}

int JuceUiServices::showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
    // The menu is copied because PopupMenu's showMenu is not const.
    return juce::PopupMenu(menu).showMenu(options);
}

void JuceUiServices::showMenuAsync(const juce::PopupMenu& menu,
                                   const juce::PopupMenu::Options& options,
                                   std::function<void(int)> callback)
{
    // The copy ends with this statement, while the callback is moved on and lives until the menu
    // closes.
    juce::PopupMenu(menu).showMenuAsync(options, std::move(callback));
}

juce::String JuceUiServices::getClipboardText()
{
    return juce::SystemClipboard::getTextFromClipboard();
}

void JuceUiServices::setClipboardText(const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard(text);
}

juce::Result JuceUiServices::openWebAddress(const juce::String& address)
{
    return launcher.openWebAddress(address);
}

juce::Result JuceUiServices::openFile(const juce::File& file)
{
    return launcher.openFile(file);
}

juce::Result JuceUiServices::revealInFileManager(const juce::File& fileOrFolder)
{
    return launcher.revealInFileManager(fileOrFolder);
}
} // namespace kp
