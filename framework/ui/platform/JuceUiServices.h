#pragma once

#include "framework/ui/platform/DesktopLauncher.h"
#include "framework/ui/platform/UiServices.h"

namespace kp
{
/** The services of a running program: JUCE's alert windows, native file choosers (zenity or
    kdialog when installed, else JUCE's own), pop-up menus and system clipboard, and the
    DesktopLauncher for addresses, files and folders. Boxes have no icon. Message thread. */
class JuceUiServices : public UiServices
{
public:
    JuceUiServices() = default;

    void showMessageAsync(const juce::String& title, const juce::String& message,
                          juce::Component* associated) override;
    void showMessage(const juce::String& title, const juce::String& message,
                     juce::Component* associated) override;
    bool confirm(const juce::String& title, const juce::String& message,
                 const juce::String& yesButton, const juce::String& noButton,
                 juce::Component* associated) override;
    /** The box comes from the associated component's look-and-feel (the default one without
        a component); its field is named "name". */
    bool promptForText(const juce::String& title, const juce::String& message, juce::String& text,
                       juce::Component* associated) override;

    juce::File browseForFileToOpen(const juce::String& title, const juce::File& initialFileOrFolder,
                                   const juce::String& patterns) override;
    juce::File browseForFileToSave(const juce::String& title, const juce::File& initialFileOrFolder,
                                   const juce::String& patterns) override;
    juce::Array<juce::File> browseForFilesToOpen(const juce::String& title,
                                                 const juce::File& initialFileOrFolder,
                                                 const juce::String& patterns) override;
    juce::File browseForDirectory(const juce::String& title,
                                  const juce::File& initialFolder) override;

    int showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options) override;
    void showMenuAsync(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                       std::function<void(int)> callback) override;

    juce::String getClipboardText() override;
    void setClipboardText(const juce::String& text) override;

    juce::Result openWebAddress(const juce::String& address) override;
    juce::Result openFile(const juce::File& file) override;
    juce::Result revealInFileManager(const juce::File& fileOrFolder) override;

private:
    DesktopLauncher launcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(JuceUiServices)
};
} // namespace kp
