#pragma once

#include <juce_core/juce_core.h>

namespace zeltest
{
/** Sets a folder aside for the life of the object, so that what happens to it meanwhile is
    undone: at construction the folder (when it exists) is renamed beside itself; at
    destruction whatever stands in its place is deleted and the saved folder comes back. A
    copy left aside by an interrupted run is put back first. */
class SavedFolder
{
public:
    explicit SavedFolder(const juce::File& folderToSave);
    ~SavedFolder();

    /** False when the folder could not be set aside; nothing is restored then. */
    bool isSaved() const noexcept { return saved; }

private:
    void restore();

    const juce::File folder, aside;
    bool saved = false;

    JUCE_DECLARE_NON_COPYABLE(SavedFolder)
};
} // namespace zeltest
