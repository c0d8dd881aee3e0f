#pragma once

#include "TemporaryFolder.h"
#include "framework/core/resources/PluginResources.h"
#include "generated/InstallationBuild.h"

namespace zeltest
{
/** A system folder holding the build's installation files and an empty user folder, both in a
    fresh temporary folder, with the resource settings that point at them. Header-only: only
    test programs that link the framework include it. */
class TemporaryInstallation
{
public:
    /** Copies every file the build made for the system folder (installation-info.xml,
        box_main.bin and, once built, factory-presets.db). */
    TemporaryInstallation()
    {
        const auto system = getSystemFolder();
        system.createDirectory();

        const auto made = juce::File(juce::String::fromUTF8(generated::installationBuild::boxMain))
                              .getParentDirectory();

        for (const auto& file : made.findChildFiles(juce::File::findFiles, false))
            file.copyFileTo(system.getChildFile(file.getFileName()));
    }

    /** The default settings with the two temporary folders. */
    kp::PluginResources::Settings getSettings() const
    {
        kp::PluginResources::Settings settings;
        settings.baseFolder = folder.getChildFile("user");
        settings.systemFolder = getSystemFolder();
        return settings;
    }

    juce::File getSystemFolder() const { return folder.getChildFile("system"); }

    /** Where the resources keep the user's files (it exists once they initialised). */
    juce::File getUserDataFolder() const
    {
        const auto settings = getSettings();
        return settings.baseFolder.getChildFile(settings.makerName)
            .getChildFile(settings.productName);
    }

private:
    TemporaryFolder folder;

    JUCE_DECLARE_NON_COPYABLE(TemporaryInstallation)
};
} // namespace zeltest
