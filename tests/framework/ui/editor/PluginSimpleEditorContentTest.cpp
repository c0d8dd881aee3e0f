/*
 * Tests which messages and folder reveals an editor content requests, depending on the state of
 * the factory and user databases. start() puts the database files into the wanted state and then
 * creates the resources and the core; openContent() creates a content, waits for its first refresh
 * and returns what the scripted UI services recorded. start() has to come first, because
 * openContent() dereferences the core. The alert flags live in the fixture and are shared by the
 * contents of one test, which is how a second opening can stay silent.
 */
#include "framework/core/processor/PluginCore.h"
#include "framework/ui/editor/PluginSimpleEditorContent.h"
#include "framework/ui/resources/StuffRepository.h"
#include "product/engine/Resources.h"
#include "support/MessageLoop.h"
#include "support/PresetFixtures.h"
#include "support/ScriptedUiServices.h"
#include "support/TemporaryInstallation.h"

#include <gtest/gtest.h>

namespace
{
using Kind = zeltest::ScriptedUiServices::Request::Kind;

/** A content that counts its refreshes. */
struct Content : juce::Component, kp::PluginSimpleEditorContent
{
    using kp::PluginSimpleEditorContent::PluginSimpleEditorContent;
    // The count is the signal openContent() waits for: it is 0 after construction and 1 once the
    // deferred work has run.
    void refresh() override { ++refreshes; }
    int refreshes = 0;
};

// The tests construct their contents directly on this core, so it offers no editor of its own.
struct PlainCore : kp::PluginCore
{
    PlainCore() : kp::PluginCore(Settings())
    {
        markConstructionComplete();
        getProcessorForCallbacks();
    }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
};

// States that start() can produce. For the factory database it acts on missing and garbage and
// otherwise leaves the installed file alone. For the user database it deletes the file first, so
// fine and missing both mean that no file exists when the resources start.
enum class Database
{
    fine,
    missing,
    garbage,
    blockedFolder, // its folder cannot be made: a file stands in its way
    freshlyCreated,
    olderWithBanks
};

class PluginSimpleEditorContentTest : public ::testing::Test
{
protected:
    PluginSimpleEditorContentTest() { kp::StuffRepository::setDisplayScale(1.0); }

    ~PluginSimpleEditorContentTest() override
    {
        core.reset();
        resources.reset();
    }

    // The ASSERT macros return from this method alone, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE to stop the test too. The files must be in place before the
    // resources are initialised from the settings at the end.
    void start(Database factory, Database user)
    {
        auto settings = installation.getSettings();
        const auto factoryFile =
            installation.getSystemFolder().getChildFile(settings.factoryDatabaseFileName);
        const auto userFolder = installation.getUserDataFolder();
        ASSERT_TRUE(userFolder.createDirectory().wasOk());

        if (factory == Database::missing)
            ASSERT_TRUE(factoryFile.deleteFile());
        else if (factory == Database::garbage)
            ASSERT_TRUE(factoryFile.replaceWithText("not a database"));

        if (user == Database::blockedFolder)
        {
            // With a plain file named "blocker", the path "blocker/presets.db" needs a folder
            // where that file already stands. The name is changed in the local copy of the
            // settings, which is the one handed to Resources.
            ASSERT_TRUE(userFolder.getChildFile("blocker").replaceWithText("a file"));
            settings.userDatabaseFileName = "blocker/presets.db";
        }

        userFile = userFolder.getChildFile(settings.userDatabaseFileName);
        // Clears what an earlier start() in the same test may have left. The result is ignored, as
        // there may be no file to delete.
        userFile.deleteFile();

        // The older database is a copy of the factory file with its user_version set to 1, so it
        // already holds banks when the merge is tried.
        if (user == Database::garbage)
            ASSERT_TRUE(userFile.replaceWithText("not a database either"));
        else if (user == Database::freshlyCreated)
            ASSERT_TRUE(kp::PresetManager::createDatabase(userFile));
        else if (user == Database::olderWithBanks)
            ASSERT_TRUE(factoryFile.copyFileTo(userFile) &&
                        zeltest::runSql(userFile, "PRAGMA user_version = 1"));

        resources = std::make_unique<Resources>(settings);
        resources->initialise();
        core = std::make_unique<PlainCore>();
    }

    /** The requests a new content makes on its first message-loop turn. */
    std::vector<zeltest::ScriptedUiServices::Request>
    openContent(bool importNewFactoryBanks = false)
    {
        // Without this the result would also hold the requests of an earlier opening.
        services.requests.clear();
        kp::PluginSimpleEditorContent::Options options;
        options.importNewFactoryBanks = importNewFactoryBanks;
        options.alertFlags = &alertFlags;
        Content content(*core, options);
        // Construction alone must not refresh; that is left to the message loop.
        EXPECT_EQ(content.refreshes, 0);
        EXPECT_TRUE(messageLoop.runUntil([&] { return content.refreshes == 1; }));

        // Asynchronous messages must name the content as their component, and other requests must
        // name none. This is checked here because the content dies on return, after which the
        // pointer may only be compared.
        for (const auto& request : services.requests)
            EXPECT_EQ(request.associated, request.kind == Kind::messageAsync ? &content : nullptr);

        // Returns a copy, which stays valid when the next call clears the list.
        return services.requests;
    }

    // Needs a successful start(), since it goes through the resources.
    int userBanks() const { return resources->getUserPresetManager()->getNumBanks(); }

    zeltest::ScopedMessageLoop messageLoop;
    zeltest::TemporaryInstallation installation;
    zeltest::ScriptedUiServices services;
    kp::PluginSimpleEditorContent::AlertFlags alertFlags;
    juce::File userFile;
    std::unique_ptr<Resources> resources;
    std::unique_ptr<PlainCore> core;
};

TEST_F(PluginSimpleEditorContentTest, HealthyDatabasesGiveNoAlert)
{
    ASSERT_NO_FATAL_FAILURE(start(Database::fine, Database::fine));
    EXPECT_TRUE(openContent().empty());
}

TEST_F(PluginSimpleEditorContentTest, AFactoryDatabaseThatDidNotOpenIsReportedOnce)
{
    for (const auto factory : {Database::missing, Database::garbage})
    {
        SCOPED_TRACE(factory == Database::missing ? "missing" : "garbage");
        // The flag is still set from the first round and would silence the second, so it is
        // cleared along with the old core and resources. The first round also deleted the factory
        // file; replaceWithText() creates it again for the garbage round.
        alertFlags.factoryDatabase = 0;
        core.reset();
        resources.reset();
        ASSERT_NO_FATAL_FAILURE(start(factory, Database::freshlyCreated));

        const auto requests = openContent();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].title, "Zel MIRVANE error");
        EXPECT_EQ(requests[0].message,
                  juce::String("Installation corrupted! The database of factory presets is ") +
                      (factory == Database::missing ? "missing" : "malformed") +
                      ".\n\nRe-run the installer to fix the problem");

        // The same alertFlags are passed again, and they remember that the fault was shown.
        EXPECT_TRUE(openContent().empty()) << "a second editor shows nothing";
    }
}

TEST_F(PluginSimpleEditorContentTest, ADamagedUserDatabaseIsRevealedAndReported)
{
    ASSERT_NO_FATAL_FAILURE(start(Database::fine, Database::garbage));

    const auto requests = openContent();
    ASSERT_EQ(requests.size(), 2u);
    // The file is revealed before the message that asks for it appears.
    EXPECT_EQ(requests[0].kind, Kind::reveal);
    EXPECT_EQ(requests[0].file, userFile);
    EXPECT_EQ(requests[1].kind, Kind::messageAsync);
    EXPECT_EQ(requests[1].title, "Zel MIRVANE error");
    EXPECT_EQ(requests[1].message, "The database of presets is malformed.\n\nPlease send the "
                                   "following file to Calvenor for investigation:\n" +
                                       userFile.getFullPathName());

    EXPECT_TRUE(openContent().empty());
}

TEST_F(PluginSimpleEditorContentTest, AUserDatabaseThatCannotBeCreatedRevealsItsFolder)
{
    // Both databases fail here, which shows the order: the factory message, then the reveal, then
    // the user message.
    ASSERT_NO_FATAL_FAILURE(start(Database::missing, Database::blockedFolder));

    const auto requests = openContent();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_TRUE(requests[0].message.contains("factory presets is missing")) << "the factory first";
    EXPECT_EQ(requests[1].kind, Kind::reveal);
    // There is no user file to show in this case, so the request names the folder it should have
    // been in.
    EXPECT_EQ(requests[1].file, userFile.getParentDirectory());
    EXPECT_EQ(requests[2].message, "The database of presets cannot be created.\n\nCheck that you "
                                   "have write permissions for the following folder:\n" +
                                       userFile.getParentDirectory().getFullPathName());

    EXPECT_TRUE(openContent().empty());
}

TEST_F(PluginSimpleEditorContentTest, MergedFactoryBanksAreAnnouncedUnlessTheDatabaseIsNew)
{
    ASSERT_NO_FATAL_FAILURE(start(Database::fine, Database::olderWithBanks));
    const auto banksBefore = userBanks();

    // An opening without the option must also leave the merge to be done later, as the next call
    // proves.
    EXPECT_TRUE(openContent(false).empty());
    EXPECT_EQ(userBanks(), banksBefore) << "nothing merged without the option";

    const auto requests = openContent(true);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].title, "New banks added!");
    EXPECT_EQ(requests[0].message, "1 new factory banks have been found and\nhave been added at "
                                   "the bottom of your bank list");
    // The announced number matches the change in the database: one bank more than before.
    EXPECT_EQ(userBanks(), banksBefore + 1);

    EXPECT_TRUE(openContent(true).empty()) << "up to date now";
}

TEST_F(PluginSimpleEditorContentTest, ANewUserDatabaseTakesTheFactoryBanksSilently)
{
    ASSERT_NO_FATAL_FAILURE(start(Database::fine, Database::freshlyCreated));
    ASSERT_EQ(userBanks(), 0);

    // The merge itself still happens: the count goes from 0 to 1 with no request made.
    EXPECT_TRUE(openContent(true).empty());
    EXPECT_EQ(userBanks(), 1);
}
} // namespace
