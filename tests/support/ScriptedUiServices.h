#pragma once

#include "framework/ui/platform/UiServices.h"

#include <deque>
#include <optional>
#include <vector>

namespace zeltest
{
/** UI services that answer from a script and record every request, installed for their own
    life time (they hold a kp::UiServices::ScopedOverride). Header of the framework's test
    programs only.

    Answers are queued per kind and consumed in order; an empty queue answers like a user who
    cancels: confirm false, prompts and choosers cancelled, showMenu 0. Asynchronous menus stay
    pending until finishMenu. Message thread only. */
class ScriptedUiServices : public kp::UiServices
{
public:
    /** One request to the services. */
    struct Request
    {
        enum class Kind
        {
            messageAsync,
            message,
            confirm,
            prompt,
            openChooser,
            saveChooser,
            folderChooser,
            menu,
            menuAsync,
            openWebAddress,
            openFile,
            reveal
        };

        Kind kind;
        juce::String title;
        /** The message; the address or full path for the openers. */
        juce::String message;
        /** The two buttons of a confirmation. */
        juce::StringArray buttons;
        /** The prompt's text, a chooser's patterns. */
        juce::String text;
        /** A chooser's initial file or folder; the opened file or folder. */
        juce::File file;
        juce::Component* associated = nullptr;
        /** The items of a menu, "<id> <text>" with " (disabled)" or " (ticked)" appended,
            sub-menus flattened in order. */
        juce::StringArray menuItems;
    };

    ScriptedUiServices();
    ~ScriptedUiServices() override;

    // Scripted answers, consumed in order.
    void answerConfirm(bool yes) { confirmAnswers.push_back(yes); }
    /** A prompt answered with "OK" and that text, or with "Cancel" when nullopt. */
    void answerPrompt(std::optional<juce::String> text) { promptAnswers.push_back(text); }
    /** The file a chooser gives; juce::File() cancels. */
    void answerChooser(const juce::File& file) { chooserAnswers.push_back(file); }
    /** The files a dialog for several files gives; an empty list cancels. */
    void answerFilesChooser(const juce::Array<juce::File>& files) { filesAnswers.push_back(files); }
    void answerMenu(int itemId) { menuAnswers.push_back(itemId); }
    /** The result given by the openers (ok by default). */
    void setOpenerResult(const juce::Result& result) { openerResult = result; }

    /** Ends the oldest pending asynchronous menu with that result; false when none is
        pending. */
    bool finishMenu(int result);
    int getNumPendingMenus() const noexcept { return (int)pendingMenus.size(); }

    /** Every request so far, the oldest first. */
    std::vector<Request> requests;
    /** The requests of one kind. */
    std::vector<Request> requestsOf(Request::Kind kind) const;
    /** The clipboard's text. */
    juce::String clipboard;

    void showMessageAsync(const juce::String& title, const juce::String& message,
                          juce::Component* associated) override;
    void showMessage(const juce::String& title, const juce::String& message,
                     juce::Component* associated) override;
    bool confirm(const juce::String& title, const juce::String& message,
                 const juce::String& yesButton, const juce::String& noButton,
                 juce::Component* associated) override;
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
    juce::String getClipboardText() override { return clipboard; }
    void setClipboardText(const juce::String& text) override { clipboard = text; }
    juce::Result openWebAddress(const juce::String& address) override;
    juce::Result openFile(const juce::File& file) override;
    juce::Result revealInFileManager(const juce::File& fileOrFolder) override;

    /** The items of a menu as listed in Request::menuItems. */
    static juce::StringArray listItems(const juce::PopupMenu& menu);

private:
    Request& record(Request::Kind kind, const juce::String& title, const juce::String& message);
    juce::File recordChooser(Request::Kind kind, const juce::String& title,
                             const juce::File& initialFileOrFolder, const juce::String& patterns);
    juce::Result recordOpener(Request::Kind kind, const juce::String& target,
                              const juce::File& file);

    std::deque<bool> confirmAnswers;
    std::deque<std::optional<juce::String>> promptAnswers;
    std::deque<juce::File> chooserAnswers;
    std::deque<juce::Array<juce::File>> filesAnswers;
    std::deque<int> menuAnswers;
    std::deque<std::function<void(int)>> pendingMenus;
    juce::Result openerResult = juce::Result::ok();
    std::unique_ptr<kp::UiServices::ScopedOverride> installation;

    JUCE_DECLARE_NON_COPYABLE(ScriptedUiServices)
};
} // namespace zeltest
