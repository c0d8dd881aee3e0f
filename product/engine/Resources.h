#pragma once

#include "product/engine/ZelsResources.h"

/** The product's global resources: banks of any size, a user database seeded from the factory
    one, the interface archive, the product's look-and-feels and preferences, and its catalog.
    Built, initialised and destroyed on the message thread. */
class Resources : public ZelsResources
{
public:
    /** Ids of the product's preferences. */
    enum PreferenceId
    {
        meterCalibrationId = 1,
        wheelsAnimationModeId = 2
    };

    /** The product's settings on top of folders: the defaults (the account's and the build's
        folders) unless the caller chooses others. */
    explicit Resources(const Settings& folders = Settings());

    /** The interface archive of the system folder. Its expected digest is the installed
        archive's, which the build makes. */
    static constexpr const char* interfaceArchiveFileName = "box_main.bin";
    /** The typefaces the product's look-and-feels take from the interface archive. */
    static const juce::StringArray& getRequiredTypefaces();

protected:
    /** The interface archive "box_main.bin" of the system folder; false fails the start-up
        with "unable to load: " and its path. */
    bool loadResources(kp::StuffRepository& store) override;
    /** "/interface" (the product's look-and-feel) and "/wheels-popup" (the menus of the tape
        wheels). */
    void registerLookAndFeels(kp::StuffRepository& store) override;
    /** The family's preferences, then "meterCalibration" 986000 and "wheelsAnimationMode" 1. */
    void registerPreferences(kp::PreferencesSet& set) override;
    /** The product's Catalog. */
    kp::PluginCatalog* createCatalog() override;

private:
    /** The given settings with banks of any size and a user database seeded from the factory
        database. */
    static Settings withProductSettings(Settings settings);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Resources)
};
