/*
 * Brings up what the plug-in instances of a process share, in a fixed sequence driven by
 * initialise(). Folders come first, then the installation check, the store, the preferences, the
 * catalog and the preset databases, because later steps read what earlier ones left behind. A
 * failing folder, installation or resource step ends the sequence, and the reason travels in one
 * process-wide message instead of an exception. The preset databases are more lenient: failing to
 * seed or open one does not stop the start-up. Derived classes take part through virtual hooks,
 * whose versions here let the sequence pass.
 */
#include "framework/core/resources/PluginResources.h"

#include "framework/core/preferences/CheckedPropertiesFile.h"
#include "framework/core/resources/UserFolders.h"
#include "framework/core/setup/Effect.h"
#include "framework/core/setup/PluginCatalog.h"
#include "framework/core/util/CompareVersionStrings.h"
#include "framework/presets/ParameterRangeClamp.h"
#include "framework/presets/XmlTextGuard.h"

#include "generated/InstallationSettings.h"

namespace kp
{
namespace
{
/** The plain ranges and defaults of every normalisable parameter of the catalog's effects,
    probed at the ends of the normalised range on a copy of each effect (the parameters
    convert through their effect). */
std::unique_ptr<ParameterRangeClamp> createRangeClamp(const PluginCatalog* catalog)
{
    // Keyed by parameter id alone, so when two effects use the same id the one created later
    // decides the range. A null catalog leaves the map empty.
    std::map<juce::String, ParameterRangeClamp::Range> ranges;

    if (catalog != nullptr)
    {
        for (const auto& effectId : catalog->getEffectIds())
        {
            const std::unique_ptr<Effect> effect(catalog->createEffect(effectId));

            for (int i = 0; effect != nullptr && i < effect->getNumParameters(); ++i)
            {
                auto* probe = effect->getParameter(i);

                if (!probe->isNormalisable())
                    continue;

                probe->setNormalisedValue(0.0f);
                const auto atZero = (double)probe->getValue();
                probe->setNormalisedValue(1.0f);
                const auto atOne = (double)probe->getValue();

                // The two ends are sorted because a range may run downwards: if 0.0 converts to 10
                // and 1.0 to -10, the stored range is -10 to 10.
                ranges[probe->getId()] = {juce::jmin(atZero, atOne), juce::jmax(atZero, atOne),
                                          (double)probe->getDefaultValue()};
            }
        }
    }

    return std::make_unique<ParameterRangeClamp>(std::move(ranges));
}

// A folder at the path counts as missing too, because existsAsFile() is false for it.
bool isMissingOrEmpty(const juce::File& file)
{
    return !file.existsAsFile() || file.getSize() == 0;
}

/** Copies source over target through a temporary file beside it, so that target is either
    the old file or a whole copy. */
bool copyOver(const juce::File& source, const juce::File& target)
{
    // The temporary file deletes itself on every return path. Comparing the sizes before the swap
    // keeps a short copy from replacing the target.
    juce::TemporaryFile temporary(target);
    return source.copyFileTo(temporary.getFile()) &&
           temporary.getFile().getSize() == source.getSize() &&
           temporary.overwriteTargetFileWithTemporary();
}
} // namespace

std::atomic<PluginResources*> PluginResources::instance{nullptr};

//==============================================================================
PluginResources::Settings::Settings()
    : baseFolder(getUserHomeFolder().getChildFile(".config")),
      systemFolder(juce::String::fromUTF8(generated::installation::systemFolder))
{
}

PluginResources::Settings& PluginResources::Settings::withPresetsPerBank(int numPresets)
{
    presetsPerBank = numPresets;
    return *this;
}

PluginResources::Settings&
PluginResources::Settings::withUserDatabaseSeededFromFactory(bool shouldSeed)
{
    seedUserDatabase = shouldSeed;
    return *this;
}

// Callers test useSharedFolder before using the result, as prepareFolders() does, since the empty
// file names no folder.
juce::File PluginResources::Settings::getSharedDataFolder() const
{
    if (useSharedFolder == 0)
        return {};

    return juce::File::getSpecialLocation(juce::File::commonDocumentsDirectory)
        .getChildFile(makerName)
        .getChildFile(productName);
}

juce::File PluginResources::Settings::getSystemDataFolder() const
{
    return systemFolder;
}

//==============================================================================
PluginResources::PluginResources(const Settings& s)
    : settings(s), displayScale((float)StuffRepository::getDisplayScale()),
      integerDisplayScale(juce::roundToInt(displayScale))
{
    // The exchange succeeds only while the pointer is null, so a second object leaves the first
    // one registered. The object is visible through getInstance() from here on, before
    // initialise() has run, which is why isInstanceInitialised() tests both conditions.
    PluginResources* none = nullptr;
    instance.compare_exchange_strong(none, this);
}

PluginResources::~PluginResources()
{
    // Clears the pointer only if it still names this object; destroying a second object must not
    // unregister the first.
    auto* self = this;
    instance.compare_exchange_strong(self, nullptr);

    // Spelled out so that the order does not depend on how the members are declared: preset
    // managers first, resource store last.
    factoryPresetManager.reset();
    userPresetManager.reset();
    preferencesSet.reset();
    catalog.reset();
    stuffRepository.reset();
}

bool PluginResources::isInstanceInitialised()
{
    const auto* resources = getInstance();
    return resources != nullptr && resources->isInitialised();
}

juce::String& PluginResources::getInitialisationErrorMessage()
{
    // A function-local static exists from its first use, so the text can be read without an
    // instance and outlives one whose start-up failed.
    static juce::String message;
    return message;
}

juce::File PluginResources::getUserDataFolder() const
{
    return settings.baseFolder.getChildFile(settings.makerName).getChildFile(settings.productName);
}

//==============================================================================
bool PluginResources::initialise()
{
    // The flag is set before any step runs, so a failed start-up is not retried on the same
    // object. After a successful first call a second one still returns false; isInitialised()
    // gives the real state.
    if (initialiseCalled)
        return false;

    initialiseCalled = true;

    // The order matters: the check reads a file from the system folder, which prepareFolders() has
    // just found to be a directory.
    if (!prepareFolders() || !checkInstallation())
        return false;

    stuffRepository = std::make_unique<StuffRepository>();

    if (!loadResources(*stuffRepository))
    {
        // Drops the partly filled store, so getStuffRepository() returns null after a failed load.
        stuffRepository.reset();
        return false;
    }

    resourcesLoaded(*stuffRepository);
    registerLookAndFeels(*stuffRepository);

    // Preferences exist before createCatalog() runs, so an override may read them. The catalog
    // must precede the databases, whose range clamps are built from it.
    createPreferences();
    catalog.reset(createCatalog());
    openPresetDatabases();

    initialised = finishInitialisation();
    return initialised;
}

bool PluginResources::prepareFolders()
{
    const auto userFolder = getUserDataFolder();

    // Must run before the loop below creates the user folder, because a migration applies only
    // when nothing exists at that path. The result is not needed: without a move the loop simply
    // creates a new folder.
    migrateUserFolder(userFolder, getUserHomeFolder(),
                      juce::File::getSpecialLocation(juce::File::userHomeDirectory));

    juce::Array<juce::File> writableFolders{userFolder};

    if (settings.useSharedFolder != 0)
        writableFolders.add(settings.getSharedDataFolder());

    for (const auto& folder : writableFolders)
    {
        if (!ensureWritableFolder(folder, settings.productName))
        {
            getInitialisationErrorMessage() =
                "Unable to create or access this folder:\n" + folder.getFullPathName();
            return false;
        }
    }

    // Unlike the folders above, this one is only looked up, not created, and needs no write
    // access.
    const auto systemFolder = getSystemDataFolder();

    if (!systemFolder.isDirectory())
    {
        getInitialisationErrorMessage() = "Unable to access this folder:\n" +
                                          systemFolder.getFullPathName() +
                                          "\nRepeat installation to fix the problem";
        return false;
    }

    return true;
}

bool PluginResources::checkInstallation()
{
    if (!settings.checkInstallation)
        return true;

    const auto infoFile = getSystemDataFolder().getChildFile(installationInfoFileName);
    std::unique_ptr<juce::XmlElement> info;

    juce::MemoryBlock infoBytes;

    // The size limit is tested before the file is read into memory. A missing, oversized,
    // unreadable or unparsable file leaves info null, and all four end in the same message below.
    if (infoFile.existsAsFile() && infoFile.getSize() <= maxSettingsFileBytes &&
        infoFile.loadFileAsData(infoBytes))
    {
        auto result = juce::Result::ok();
        info = XmlTextGuard::parse(infoBytes.getData(), infoBytes.getSize(), result);
    }

    if (info == nullptr)
    {
        getInitialisationErrorMessage() =
            "Installation seems to be corrupted.\nRe-run the installer to fix the problem.";
        return false;
    }

    const juce::String version(generated::installation::productVersion);
    const auto installed = info->getStringAttribute("installedVersion");

    if (installed == version)
        return true;

    // Equality alone decides whether loading goes on; the comparison only picks which installer to
    // name. With this build at 1.2.0 and 1.3.0 installed the text asks for 1.3.0, and with this
    // build at 1.4.0 it asks for 1.4.0.
    const auto newer = compareVersionStrings(version, installed) <= 0 ? installed : version;
    getInitialisationErrorMessage() =
        settings.productName + " cannot be loaded because this is version " + version +
        ", while the latest version installed on your system is " + installed + ".\n\nRun the " +
        settings.productName + " " + newer + " installer to fix the problem.";
    return false;
}

void PluginResources::createPreferences()
{
    preferencesSet = std::make_unique<PreferencesSet>();
    auto& set = *preferencesSet;
    const auto desktop = juce::File::getSpecialLocation(juce::File::userDesktopDirectory);

    set.registerPreference(PreferencesSet::confirmOverwritingPresetId, "confirmOverwritingPreset",
                           true, false);
    set.registerPreference(PreferencesSet::confirmLosingChangesId, "confirmLosingChanges", true,
                           false);
    set.registerPreference(PreferencesSet::lastDialogDirectoryId, "lastDialogDirectory",
                           desktop.getFullPathName(), false);
    set.registerPreference(PreferencesSet::showTooltipsId, "showTooltips", true, false);
    // Runs before load(), so the product's own preferences are known when the stored values are
    // read. Saving comes last, because saving before loading could put defaults over the user's
    // values.
    registerPreferences(set);

    const auto file = getUserDataFolder().getChildFile(PreferencesSet::fileName);
    set.setFile(&file);
    set.load();
    set.save();
}

void PluginResources::seedUserDatabase(const juce::File& userFile,
                                       const juce::File& factoryFile) const
{
    // The loop tests the file itself, not the result of copyOver(), so it ends as soon as the
    // database has content and never touches one that already had some.
    for (int attempt = 0; attempt < maxSeedAttempts && isMissingOrEmpty(userFile); ++attempt)
        copyOver(factoryFile, userFile);

    if (isMissingOrEmpty(userFile))
        juce::Logger::outputDebugString("Failed restoring the user preset database: " +
                                        userFile.getFullPathName());
}

void PluginResources::openPresetDatabases()
{
    const auto factoryFile = getSystemDataFolder().getChildFile(settings.factoryDatabaseFileName);
    const auto userFile = getUserDataFolder().getChildFile(settings.userDatabaseFileName);

    // Seeding comes before either manager opens its file, since it replaces the user file as a
    // whole.
    if (settings.seedUserDatabase)
        seedUserDatabase(userFile, factoryFile);

    factoryPresetManager =
        std::make_unique<PresetManager>(settings.productName, settings.presetsPerBank, factoryFile);

    // A manager whose database fails to open is closed but kept, so both preset manager getters
    // return an object after this step.
    if (!factoryPresetManager->open(false, true))
        factoryPresetManager->close(true);

    userPresetManager =
        std::make_unique<PresetManager>(settings.productName, settings.presetsPerBank, userFile);

    // An empty file holds no database either: give it the schema rather than fail to open it.
    if (isMissingOrEmpty(userFile))
        PresetManager::createDatabase(userFile);

    if (!userPresetManager->open(true, true))
        userPresetManager->close(true);

    // Imported presets reach the engine only with their values inside the catalog's ranges.
    factoryPresetManager->setContentSanitiser(createRangeClamp(catalog.get()));
    // Each manager gets a clamp of its own, as the returned unique_ptr has a single owner.
    userPresetManager->setContentSanitiser(createRangeClamp(catalog.get()));
}

//==============================================================================
bool PluginResources::loadResources(StuffRepository&)
{
    return true;
}

void PluginResources::resourcesLoaded(StuffRepository&) {}

void PluginResources::registerLookAndFeels(StuffRepository&) {}

void PluginResources::registerPreferences(PreferencesSet&) {}

PluginCatalog* PluginResources::createCatalog()
{
    // With no catalog, createRangeClamp() produces a clamp without ranges.
    return nullptr;
}

bool PluginResources::finishInitialisation()
{
    return true;
}

bool PluginResources::loadSystemArchive(StuffRepository& store, const juce::String& fileName,
                                        const juce::String& expectedMd5Hex,
                                        const juce::StringArray& requiredTypefaces)
{
    const auto file = getSystemDataFolder().getChildFile(fileName);

    // A loadResources() override can return this result directly: the message is already set on
    // failure, and false makes initialise() drop the store and stop.
    if (store.loadArchive(file, expectedMd5Hex, requiredTypefaces))
        return true;

    getInitialisationErrorMessage() = "unable to load: " + file.getFullPathName();
    return false;
}
} // namespace kp
