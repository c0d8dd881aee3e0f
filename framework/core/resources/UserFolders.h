#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kp
{
/** The home folder of the current user id's account entry (getpwuid), which does not follow
    $HOME; JUCE's user home folder ($HOME) when the account has no entry. Message thread. */
juce::File getUserHomeFolder();

/** Asked when a file sits where a folder must be: returns true to delete the file and create
    the folder in its place. */
using ReplaceFileQuestion =
    std::function<bool(const juce::String& title, const juce::String& message)>;

/** Makes folder a writable directory: a file in its place is deleted only when the user agrees
    (a modal OK/Cancel box with the warning icon, titled appName + " alert!"), a missing folder is
    created with its parents. True when folder is then a directory with write access. Message
    thread; the box waits for the answer. */
bool ensureWritableFolder(const juce::File& folder, const juce::String& appName);

/** ensureWritableFolder() that asks askToReplaceFile instead of showing the box. */
bool ensureWritableFolder(const juce::File& folder, const juce::String& appName,
                          const ReplaceFileQuestion& askToReplaceFile);

/** Moves a user folder left under another home into userDataFolder.

    Applies when nothing exists at userDataFolder, the two homes differ and userDataFolder lies
    inside accountHome; the old folder is the same relative path under environmentHome. Only a
    real directory (not a symbolic link) owned by the current user moves. It is copied beside
    userDataFolder without following symbolic links (links are copied as links), the copy is
    compared with the original and renamed into place, and only then is the old folder deleted.
    When any step fails the copy is removed and the old folder stays as it was.

    Returns true when a folder was moved. Message thread. */
bool migrateUserFolder(const juce::File& userDataFolder, const juce::File& accountHome,
                       const juce::File& environmentHome);
} // namespace kp
