#include "TemporaryFolder.h"

#include <cstdlib>

namespace zeltest
{
namespace
{
// mkdtemp creates the folder atomically, so tests running in parallel processes never share
// one (a check for a free name followed by creating it would race).
juce::File createUniqueFolder()
{
    const auto base = juce::File::getSpecialLocation(juce::File::tempDirectory);
    base.createDirectory();
    auto pattern = base.getChildFile("zel-test-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    return juce::File(pattern);
}
} // namespace

TemporaryFolder::TemporaryFolder() : folder(createUniqueFolder())
{
    jassert(folder.isDirectory());
}

TemporaryFolder::~TemporaryFolder()
{
    if (folder != juce::File())
        folder.deleteRecursively();
}
} // namespace zeltest
