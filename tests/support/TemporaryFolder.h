#pragma once

#include <juce_core/juce_core.h>

namespace zeltest
{
/** A fresh, uniquely named folder under the system's temporary folder, deleted with its
    contents when the object goes. */
class TemporaryFolder
{
public:
    TemporaryFolder();
    ~TemporaryFolder();

    const juce::File& getFolder() const noexcept { return folder; }
    juce::File getChildFile(const juce::String& relativePath) const
    {
        return folder.getChildFile(relativePath);
    }

private:
    juce::File folder;

    JUCE_DECLARE_NON_COPYABLE(TemporaryFolder)
};
} // namespace zeltest
