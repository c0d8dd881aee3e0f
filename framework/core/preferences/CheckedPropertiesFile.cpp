/*
 * Vets the text of a settings file before JUCE's PropertiesFile parses it. On failure the file is
 * renamed and the reason goes into result, but an object is still returned, so callers learn of
 * the failure from result and not from a null pointer.
 */
#include "framework/core/preferences/CheckedPropertiesFile.h"

#include "framework/presets/XmlTextGuard.h"

namespace kp
{
namespace
{
juce::Result checkSettingsText(const juce::File& file)
{
    // A missing file passes, as nothing has been saved yet and there is no text to check.
    if (!file.existsAsFile())
        return juce::Result::ok();

    // Tested before loading, so that an oversized file is not read into memory.
    if (file.getSize() > maxSettingsFileBytes)
        return juce::Result::fail("the file is too large");

    juce::MemoryBlock bytes;

    if (!file.loadFileAsData(bytes))
        return juce::Result::fail("the file cannot be read");

    auto result = juce::Result::ok();
    // Only the verdict left in result counts here; the return value is dropped.
    XmlTextGuard::parse(bytes.getData(), bytes.getSize(), result);
    return result;
}
} // namespace

std::unique_ptr<juce::PropertiesFile>
openCheckedPropertiesFile(const juce::File& file, const juce::PropertiesFile::Options& options,
                          juce::Result& result)
{
    result = checkSettingsText(file);

    if (result.failed())
    {
        const auto aside =
            file.getSiblingFile(file.getFileName() + ".damaged").getNonexistentSibling();
        const auto moved = file.moveFileTo(aside);
        // The old error message is read before the assignment replaces result, so the original
        // reason ends up inside the new text.
        result = juce::Result::fail("The settings file " + file.getFullPathName() +
                                    " is damaged (" + result.getErrorMessage() + "); " +
                                    (moved ? "it was kept as " + aside.getFileName()
                                           : juce::String("it could not be moved aside")) +
                                    " and the defaults are used");

        // Left in place, JUCE's reader would still parse it: keep the values in memory only.
        if (!moved)
            return std::make_unique<juce::PropertiesFile>(juce::File(), options);
    }

    return std::make_unique<juce::PropertiesFile>(file, options);
}
} // namespace kp
