#include "FuzzSupport.h"

#include <unistd.h>

namespace zelfuzz
{
void startJuce()
{
    // Never shut down: at exit JUCE's own statics may already be gone.
    static const auto* juce = new juce::ScopedJuceInitialiser_GUI;
    juce::ignoreUnused(juce);
}

const juce::File& getScratchFolder()
{
    struct Folder
    {
        Folder()
        {
            // In memory where the machine has it: the database targets sync every write.
            const juce::File memory("/dev/shm");
            const auto parent = memory.isDirectory() && memory.hasWriteAccess()
                                    ? memory
                                    : juce::File::getSpecialLocation(juce::File::tempDirectory);
            folder = parent.getChildFile("zel-fuzz-" + juce::String(getpid()));
            folder.createDirectory();
        }

        ~Folder() { folder.deleteRecursively(); }

        juce::File folder;
    };

    static Folder scratch;
    return scratch.folder;
}

juce::File writeScratchFile(const juce::String& name, const uint8_t* data, size_t size)
{
    const auto file = getScratchFolder().getChildFile(name);
    file.deleteFile();
    file.replaceWithData(data, size);
    return file;
}
} // namespace zelfuzz
