/*
 * Moves a folder aside by renaming it and moves it back later, using a sibling name as the only
 * record.
 */
#include "SavedFolder.h"

namespace zeltest
{
SavedFolder::SavedFolder(const juce::File& folderToSave)
    : folder(folderToSave),
      aside(folderToSave.getSiblingFile(folderToSave.getFileName() + ".saved-by-e2e"))
{
    if (aside.exists())
        restore();

    // A folder that does not exist counts as saved, so one created meanwhile is deleted at the
    // end.
    saved = !folder.exists() || folder.moveFileTo(aside);
}

SavedFolder::~SavedFolder()
{
    if (saved)
        restore();
}

void SavedFolder::restore()
{
    folder.deleteRecursively();

    if (aside.exists())
        aside.moveFileTo(folder);
}
} // namespace zeltest
