/*
 * Plays the user in tests: dialogs, menus and open requests are logged in requests, and nothing is
 * shown. Calls that need an answer at once record first, then take the oldest scripted answer of
 * their kind, or a cancelling default when none is left, so a test must queue answers beforehand.
 * Asynchronous menus park their callback until finishMenu runs it.
 */
#include "ScriptedUiServices.h"

namespace zeltest
{
namespace
{
// Gives nullopt for an empty queue, so callers can tell running out from a queued false or 0.
template <typename Value> std::optional<Value> takeFront(std::deque<Value>& queue)
{
    if (queue.empty())
        return std::nullopt;

    auto value = std::move(queue.front());
    queue.pop_front();
    return value;
}

// Calls itself where a sub-menu occurs, so its items land between those before and after it.
void appendItems(const juce::PopupMenu& menu, juce::StringArray& items)
{
    for (juce::PopupMenu::MenuItemIterator iterator(menu); iterator.next();)
    {
        const auto& item = iterator.getItem();

        if (item.isSeparator)
            continue;

        // The entry that opens a sub-menu adds no line of its own.
        if (item.subMenu != nullptr)
        {
            appendItems(*item.subMenu, items);
            continue;
        }

        // Item 5 "Save", both disabled and ticked, becomes "5 Save (disabled) (ticked)".
        auto text = juce::String(item.itemID) + " " + item.text;

        if (!item.isEnabled)
            text << " (disabled)";
        if (item.isTicked)
            text << " (ticked)";

        items.add(text);
    }
}
} // namespace

// installation is declared last and so built last: the queues already exist when the override
// receives this object.
ScriptedUiServices::ScriptedUiServices()
    : installation(std::make_unique<kp::UiServices::ScopedOverride>(*this))
{
}

// Members go in reverse order, so the override ends before the queues and the log are destroyed.
ScriptedUiServices::~ScriptedUiServices() = default;

bool ScriptedUiServices::finishMenu(int result)
{
    // The callback leaves the queue before it runs, so a menu it opens in turn waits for its own
    // finishMenu call.
    auto callback = takeFront(pendingMenus);

    if (!callback.has_value())
        return false;

    (*callback)(result);
    return true;
}

std::vector<ScriptedUiServices::Request> ScriptedUiServices::requestsOf(Request::Kind kind) const
{
    std::vector<Request> found;

    for (const auto& request : requests)
        if (request.kind == kind)
            found.push_back(request);

    return found;
}

void ScriptedUiServices::showMessageAsync(const juce::String& title, const juce::String& message,
                                          juce::Component* associated)
{
    record(Request::Kind::messageAsync, title, message).associated = associated;
}

void ScriptedUiServices::showMessage(const juce::String& title, const juce::String& message,
                                     juce::Component* associated)
{
    record(Request::Kind::message, title, message).associated = associated;
}

bool ScriptedUiServices::confirm(const juce::String& title, const juce::String& message,
                                 const juce::String& yesButton, const juce::String& noButton,
                                 juce::Component* associated)
{
    auto& request = record(Request::Kind::confirm, title, message);
    request.buttons = {yesButton, noButton};
    request.associated = associated;
    return takeFront(confirmAnswers).value_or(false);
}

bool ScriptedUiServices::promptForText(const juce::String& title, const juce::String& message,
                                       juce::String& text, juce::Component* associated)
{
    auto& request = record(Request::Kind::prompt, title, message);
    request.text = text;
    request.associated = associated;

    // takeFront gives a nested optional here: the outer one is empty when nothing was queued, the
    // inner one for a scripted cancel. value_or folds both into nullopt, and text then stays as
    // the caller passed it.
    const auto answer = takeFront(promptAnswers).value_or(std::nullopt);

    if (!answer.has_value())
        return false;

    text = *answer;
    return true;
}

juce::File ScriptedUiServices::browseForFileToOpen(const juce::String& title,
                                                   const juce::File& initialFileOrFolder,
                                                   const juce::String& patterns)
{
    return recordChooser(Request::Kind::openChooser, title, initialFileOrFolder, patterns);
}

juce::File ScriptedUiServices::browseForFileToSave(const juce::String& title,
                                                   const juce::File& initialFileOrFolder,
                                                   const juce::String& patterns)
{
    return recordChooser(Request::Kind::saveChooser, title, initialFileOrFolder, patterns);
}

juce::Array<juce::File> ScriptedUiServices::browseForFilesToOpen(const juce::String& title,
                                                                 const juce::File& initialFileOrFolder,
                                                                 const juce::String& patterns)
{
    // Logged as openChooser like the dialog for one file, but answered from filesAnswers, so
    // answerChooser has no effect here.
    auto& request = record(Request::Kind::openChooser, title, {});
    request.text = patterns;
    request.file = initialFileOrFolder;
    return takeFront(filesAnswers).value_or(juce::Array<juce::File>());
}

juce::File ScriptedUiServices::browseForDirectory(const juce::String& title,
                                                  const juce::File& initialFolder)
{
    return recordChooser(Request::Kind::folderChooser, title, initialFolder, {});
}

int ScriptedUiServices::showMenu(const juce::PopupMenu& menu, const juce::PopupMenu::Options&)
{
    record(Request::Kind::menu, {}, {}).menuItems = listItems(menu);
    // The scripted id is returned without a check that the menu holds such an item or has it
    // enabled.
    return takeFront(menuAnswers).value_or(0);
}

void ScriptedUiServices::showMenuAsync(const juce::PopupMenu& menu, const juce::PopupMenu::Options&,
                                       std::function<void(int)> callback)
{
    record(Request::Kind::menuAsync, {}, {}).menuItems = listItems(menu);
    pendingMenus.push_back(std::move(callback));
}

juce::Result ScriptedUiServices::openWebAddress(const juce::String& address)
{
    return recordOpener(Request::Kind::openWebAddress, address, {});
}

juce::Result ScriptedUiServices::openFile(const juce::File& file)
{
    return recordOpener(Request::Kind::openFile, file.getFullPathName(), file);
}

juce::Result ScriptedUiServices::revealInFileManager(const juce::File& fileOrFolder)
{
    return recordOpener(Request::Kind::reveal, fileOrFolder.getFullPathName(), fileOrFolder);
}

juce::StringArray ScriptedUiServices::listItems(const juce::PopupMenu& menu)
{
    juce::StringArray items;
    appendItems(menu, items);
    return items;
}

// Returns the stored element so that callers can fill in the remaining fields in place. The
// reference holds only until the next record call, which may reallocate the vector.
ScriptedUiServices::Request& ScriptedUiServices::record(Request::Kind kind,
                                                        const juce::String& title,
                                                        const juce::String& message)
{
    Request request;
    request.kind = kind;
    request.title = title;
    request.message = message;
    requests.push_back(request);
    return requests.back();
}

// Dialogs for one file to open, one to save and a folder share chooserAnswers, so their answers
// must be queued in the order the dialogs come.
juce::File ScriptedUiServices::recordChooser(Request::Kind kind, const juce::String& title,
                                             const juce::File& initialFileOrFolder,
                                             const juce::String& patterns)
{
    auto& request = record(kind, title, {});
    request.file = initialFileOrFolder;
    request.text = patterns;
    return takeFront(chooserAnswers).value_or(juce::File());
}

juce::Result ScriptedUiServices::recordOpener(Request::Kind kind, const juce::String& target,
                                              const juce::File& file)
{
    record(kind, {}, target).file = file;
    // Not consumed: after one setOpenerResult with a failure, every opener fails until it is set
    // again.
    return openerResult;
}
} // namespace zeltest
