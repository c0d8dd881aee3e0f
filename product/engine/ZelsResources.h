#pragma once

#include "framework/core/threads/LambdaThreadLauncher.h"
#include "framework/core/resources/PluginResources.h"

/** The family's layer of the global resources: its preferences, and a launcher for the
    editor's background jobs. Built, initialised and destroyed on the message thread. */
class ZelsResources : public kp::PluginResources
{
public:
    /** Ids of the family's preferences. */
    enum PreferenceId
    {
        showScribblesId = 0x2000000,
        userScalePercentId = 0x2000001,
        importExportDirectoryId = 0x2000002
    };

    explicit ZelsResources(const Settings& settings);
    /** Stops and deletes the launched threads before the framework's members go. */
    ~ZelsResources() override;

    /** Starts the family's background jobs (the new-version query). Message thread. */
    kp::LambdaThreadLauncher& getThreadLauncher() noexcept { return *threadLauncher; }

protected:
    /** "showScribbles" true, "userScalePercent" 100 and "importExportDirectory" the user's
        documents folder. */
    void registerPreferences(kp::PreferencesSet& set) override;

private:
    std::unique_ptr<kp::LambdaThreadLauncher> threadLauncher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ZelsResources)
};
