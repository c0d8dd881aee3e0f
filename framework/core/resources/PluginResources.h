#pragma once

#include "framework/core/setup/PluginCatalog.h"
#include "framework/core/preferences/PreferencesSet.h"
#include "framework/core/resources/UserFolders.h"
#include "framework/presets/PresetManager.h"
#include "framework/ui/resources/StuffRepository.h"

#include <atomic>
#include <memory>

namespace kp
{
/** The resources every plug-in instance of the process shares: the user and system folders,
    the check of the installation, the resource store, the preferences, the catalog of effects
    and the factory and user preset databases.

    The product derives from it and fills in the hooks. The first core creates it through the
    product's factory and the last core deletes it; the first object built becomes the global
    instance.

    Threading: built, initialised and destroyed on the message thread; afterwards the getters
    may be called from any thread (nothing they return changes after initialise). */
class PluginResources
{
public:
    /** Construction settings, chosen by the product and copied into the resources. */
    struct Settings
    {
        /** The defaults: the user folders under the account's home folder + ".config", the
            maker "Calvenor", the product "Zel MIRVANE" and the build's system folder. */
        Settings();

        Settings& withPresetsPerBank(int numPresets);
        Settings& withUserDatabaseSeededFromFactory(bool shouldSeed);

        /** The common documents folder + maker + product when useSharedFolder is set, else an
            empty file. */
        juce::File getSharedDataFolder() const;

        /** The folder of the installed files (systemFolder). */
        juce::File getSystemDataFolder() const;

        /** Parent of the maker's folder of the user data folder. */
        juce::File baseFolder;
        juce::String makerName{"Calvenor"};
        juce::String productName{"Zel MIRVANE"};
        /** When non-zero the shared data folder must be writable as well. */
        juce::int32 useSharedFolder = 0;
        /** Handed to both preset managers; 0 means banks of any size. */
        juce::int32 presetsPerBank = 128;
        /** When set, a missing or empty user database is copied from the factory database. */
        bool seedUserDatabase = false;
        bool checkInstallation = true;
        juce::String factoryDatabaseFileName{"factory-presets.db"};
        juce::String userDatabaseFileName{"presets.db"};
        /** The folder of installation-info.xml, the factory database and the archives; the
            build setting ZEL_SYSTEM_FOLDER by default. */
        juce::File systemFolder;
    };

    /** The installation-info.xml file of the system data folder. */
    static constexpr const char* installationInfoFileName = "installation-info.xml";
    /** How many times an empty user database is copied from the factory database. */
    static constexpr int maxSeedAttempts = 5;

    /** Becomes the global instance when there is none yet. Reads the display scale. */
    explicit PluginResources(const Settings& settings);

    /** Stops being the global instance, then deletes the factory and user preset managers,
        the preferences (which save themselves), the catalog and the resource store. */
    virtual ~PluginResources();

    /** Runs the start-up sequence once: folders, installation check, resource store,
        preferences, catalog, preset databases, finishInitialisation(). A failing step sets
        getInitialisationErrorMessage() (the hooks set it themselves when they want to) and
        stops the sequence. Returns the result, which isInitialised() keeps; a second call
        does nothing and returns false. Message thread. */
    bool initialise();

    bool isInitialised() const noexcept { return initialised; }

    /** True when a global instance exists and is initialised. */
    static bool isInstanceInitialised();

    /** The global instance; null before the first construction and after its destruction. */
    static PluginResources* getInstance() noexcept { return instance.load(); }

    /** The text of the last failed start-up step, one for the process. Message thread. */
    static juce::String& getInitialisationErrorMessage();

    const Settings& getSettings() const noexcept { return settings; }

    /** baseFolder + maker + product. */
    juce::File getUserDataFolder() const;
    juce::File getSystemDataFolder() const { return settings.getSystemDataFolder(); }

    /** Null until initialise created them (and the store also when loadResources failed). */
    StuffRepository* getStuffRepository() const noexcept { return stuffRepository.get(); }
    PluginCatalog* getCatalog() const noexcept { return catalog.get(); }
    PreferencesSet* getPreferencesSet() const noexcept { return preferencesSet.get(); }
    /** The read-write user database. */
    PresetManager* getUserPresetManager() const noexcept { return userPresetManager.get(); }
    /** The read-only factory database. */
    PresetManager* getFactoryPresetManager() const noexcept { return factoryPresetManager.get(); }

    /** The primary display's scale factor when the object was built, 1 without a display. */
    float getDisplayScale() const noexcept { return displayScale; }
    /** getDisplayScale() rounded to an integer. */
    int getIntegerDisplayScale() const noexcept { return integerDisplayScale; }

protected:
    /** Fills the new store; false fails the start-up. */
    virtual bool loadResources(StuffRepository& store);
    /** Called after loadResources succeeded. */
    virtual void resourcesLoaded(StuffRepository& store);
    /** Adds the product's look-and-feels to the store. */
    virtual void registerLookAndFeels(StuffRepository& store);
    /** Registers the family's and product's preferences after the framework's. */
    virtual void registerPreferences(PreferencesSet& set);
    /** The product's catalog, owned by the resources; may be null. */
    virtual PluginCatalog* createCatalog();
    /** The last step of the start-up; its result is initialise()'s. */
    virtual bool finishInitialisation();

    /** Loads an enciphered archive of the system data folder into store. It must have the
        expected MD5 digest and decipher to an archive holding every required typeface. On
        failure the initialisation error message becomes "unable to load: " + the file's full
        path and false is returned. */
    bool loadSystemArchive(StuffRepository& store, const juce::String& fileName,
                           const juce::String& expectedMd5Hex,
                           const juce::StringArray& requiredTypefaces);

private:
    bool prepareFolders();
    bool checkInstallation();
    void createPreferences();
    void seedUserDatabase(const juce::File& userFile, const juce::File& factoryFile) const;
    void openPresetDatabases();

    static std::atomic<PluginResources*> instance;

    const Settings settings;
    bool initialised = false;
    bool initialiseCalled = false;
    std::unique_ptr<StuffRepository> stuffRepository;
    std::unique_ptr<PluginCatalog> catalog;
    std::unique_ptr<PreferencesSet> preferencesSet;
    std::unique_ptr<PresetManager> userPresetManager;
    std::unique_ptr<PresetManager> factoryPresetManager;
    float displayScale = 1.0f;
    int integerDisplayScale = 1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginResources)
};
} // namespace kp
