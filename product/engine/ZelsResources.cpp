/*
 * Registers the family's preferences with their default values and owns the launcher for
 * background jobs, which is built with the resources object and lives as long as it does.
 */
#include "product/engine/ZelsResources.h"

ZelsResources::ZelsResources(const Settings& settings)
    : kp::PluginResources(settings), threadLauncher(std::make_unique<kp::LambdaThreadLauncher>())
{
}

ZelsResources::~ZelsResources() = default;

void ZelsResources::registerPreferences(kp::PreferencesSet& set)
{
    const auto documents = juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);

    set.registerPreference(showScribblesId, "showScribbles", true, false);
    set.registerPreference(userScalePercentId, "userScalePercent", 100, false);
    // The folder is looked up at registration and kept as path text.
    set.registerPreference(importExportDirectoryId, "importExportDirectory",
                           documents.getFullPathName(), false);
}
