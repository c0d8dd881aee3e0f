/*
 * Picks the active UI services and completes file names for saving. One plain pointer holds the
 * current override; each ScopedOverride saves the old value and puts it back, so overrides must
 * end in reverse order of creation.
 */
#include "framework/ui/platform/UiServices.h"

#include "framework/ui/platform/JuceUiServices.h"

namespace kp
{
namespace
{
UiServices* overridden = nullptr;
}

UiServices& UiServices::getInstance()
{
    if (overridden != nullptr)
        return *overridden;

    // Built on the first call that finds no override, so a run that always has one never creates
    // it.
    static JuceUiServices juceServices;
    return juceServices;
}

UiServices::ScopedOverride::ScopedOverride(UiServices& services) : previous(overridden)
{
    overridden = &services;
}

UiServices::ScopedOverride::~ScopedOverride()
{
    overridden = previous;
}

juce::File UiServices::chooseFileToSave(const juce::String& title,
                                        const juce::File& initialFileOrFolder,
                                        const juce::String& patterns, const juce::String& extension,
                                        juce::Component* associated)
{
    const auto chosen = browseForFileToSave(title, initialFileOrFolder, patterns);

    // With extension "wav", "take.aif" is returned as it is, while "take" goes on to become
    // "take.wav" and is checked again below.
    if (chosen == juce::File() || chosen.getFileExtension().isNotEmpty())
        return chosen;

    const auto file = chosen.withFileExtension(extension);

    if (file.exists() && !confirm("Replace file",
                                  "A file named \"" + file.getFileName() +
                                      "\" already exists.\n\nDo you want to replace it?",
                                  "Replace", "Cancel", associated))
        return {};

    return file;
}
} // namespace kp
