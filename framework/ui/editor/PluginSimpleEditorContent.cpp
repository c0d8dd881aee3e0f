/*
 * Runs an editor's start-up work in two stages. The constructor merges new factory banks at once
 * and remembers how many came, then registers with the core and queues an asynchronous update;
 * handleAsyncUpdate later shows the database alerts and the bank count, then refreshes. The split
 * is needed because the derived component is not yet built during this constructor, so the cast to
 * juce::Component would give null there.
 */
#include "framework/ui/editor/PluginSimpleEditorContent.h"

#include "framework/core/resources/PluginResources.h"
#include "framework/ui/platform/UiServices.h"

namespace kp
{
namespace
{
constexpr const char* errorTitle = "Zel MIRVANE error";
constexpr const char* factoryMalformedMessage =
    "Installation corrupted! The database of factory presets is malformed.\n\n"
    "Re-run the installer to fix the problem";
constexpr const char* factoryMissingMessage =
    "Installation corrupted! The database of factory presets is missing.\n\n"
    "Re-run the installer to fix the problem";
constexpr const char* userMalformedMessage =
    "The database of presets is malformed.\n\n"
    "Please send the following file to Calvenor for investigation:\n";
constexpr const char* userNotCreatedMessage =
    "The database of presets cannot be created.\n\n"
    "Check that you have write permissions for the following folder:\n";
constexpr const char* newBanksTitle = "New banks added!";
constexpr const char* newBanksMessage =
    " new factory banks have been found and\nhave been added at the bottom of your bank list";

/** True for the one caller that moves the flag from 0 to 1. */
bool claim(std::atomic<int>& flag)
{
    // Compare and write happen as one atomic step, so of two racing callers one sees 0 and the
    // other fails.
    int expected = 0;
    return flag.compare_exchange_strong(expected, 1);
}

PresetManager* openManager(PresetManager* manager)
{
    return manager != nullptr && manager->isOpen() ? manager : nullptr;
}
} // namespace

PluginSimpleEditorContent::AlertFlags& PluginSimpleEditorContent::AlertFlags::process()
{
    // Built on the first call and shared by the editors that pass no record of their own.
    static AlertFlags flags;
    return flags;
}

PluginSimpleEditorContent::PluginSimpleEditorContent(PluginCore& coreToFollow,
                                                     const Options& options)
    : core(coreToFollow),
      alertFlags(options.alertFlags != nullptr ? *options.alertFlags : AlertFlags::process())
{
    if (options.importNewFactoryBanks)
        newBankCount = importNewFactoryBanks();

    core.addListener(this);
    triggerAsyncUpdate();
}

PluginSimpleEditorContent::~PluginSimpleEditorContent()
{
    core.removeListener(this);
    cancelPendingUpdate();
}

void PluginSimpleEditorContent::stateLoaded(PluginCore*, int)
{
    refreshWidget();
}

void PluginSimpleEditorContent::handleAsyncUpdate()
{
    // Null when the derived class is not a component; the alerts then have no associated one.
    auto* associated = dynamic_cast<juce::Component*>(this);
    alertAboutDatabases(associated);

    if (newBankCount > 0)
    {
        // Cleared as it is read, so a later update does not announce the same banks again.
        const auto count = std::exchange(newBankCount, 0);
        UiServices::getInstance().showMessageAsync(
            newBanksTitle, juce::String(count) + newBanksMessage, associated);
    }

    refresh();
}

int PluginSimpleEditorContent::importNewFactoryBanks()
{
    auto* resources = PluginResources::getInstance();

    if (resources == nullptr)
        return 0;

    auto* user = openManager(resources->getUserPresetManager());
    auto* factory = openManager(resources->getFactoryPresetManager());

    if (user == nullptr || factory == nullptr)
        return 0;

    // Read before the merge, which can add banks.
    const auto hadNoBanks = user->getNumBanks() == 0;
    auto userVersion = -1;

    if (hadNoBanks)
    {
        userVersion = user->getCachedUserVersion();

        // A negative cached version is not taken as an answer; the database is read instead.
        if (userVersion < 0)
            userVersion = user->readUserVersion();
    }

    // Twelve banks merged into an empty database of version 0 are reported as 0; three merged into
    // one that had banks are reported as 3.
    const auto merged = user->importNewFactoryBanks(*factory, factoryBanksTargetVersionCode, true);

    // A database created just now takes the factory banks without being told of them.
    return hadNoBanks && userVersion == 0 ? 0 : merged;
}

void PluginSimpleEditorContent::alertAboutDatabases(juce::Component* associated)
{
    auto* resources = PluginResources::getInstance();

    if (resources == nullptr)
        return;

    auto& services = UiServices::getInstance();
    const auto* factory = resources->getFactoryPresetManager();
    const auto* user = resources->getUserPresetManager();

    // The claim comes last in the test, so an open database does not use up the one alert.
    if (factory != nullptr && !factory->isOpen() && claim(alertFlags.factoryDatabase))
        services.showMessageAsync(errorTitle,
                                  factory->getDatabaseFile().existsAsFile()
                                      ? factoryMalformedMessage
                                      : factoryMissingMessage,
                                  associated);

    if (user != nullptr && !user->isOpen() && claim(alertFlags.userDatabase))
    {
        const auto& file = user->getDatabaseFile();
        const auto malformed = file.existsAsFile();
        // An existing file that did not open counts as malformed and is shown itself; a missing
        // one cannot be shown, so its folder is.
        const auto place = malformed ? file : file.getParentDirectory();

        services.revealInFileManager(place);
        services.showMessageAsync(errorTitle,
                                  (malformed ? userMalformedMessage : userNotCreatedMessage) +
                                      place.getFullPathName(),
                                  associated);
    }
}
} // namespace kp
