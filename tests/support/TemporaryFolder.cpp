#include "TemporaryFolder.h"

namespace zeltest
{
TemporaryFolder::TemporaryFolder()
    : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getNonexistentChildFile("zel-test-", "", false))
{
    folder.createDirectory();
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}
} // namespace zeltest
