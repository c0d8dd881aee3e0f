/*
 * Exercises a preset database class through its public calls and, beside them, through plain SQL
 * on the same file, so that the cache in memory and the rows on disk are checked apart from each
 * other. Many tests start from a filled database in a temporary folder, edit it through a manager,
 * then compare return values, messages, listener calls and stored rows. Two parameterised suites
 * run one test body over a table of damaged files and over a table of edits. Later tests provoke
 * failure from outside the manager with a second SQLite connection, a killed process or rows
 * altered while the manager is closed.
 */
#include "framework/presets/PresetManager.h"

#include "framework/presets/BinaryXml.h"

#include "support/PresetFixtures.h"
#include "support/RegressionInputs.h"
#include "support/TemporaryFolder.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using kp::PresetManager;
using zeltest::makeBankData;
using zeltest::makeStateContent;
using zeltest::presetProductName;
using zeltest::querySql;
using zeltest::runSql;

namespace
{
// Googletest builds a new fixture object for each test, so no test sees the folder or database of
// another. The database file does not exist until a test creates it.
class PresetManagerTest : public ::testing::Test
{
protected:
    // JUCE creates its message manager on the first call and takes the calling thread as the
    // message thread, so this has to happen before a test builds a preset manager.
    void SetUp() override { juce::MessageManager::getInstance(); }

    // Only names the path; nothing is created here, which lets tests check that a failed call left
    // no file behind.
    juce::File databaseFile() const { return folder.getChildFile("presets.db"); }

    // The manager comes back closed. A presetsPerBank of 0 allows banks of any size, while a
    // positive number gives every bank exactly that many slots.
    std::unique_ptr<PresetManager> makeManager(int presetsPerBank = 0) const
    {
        return std::make_unique<PresetManager>(presetProductName, presetsPerBank, databaseFile());
    }

    /** A new writable database holding banks "A", "B", "C" with 4, 2 and 1 presets. */
    std::unique_ptr<PresetManager> makeFilledManager()
    {
        // These are EXPECT checks because googletest's ASSERT macros return without a value and so
        // cannot be used in a function that returns one.
        EXPECT_TRUE(PresetManager::createDatabase(databaseFile()));
        auto manager = makeManager();
        EXPECT_TRUE(manager->open(true, false));
        // Banks A, B and C get the seeds 10, 20 and 30. Tests that compare stored content rely on
        // this: slot 2 of bank A holds makeStateContent(12).
        int seed = 0;

        // Index -1 appends, so the order of this list becomes the bank order. Just the first
        // element spells out std::pair, and the other braces convert to it.
        for (const auto& [name, count] : {std::pair{"A", 4}, {"B", 2}, {"C", 1}})
            EXPECT_TRUE(manager->insertBankData(-1, makeBankData(name, count, seed += 10), false));

        return manager;
    }

    /** The filled database, changed by the SQL while closed, then opened writable again. */
    std::unique_ptr<PresetManager> makeFilledManagerChangedBy(const juce::String& sql)
    {
        // The manager must be closed while the rows change underneath it, as it answers from a
        // cache. The open that follows reads the changed rows and applies whatever opening does to
        // them.
        auto manager = makeFilledManager();
        manager->close(false);
        EXPECT_TRUE(runSql(databaseFile(), sql));
        EXPECT_TRUE(manager->open(true, false));
        return manager;
    }

    // Asks the manager and not the file, so the result shows the order held in the cache. Tests
    // that care about the stored order query bankindex as well.
    static juce::StringArray bankNames(const PresetManager& manager)
    {
        juce::StringArray names;

        for (int bank = 0; bank < manager.getNumBanks(); ++bank)
            names.add(manager.getBankName(bank));

        return names;
    }

    // As a member it outlives the managers that are local to a test body, so the folder is still
    // there when they are destroyed.
    zeltest::TemporaryFolder folder;
};

//==============================================================================
TEST_F(PresetManagerTest, CreateDatabaseWritesTheExactSchemaAndUserVersionZero)
{
    ASSERT_TRUE(PresetManager::createDatabase(databaseFile()));

    // SQLite keeps the text of each CREATE statement, so this compares it character by character,
    // and ordering by rowid gives the order of creation. The deferred foreign keys matter to other
    // tests: a broken reference is reported at COMMIT and not by the statement that causes it.
    EXPECT_EQ(
        querySql(databaseFile(), "SELECT sql FROM sqlite_master ORDER BY rowid"),
        "CREATE TABLE banks(bankid INTEGER PRIMARY KEY,bankindex INTEGER NOT NULL,name "
        "VARCHAR(255) NOT NULL,created_with_version_code INTEGER NOT NULL,allow_condition "
        "TEXT NOT NULL DEFAULT '')\n"
        "CREATE TABLE presetcontents(contentid INTEGER PRIMARY KEY,content BLOB NOT NULL)\n"
        "CREATE TABLE presets(presetid INTEGER PRIMARY KEY,bankid INTEGER NOT NULL,presetindex "
        "INTEGER NOT NULL,name VARCHAR(255) NOT NULL,flag INTEGER DEFAULT 0,contentid "
        "INTEGER,FOREIGN KEY(bankid) REFERENCES banks(bankid) DEFERRABLE INITIALLY "
        "DEFERRED,FOREIGN KEY(contentid) REFERENCES presetcontents(contentid) DEFERRABLE "
        "INITIALLY DEFERRED)");
    EXPECT_EQ(querySql(databaseFile(), "PRAGMA user_version"), "0");

    auto manager = makeManager();
    ASSERT_TRUE(manager->open(true, false));
    // 0 is a real version here, while a manager that has not opened anything reports -1.
    EXPECT_EQ(manager->getCachedUserVersion(), 0);
    EXPECT_EQ(manager->getNumBanks(), 0);
    EXPECT_TRUE(manager->isWritable());
}

TEST_F(PresetManagerTest, CreateDatabaseFailsWithoutItsFolderAndOverAnExistingSchema)
{
    // SQLite can create a missing file but not a missing folder, so the call has to fail and leave
    // nothing at the path.
    const auto missing = folder.getChildFile("no/such/folder/presets.db");
    EXPECT_FALSE(PresetManager::createDatabase(missing));
    EXPECT_FALSE(missing.exists());

    // A second creation fails on the existing tables and must not remove the file.
    auto manager = makeFilledManager();
    // createDatabase is static and works on the file by itself, so the manager lets go of it
    // first.
    manager->close(false);
    EXPECT_FALSE(PresetManager::createDatabase(databaseFile()));
    ASSERT_TRUE(manager->open(true, false));
    EXPECT_EQ(bankNames(*manager), juce::StringArray({"A", "B", "C"}));
}

TEST_F(PresetManagerTest, OpeningNeverCreatesTheFile)
{
    // Both modes are tried because a read-write open in SQLite can be asked to create the file,
    // and here neither mode may do so.
    auto manager = makeManager();
    EXPECT_FALSE(manager->open(true, false));
    EXPECT_FALSE(manager->open(false, false));
    EXPECT_FALSE(databaseFile().exists());
    EXPECT_FALSE(manager->isOpen());
    EXPECT_EQ(manager->getCachedUserVersion(), -1);
}

TEST_F(PresetManagerTest, OlderLayoutGainsTheMissingColumnsWhenOpenedWritable)
{
    // The banks table lacks created_with_version_code and allow_condition. Bank rows are inserted
    // before those columns exist, so the open has to find values for them.
    ASSERT_TRUE(
        runSql(databaseFile(),
               "CREATE TABLE banks(bankid INTEGER PRIMARY KEY,bankindex INTEGER NOT NULL,"
               "name VARCHAR(255) NOT NULL);"
               "CREATE TABLE presetcontents(contentid INTEGER PRIMARY KEY,content BLOB NOT NULL);"
               "CREATE TABLE presets(presetid INTEGER PRIMARY KEY,bankid INTEGER NOT NULL,"
               "presetindex INTEGER NOT NULL,name VARCHAR(255) NOT NULL,flag INTEGER DEFAULT 0,"
               "contentid INTEGER);"
               "INSERT INTO banks VALUES (1, 0, 'Old one'), (2, 1, 'Old two');"
               "INSERT INTO presetcontents VALUES (1, x'00');"
               "INSERT INTO presets VALUES (1, 2, 0, 'Kept', 3, 1);"
               "PRAGMA user_version = 65544;"));

    auto manager = makeManager();
    ASSERT_TRUE(manager->open(true, false));

    // The version column is filled from the file's user_version, 65544. The brackets make an empty
    // string visible, and typeof tells it from NULL and shows that the number was stored as an
    // integer.
    EXPECT_EQ(querySql(databaseFile(),
                       "SELECT name, created_with_version_code, "
                       "typeof(created_with_version_code), '[' || allow_condition "
                       "|| ']', typeof(allow_condition) FROM banks ORDER BY bankid"),
              "Old one|65544|integer|[]|text\nOld two|65544|integer|[]|text");
    EXPECT_EQ(bankNames(*manager), juce::StringArray({"Old one", "Old two"}));
    EXPECT_EQ(manager->getBankCreatedWithVersionCode(1), 65544);
    // The preset belongs to bankid 2, whose bankindex is 1, so the manager finds it in bank 1.
    EXPECT_EQ(manager->getPresetName(1, 0), "Kept");
    EXPECT_EQ(manager->getPresetFlag(1, 0), 3);
    EXPECT_EQ(manager->getCachedUserVersion(), 65544);
}

TEST_F(PresetManagerTest, DatabaseOfANewerVersionOpensAndKeepsItsData)
{
    // 196608 is above the 65544 used elsewhere in these tests, and the extra column and table are
    // unknown to the manager. None of this may stop it from opening the file.
    auto manager =
        makeFilledManagerChangedBy("ALTER TABLE banks ADD COLUMN colour INTEGER DEFAULT 7;"
                                   "CREATE TABLE futuretable(x);"
                                   "PRAGMA user_version = 196608;");
    EXPECT_EQ(manager->getCachedUserVersion(), 196608);
    EXPECT_EQ(bankNames(*manager), juce::StringArray({"A", "B", "C"}));
    // The edit has to update the row in place. If the bank were written anew from the cache, the
    // value 7 in the unknown column would depend on its default and not on what was stored.
    EXPECT_TRUE(manager->setBankName(0, "A2", false));
    EXPECT_EQ(querySql(databaseFile(), "SELECT name, colour FROM banks WHERE bankindex = 0"),
              "A2|7");
}

//==============================================================================
struct DamagedFileCase
{
    // Becomes the last part of the test's name, so it must be unique within the table and a valid
    // name for googletest, which rules out spaces.
    const char* name;
    // Receives the path of a filled database that no manager holds any more and spoils or replaces
    // the file there.
    std::function<void(const juce::File&)> damage;
};

class DamagedDatabaseTest : public PresetManagerTest,
                            public ::testing::WithParamInterface<DamagedFileCase>
{
protected:
    /** The file's bytes without the header's change counters, which the write test of a
        read-write open advances without changing any data. */
    static juce::MemoryBlock withoutChangeCounters(juce::MemoryBlock data)
    {
        // The SQLite header is 100 bytes long and both ranges below, 24 to 27 and 92 to 99, lie
        // inside it. Shorter files, such as the empty one and the plain text, are compared as they
        // are, since clearing would write past their end.
        if (data.getSize() >= 100)
        {
            std::memset(data.begin() + 24, 0, 4); // file change counter
            std::memset(data.begin() + 92, 0, 8); // version-valid-for and library version
        }

        return data;
    }
};

TEST_P(DamagedDatabaseTest, DoesNotOpenSendsNothingAndLeavesTheFileAsItWas)
{
    {
        // The extra scope destroys this manager before the file is damaged, so no open connection
        // can write to it afterwards.
        auto manager = makeFilledManager();
    }

    GetParam().damage(databaseFile());
    juce::MemoryBlock before;
    // Taken after the damage, so the comparison at the end is with the damaged bytes and not with
    // the healthy database.
    databaseFile().loadFileAsData(before);

    // The third pair matters most for the comparison of bytes: with fixed slots a writable open
    // may repair rows, and it must not keep a half-done repair in a file it then refuses.
    for (const auto [readWrite, presetsPerBank] : {std::pair{true, 0}, {false, 0}, {true, 128}})
    {
        auto manager = makeManager(presetsPerBank);
        zeltest::ActionMessageRecorder messages(*manager);
        zeltest::ListenerRecorder listener;
        manager->addListener(&listener);

        // The second argument asks for an announcement, yet a failed open has nothing to announce,
        // so messages and listener calls must both stay empty.
        EXPECT_FALSE(manager->open(readWrite, true)) << (readWrite ? "read-write" : "read-only");
        EXPECT_FALSE(manager->isOpen());
        EXPECT_FALSE(manager->isWritable());
        EXPECT_EQ(manager->getNumBanks(), 0);
        EXPECT_FALSE(manager->insertBank(-1, "New", {}, true));
        EXPECT_TRUE(messages.take().isEmpty());
        EXPECT_TRUE(listener.calls.isEmpty());
        // The listener is declared after the manager and is destroyed before it, so it has to be
        // taken off the list while it still exists.
        manager->removeListener(&listener);
    }

    juce::MemoryBlock after;
    databaseFile().loadFileAsData(after);
    EXPECT_TRUE(withoutChangeCounters(before) == withoutChangeCounters(after));
}

INSTANTIATE_TEST_SUITE_P(
    BadFiles, DamagedDatabaseTest,
    ::testing::Values(
        DamagedFileCase{"ZeroLength", [](const juce::File& f) { f.replaceWithData(nullptr, 0); }},
        DamagedFileCase{"NotADatabase", [](const juce::File& f)
                        { f.replaceWithText("just some text, no tables"); }},
        DamagedFileCase{"DamagedHeader",
                        [](const juce::File& f)
                        {
                            juce::MemoryBlock data;
                            f.loadFileAsData(data);
                            // Overwrites just the header, including the signature SQLite looks for
                            // first. The pages behind it keep their content.
                            std::memset(data.getData(), 0x5a, 100);
                            f.replaceWithData(data.getData(), data.getSize());
                        }},
        DamagedFileCase{"Truncated",
                        [](const juce::File& f)
                        {
                            juce::MemoryBlock data;
                            f.loadFileAsData(data);
                            // The header and the first pages survive while the rest is gone, so
                            // the file still looks like a database at its start.
                            f.replaceWithData(data.getData(), data.getSize() / 2);
                        }},
        DamagedFileCase{"UserVersionMinusOne",
                        [](const juce::File& f) { runSql(f, "PRAGMA user_version = -1"); }},
        DamagedFileCase{
            "NoTables", [](const juce::File& f)
            { runSql(f, "DROP TABLE presets; DROP TABLE presetcontents; DROP TABLE banks"); }},
        DamagedFileCase{
            "DamagedTree",
            [](const juce::File& f)
            {
                // Its fixed-slot repair once never ended.
                zeltest::getRegressionInput("preset_db-fixed-slot-repair-endless.db").copyFileTo(f);
            }},
        DamagedFileCase{"DamagedTreeWithoutContents",
                        [](const juce::File& f) {
                            zeltest::getRegressionInput("preset_db-fixed-slot-repair-endless-2.db")
                                .copyFileTo(f);
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresetManagerTest, ReadOnlyFileOpensOnlyForReading)
{
    {
        auto manager = makeFilledManager();
    }

    ::chmod(folder.getFolder().getFullPathName().toRawUTF8(), 0755);
    ::chmod(databaseFile().getFullPathName().toRawUTF8(), 0444);
    // With the folder at 0755 and the file at 0444, another user can reach and read the file but
    // cannot write to it.
    const auto file = databaseFile();

    // Root may write to a file whatever its mode bits say, so the check has to run as another
    // user. The lambda reports by number: 1 means the writable open was not refused cleanly, 2
    // that reading failed, 3 that an edit was accepted, and 0 that all went as expected.
    const auto result = zeltest::runUnprivileged(
        [&file]
        {
            PresetManager manager(presetProductName, 0, file);

            // A refused read-write open must leave the manager closed and not fall back to
            // reading.
            if (manager.open(true, false) || manager.isOpen() || manager.isWritable())
                return 1;

            // The same object is used again, which shows that a failed open does not prevent a
            // later one.
            if (!manager.open(false, false) || manager.isWritable() || manager.getNumBanks() != 3)
                return 2;

            return manager.setBankName(0, "changed", false) ? 3 : 0;
        });

    // No value means that the lambda could not be run as such a user, which says nothing about the
    // manager, so the test is skipped and not failed.
    if (!result.has_value())
        GTEST_SKIP() << "cannot run as an unprivileged user here";

    EXPECT_EQ(*result, 0);
    EXPECT_EQ(querySql(databaseFile(), "SELECT name FROM banks WHERE bankindex = 0"), "A");
}

//==============================================================================
TEST_F(PresetManagerTest, ClosedManagerAnswersWithItsDefaultsAndRefusesEdits)
{
    auto manager = makeFilledManager();
    zeltest::ActionMessageRecorder messages(*manager);
    manager->close(true);
    EXPECT_EQ(messages.take(), juce::StringArray({"pm_dc"}));

    juce::MemoryBlock content;
    int bank = 7, preset = 9;
    // Without a database every query answers as if nothing were there: counts and flags are 0, ids
    // and version codes are -1, banks and presets are empty, and no bank is allowed.
    EXPECT_EQ(manager->getNumBanks(), 0);
    EXPECT_EQ(manager->getBankName(0), juce::String());
    EXPECT_EQ(manager->getBankCreatedWithVersionCode(0), -1);
    EXPECT_FALSE(manager->isBankAllowed(0));
    EXPECT_TRUE(manager->isBankEmpty(0, true));
    EXPECT_EQ(manager->getNumPresets(0), 0);
    EXPECT_TRUE(manager->isPresetEmpty(0, 0));
    EXPECT_EQ(manager->getPresetFlag(0, 0), 0);
    EXPECT_EQ(manager->getPresetId(0, 0), -1);
    EXPECT_FALSE(manager->getPresetContent(0, 0, content));
    EXPECT_FALSE(manager->findPreset(1, bank, preset));
    EXPECT_EQ(manager->createPresetXml(0, 0, false), nullptr);
    // The last argument asks for a message, so the empty recorder below shows that a refused edit
    // stays silent.
    EXPECT_FALSE(manager->insertBank(-1, "x", {}, true));
    EXPECT_FALSE(manager->setBankName(0, "x", true));
    EXPECT_TRUE(messages.take().isEmpty());
}

TEST_F(PresetManagerTest, ReadOnlyManagerQueriesButRefusesEveryEdit)
{
    // The temporary manager is closed and then destroyed at the end of this statement, so the
    // read-only manager is the only one on the file.
    makeFilledManager()->close(false);
    auto manager = makeManager();
    ASSERT_TRUE(manager->open(false, true));
    EXPECT_FALSE(manager->isWritable());
    EXPECT_EQ(bankNames(*manager), juce::StringArray({"A", "B", "C"}));

    const auto content = makeStateContent(1);
    // The indices in these calls all fit the filled database, so the same edits would succeed on a
    // writable manager and the refusal comes from the mode alone.
    EXPECT_FALSE(manager->insertBank(-1, "x", {}, false));
    EXPECT_FALSE(manager->insertBankData(-1, makeBankData("x", 1), false));
    EXPECT_FALSE(manager->deleteBank(0, false));
    EXPECT_FALSE(manager->moveBank(0, 1, false));
    EXPECT_FALSE(manager->setPresetContent(0, 0, content, false));
    EXPECT_FALSE(manager->insertPreset(0, 0, "x", 0, &content, true, false));
    EXPECT_EQ(manager->getNumPresets(0), 4);
}

//==============================================================================
struct EditCase
{
    const char* name;
    // Runs on a freshly filled, writable manager and must ask for notification, since the test
    // expects a message.
    std::function<bool(PresetManager&)> edit;
    // The full text of the one message expected: a code, then the indices joined by semicolons.
    // Moving bank 0 to 2 gives "pm_bm;0;2".
    const char* message;
    // The same event as the listener recorder writes it, with the method name and its indices:
    // "bankMoved 0 2" for that move.
    const char* listenerCall;
};

class PresetManagerEditTest : public PresetManagerTest,
                              public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(PresetManagerEditTest, SendsItsMessageAndCallsListenersAfterTheReload)
{
    auto manager = makeFilledManager();
    zeltest::ActionMessageRecorder messages(*manager);
    messages.take();

    // The listener sees the cache already reloaded: it records the bank count it finds.
    struct CountingListener : zeltest::ListenerRecorder
    {
        PresetManager* manager = nullptr;
        // Stays at -1 unless bankInserted is called, which tells the check below whether the case
        // inserted a bank.
        int banksSeen = -1;
        void bankInserted(PresetManager& m, int b) override
        {
            banksSeen = m.getNumBanks();
            // Passes the call on to the recorder; without this the override would swallow it and
            // the list of calls would be empty.
            ListenerRecorder::bankInserted(m, b);
        }
    } listener;

    manager->addListener(&listener);
    ASSERT_TRUE(GetParam().edit(*manager));

    // Comparing whole lists also catches a second message or call, not just a missing one.
    EXPECT_EQ(messages.take(), juce::StringArray({GetParam().message}));
    EXPECT_EQ(listener.calls, juce::StringArray({GetParam().listenerCall}));

    // Applies to the cases that insert a bank. The three filled banks and the new one make 4; a
    // count of 3 would mean that the listener ran before the cache was reloaded.
    if (listener.banksSeen >= 0)
        EXPECT_EQ(listener.banksSeen, 4);

    manager->removeListener(&listener);
}

// Has static storage, so the lambdas in the table can use it and take its address without
// capturing it.
const auto someContent = makeStateContent(99);

// The expected indices are those the edit really used, not the arguments. insertBank at 40 reports
// 3 because banks 0 to 2 exist, and insertPreset at -1 in bank 1 reports slot 2, just after its
// two presets.
INSTANTIATE_TEST_SUITE_P(
    Edits, PresetManagerEditTest,
    ::testing::Values(
        EditCase{"InsertBankAppends", [](auto& m) { return m.insertBank(-1, "D", {}, true); },
                 "pm_bi;3", "bankInserted 3"},
        EditCase{"InsertBankAtOne", [](auto& m) { return m.insertBank(1, "D", {}, true); },
                 "pm_bi;1", "bankInserted 1"},
        EditCase{"InsertBankBeyondTheEnd", [](auto& m) { return m.insertBank(40, "D", {}, true); },
                 "pm_bi;3", "bankInserted 3"},
        EditCase{"InsertBankData",
                 [](auto& m) { return m.insertBankData(0, makeBankData("D", 2), true); }, "pm_bi;0",
                 "bankInserted 0"},
        EditCase{"DeleteBank", [](auto& m) { return m.deleteBank(1, true); }, "pm_bd;1",
                 "bankDeleted 1"},
        EditCase{"MoveBank", [](auto& m) { return m.moveBank(0, 2, true); }, "pm_bm;0;2",
                 "bankMoved 0 2"},
        EditCase{"SetBankName", [](auto& m) { return m.setBankName(2, "Z", true); }, "pm_bh;2",
                 "bankChanged 2"},
        EditCase{"InsertPreset",
                 [](auto& m) { return m.insertPreset(0, 3, "n", 1, &someContent, true, true); },
                 "pm_pi;0;3", "presetInserted 0 3"},
        EditCase{"InsertPresetAppends",
                 [](auto& m) { return m.insertPreset(1, -1, "n", 1, nullptr, true, true); },
                 "pm_pi;1;2", "presetInserted 1 2"},
        EditCase{"InsertEmptyPreset", [](auto& m) { return m.insertEmptyPreset(2, 0, true); },
                 "pm_pi;2;0", "presetInserted 2 0"},
        EditCase{"RemovePreset", [](auto& m) { return m.removePreset(0, 1, true, true); },
                 "pm_pd;0;1", "presetDeleted 0 1"},
        EditCase{"DeletePreset", [](auto& m) { return m.deletePreset(0, 3, true); }, "pm_pd;0;3",
                 "presetDeleted 0 3"},
        EditCase{"SetPreset",
                 [](auto& m) { return m.setPreset(1, 1, "n", 2, &someContent, true, true); },
                 "pm_ph;1;1", "presetChanged 1 1"},
        EditCase{"ClearPreset", [](auto& m) { return m.clearPreset(0, 2, true); }, "pm_ph;0;2",
                 "presetChanged 0 2"},
        EditCase{"MovePreset", [](auto& m) { return m.movePreset(0, 3, 1, true); }, "pm_pm;0;3;1",
                 "presetMoved 0 3 1"},
        EditCase{"SetPresetContent",
                 [](auto& m) { return m.setPresetContent(0, 0, someContent, true); }, "pm_ph;0;0",
                 "presetChanged 0 0"},
        EditCase{"SetPresetName", [](auto& m) { return m.setPresetName(0, 0, "new", true); },
                 "pm_ph;0;0", "presetChanged 0 0"},
        EditCase{"SetPresetFlag", [](auto& m) { return m.setPresetFlag(0, 0, 9, true); },
                 "pm_ph;0;0", "presetChanged 0 0"},
        EditCase{"StorePresetDataInserts",
                 [](auto& m) {
                     // The leading true puts a new preset in at the slot, and the leading false of
                     // the next case overwrites the preset that is there, hence the different
                     // events.
                     return m.storePresetData(true, 0, 0, {"s", 1, someContent, presetProductName},
                                              true);
                 },
                 "pm_pi;0;0", "presetInserted 0 0"},
        EditCase{"StorePresetDataReplaces",
                 [](auto& m) {
                     return m.storePresetData(false, 0, 0, {"s", 1, someContent, presetProductName},
                                              true);
                 },
                 "pm_ph;0;0", "presetChanged 0 0"}),
    [](const auto& info) { return std::string(info.param.name); });

//==============================================================================
TEST_F(PresetManagerTest, OpenAndCloseAnnounceThemselves)
{
    makeFilledManager()->close(false);
    auto manager = makeManager();
    zeltest::ActionMessageRecorder messages(*manager);
    zeltest::ListenerRecorder listener;
    manager->addListener(&listener);
    // Adding a listener that is already on the list has no effect. Otherwise each call would be
    // recorded twice, and the one removal at the end would not be enough.
    manager->addListener(&listener);

    ASSERT_TRUE(manager->open(true, true));
    manager->close(true);
    // Closing a closed manager does nothing, so "pm_dc" is expected once.
    manager->close(true);
    EXPECT_EQ(messages.take(), juce::StringArray({"pm_do", "pm_dc"}));
    EXPECT_EQ(listener.calls, juce::StringArray({"presetDatabaseOpened", "presetDatabaseClosed"}));
    manager->removeListener(&listener);
}

TEST_F(PresetManagerTest, MovingBanksKeepsTheirIdentity)
{
    auto manager = makeFilledManager();
    // The id is the key of the row and follows the bank, while the index is just its present
    // position.
    const auto idOfA = manager->getBankId(0);

    // The target is the position the bank has after the move: A taken from 0 and put at 2 turns A,
    // B, C into B, C, A.
    ASSERT_TRUE(manager->moveBank(0, 2, false));
    EXPECT_EQ(bankNames(*manager), juce::StringArray({"B", "C", "A"}));
    EXPECT_EQ(manager->getBankId(2), idOfA);
    EXPECT_EQ(manager->getNumPresets(2), 4);

    ASSERT_TRUE(manager->moveBank(2, 0, false));
    EXPECT_EQ(bankNames(*manager), juce::StringArray({"A", "B", "C"}));
    // A move onto the same index is refused and not treated as a success without effect. In the
    // next call, 3 is one past the last of three banks.
    EXPECT_FALSE(manager->moveBank(1, 1, false));
    EXPECT_FALSE(manager->moveBank(0, 3, false));
    // The inner query sorts the rows before group_concat joins them. The result shows that the
    // refused moves left the stored order as it was.
    EXPECT_EQ(querySql(databaseFile(), "SELECT group_concat(name, '') FROM (SELECT name FROM banks "
                                       "ORDER BY bankindex)"),
              "ABC");
}

TEST_F(PresetManagerTest, DeletingABankRemovesItsPresetsAndContents)
{
    auto manager = makeFilledManager();
    ASSERT_TRUE(manager->deleteBank(1, false));

    EXPECT_EQ(bankNames(*manager), juce::StringArray({"A", "C"}));
    // Bank C moved up from index 2 to 1 and took its preset along.
    EXPECT_EQ(manager->getPresetName(1, 0), "C 0");
    // The filled database has 7 presets, each with a content row of its own. Bank B takes 2 of
    // each with it, which leaves 5 and 5.
    EXPECT_EQ(querySql(databaseFile(), "SELECT COUNT(1) FROM presets"), "5");
    EXPECT_EQ(querySql(databaseFile(), "SELECT COUNT(1) FROM presetcontents"), "5");
    // The gap left by index 1 is closed in the file too, not just in the cache.
    EXPECT_EQ(querySql(databaseFile(), "SELECT bankindex FROM banks ORDER BY bankindex"), "0\n1");
}

TEST_F(PresetManagerTest, PresetEditsKeepSlotsContiguous)
{
    auto manager = makeFilledManager();
    const auto idOf3 = manager->getPresetId(0, 3);

    // Moving slot 3 to 0 pushes the others back by one, so the order becomes A 3, A 0, A 1, A 2.
    ASSERT_TRUE(manager->movePreset(0, 3, 0, false));
    EXPECT_EQ(manager->getPresetId(0, 0), idOf3);
    EXPECT_EQ(manager->getPresetName(0, 1), "A 0");

    // Removes the preset that was just moved to the front, so the remaining three go back to slots
    // 0, 1 and 2.
    ASSERT_TRUE(manager->deletePreset(0, 0, false));
    EXPECT_EQ(manager->getNumPresets(0), 3);
    EXPECT_EQ(manager->getPresetName(0, 0), "A 0");
    EXPECT_EQ(querySql(databaseFile(), "SELECT group_concat(presetindex) FROM (SELECT presetindex "
                                       "FROM presets p JOIN banks b USING (bankid) WHERE b.name = "
                                       "'A' ORDER BY presetindex)"),
              "0,1,2");

    // No lookup could give -5, so finding it unchanged proves that a failed findPreset leaves its
    // output arguments alone.
    int bank = -5, preset = -5;
    EXPECT_FALSE(manager->findPreset(idOf3, bank, preset));
    EXPECT_EQ(bank, -5);
    EXPECT_EQ(preset, -5);
    ASSERT_TRUE(manager->findPreset(manager->getPresetId(1, 1), bank, preset));
    EXPECT_EQ(bank, 1);
    EXPECT_EQ(preset, 1);
}

TEST_F(PresetManagerTest, ClearingASlotLeavesAnEmptyRowAndIsIdempotent)
{
    auto manager = makeFilledManager();
    zeltest::ActionMessageRecorder messages(*manager);
    // The id is read before the slot is cleared, so the query below can show that the same row is
    // still there and was not deleted and inserted again.
    const auto presetId = manager->getPresetId(0, 1);

    ASSERT_TRUE(manager->clearPreset(0, 1, true));
    EXPECT_EQ(messages.take(), juce::StringArray({"pm_ph;0;1"}));
    EXPECT_EQ(querySql(databaseFile(), "SELECT '[' || name || ']', flag, typeof(contentid) FROM "
                                       "presets WHERE presetid = " +
                                           juce::String(presetId)),
              "[]|0|null");
    // The content row of the cleared slot is deleted with it, which takes the count from 7 to 6.
    EXPECT_EQ(querySql(databaseFile(), "SELECT COUNT(1) FROM presetcontents"), "6");
    EXPECT_TRUE(manager->isPresetEmpty(0, 1));
    EXPECT_EQ(manager->getNumPresets(0), 4);

    // Clearing an empty slot succeeds because the wanted state already holds, but it sends
    // nothing. Naming or flagging an empty slot is refused outright.
    EXPECT_TRUE(manager->clearPreset(0, 1, true));
    EXPECT_FALSE(manager->setPresetName(0, 1, "named", true));
    EXPECT_FALSE(manager->setPresetFlag(0, 1, 4, true));
    EXPECT_TRUE(messages.take().isEmpty());

    // Content given to an empty slot keeps its stored name and flag.
    ASSERT_TRUE(manager->setPresetContent(0, 1, makeStateContent(5), false));
    EXPECT_FALSE(manager->isPresetEmpty(0, 1));
    EXPECT_EQ(manager->getPresetName(0, 1), "");
}

TEST_F(PresetManagerTest, UnchangedNamesAndFlagsSendNothing)
{
    auto manager = makeFilledManager();
    zeltest::ActionMessageRecorder messages(*manager);
    messages.take();

    // Setting a value that is already stored counts as a success, yet nobody is told, since
    // nothing changed.
    EXPECT_TRUE(manager->setPresetName(0, 0, "A 0", true));
    EXPECT_TRUE(manager->setPresetFlag(0, 0, manager->getPresetFlag(0, 0), true));
    EXPECT_TRUE(manager->setBankName(0, "A", true));
    EXPECT_TRUE(messages.take().isEmpty());
}

TEST_F(PresetManagerTest, IndicesThatAddressNothingChangeNothing)
{
    auto manager = makeFilledManager();
    const auto content = makeStateContent(3);

    // Most of these indices are just past the end: there are 3 banks, bank A has 4 slots and bank
    // C has 1. Editing calls refuse such indices, while insertBank turns one into an append.
    EXPECT_FALSE(manager->deleteBank(3, false));
    EXPECT_FALSE(manager->setBankName(-1, "x", false));
    EXPECT_FALSE(manager->removePreset(0, 4, true, false));
    EXPECT_FALSE(manager->setPreset(2, 1, "x", 0, &content, true, false));
    EXPECT_FALSE(manager->clearPreset(0, 4, false));
    EXPECT_FALSE(manager->movePreset(0, 0, 4, false));
    EXPECT_FALSE(manager->insertPreset(5, 0, "x", 0, &content, true, false));
    EXPECT_EQ(querySql(databaseFile(), "SELECT COUNT(1) FROM presets"), "7");
}

TEST_F(PresetManagerTest, HostileTextIsStoredExactly)
{
    auto manager = makeFilledManager();
    // Would end a quoted SQL string and start a statement of its own if it were pasted into a
    // query. It also carries both kinds of quotes and bytes outside ASCII.
    const juce::String hostile = "x'); DROP TABLE banks; --\"'' \xc3\xa9";

    ASSERT_TRUE(manager->setBankName(0, hostile, false));
    ASSERT_TRUE(manager->setPresetName(0, 0, hostile, false));
    ASSERT_TRUE(manager->insertBank(-1, hostile, hostile, false));

    // Reopening forces the names to be read from the file, so the comparisons below do not just
    // repeat what the cache was given.
    manager->close(false);
    ASSERT_TRUE(manager->open(true, false));
    EXPECT_EQ(manager->getBankName(0), hostile);
    EXPECT_EQ(manager->getPresetName(0, 0), hostile);
    EXPECT_EQ(manager->getNumBanks(), 4);
    EXPECT_EQ(manager->getBankCreatedWithVersionCode(3), 65544);
    // Both columns were given the same text, so comparing them inside SQL avoids having to quote
    // it here. SQLite gives 1 for true.
    EXPECT_EQ(
        querySql(databaseFile(), "SELECT allow_condition = name FROM banks WHERE bankindex = 3"),
        "1");
}

TEST_F(PresetManagerTest, PresetWithoutContentHasNullContentId)
{
    auto manager = makeFilledManager();
    // Bank C has one preset, so the new one lands in slot 1. The null pointer means no content at
    // all, which differs from content of zero length.
    ASSERT_TRUE(manager->insertPreset(2, -1, "named but empty", 4, nullptr, true, false));

    EXPECT_EQ(querySql(databaseFile(), "SELECT typeof(contentid) FROM presets WHERE presetid = " +
                                           juce::String(manager->getPresetId(2, 1))),
              "null");
    EXPECT_TRUE(manager->isPresetEmpty(2, 1));
    // A slot without content counts as empty, and the getters then give an empty name and flag 0
    // although a name and the flag 4 were passed in.
    EXPECT_EQ(manager->getPresetName(2, 1), "");
    EXPECT_EQ(manager->getPresetFlag(2, 1), 0);
}

TEST_F(PresetManagerTest, BankEmptinessWithBanksOfAnySize)
{
    auto manager = makeFilledManager();
    ASSERT_TRUE(manager->insertBank(-1, "", {}, false));
    EXPECT_TRUE(manager->isBankEmpty(3, false));
    EXPECT_EQ(manager->getNumPresets(3), 0);

    ASSERT_TRUE(manager->insertEmptyPreset(3, 0, false));
    // When banks may have any size, a single row is enough to make a bank not empty, even one
    // without content. With fixed slots the rows are always there, so emptiness has to depend on
    // what they hold.
    EXPECT_FALSE(manager->isBankEmpty(3, false));
    EXPECT_FALSE(manager->isBankEmpty(0, true));
}

TEST_F(PresetManagerTest, ContentIsReadBackByteForByte)
{
    auto manager = makeFilledManager();
    juce::MemoryBlock content;

    ASSERT_TRUE(manager->getPresetContent(0, 2, content));
    // Bank A was filled with seed 10, and slot 2 adds 2.
    EXPECT_TRUE(content == makeStateContent(12));

    const juce::MemoryBlock empty;
    // Zero bytes are still content: reading them back succeeds with size 0, and the bytes left in
    // the buffer from the read above must be gone.
    ASSERT_TRUE(manager->setPresetContent(0, 2, empty, false));
    EXPECT_TRUE(manager->getPresetContent(0, 2, content));
    EXPECT_EQ(content.getSize(), 0u);
}

TEST_F(PresetManagerTest, ReloadRenumbersBankIndicesAndLeavesPresetGapsEmpty)
{
    auto manager =
        makeFilledManagerChangedBy("UPDATE banks SET bankindex = 5 WHERE name = 'B';"
                                   "UPDATE banks SET bankindex = 7 WHERE name = 'C';"
                                   "UPDATE presets SET presetindex = 3 WHERE name = 'B 1';");
    // The stored indices 0, 5 and 7 keep their order but are written back as 0, 1 and 2 when the
    // file is opened.
    EXPECT_EQ(querySql(databaseFile(), "SELECT name, bankindex FROM banks ORDER BY bankindex"),
              "A|0\nB|1\nC|2");
    // Preset indices are not closed up in the same way. Bank B still has two rows, now at 0 and 3,
    // so the count is 2 although slot 1 has no row, gives the id -1 and cannot be renamed.
    EXPECT_EQ(manager->getNumPresets(1), 2);
    EXPECT_EQ(manager->getPresetName(1, 0), "B 0");
    EXPECT_TRUE(manager->isPresetEmpty(1, 1));
    EXPECT_EQ(manager->getPresetId(1, 1), -1);
    EXPECT_FALSE(manager->setPresetName(1, 1, "x", false));
}

TEST_F(PresetManagerTest, ListenerMayRemoveItselfDuringACall)
{
    auto manager = makeFilledManager();

    // Changes the listener list from inside a callback, while the manager is still working through
    // that list.
    struct SelfRemover : PresetManager::Listener
    {
        int calls = 0;
        void bankChanged(PresetManager& m, int) override
        {
            ++calls;
            m.removeListener(this);
        }
    } first, second, third;

    manager->addListener(&first);
    manager->addListener(&second);
    manager->addListener(&third);
    ASSERT_TRUE(manager->setBankName(0, "renamed", true));
    // A second, different name is needed, since setting the same one again would send nothing. All
    // three listeners have removed themselves by now, so their counts must stay at 1.
    ASSERT_TRUE(manager->setBankName(0, "again", true));

    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(third.calls, 1);
}

TEST_F(PresetManagerTest, AllowConditionsGoThroughTheEvaluator)
{
    auto manager = makeFilledManager();
    ASSERT_TRUE(manager->insertBank(-1, "Locked", "deny", false));
    // The condition is stored but no evaluator is set yet, and without one the bank counts as
    // allowed.
    EXPECT_TRUE(manager->isBankAllowed(3));

    struct Evaluator : PresetManager::AllowConditionEvaluator
    {
        // Refuses just the text "deny", so banks with an empty condition pass.
        bool evaluate(const juce::String& condition) override { return condition != "deny"; }
    };

    zeltest::ListenerRecorder listener;
    manager->addListener(&listener);
    // Hands the evaluator over to the manager. Setting it does not yet change any answer, so an
    // explicit update has to follow.
    manager->setAllowConditionEvaluator(std::make_unique<Evaluator>());
    // The result tells whether any allowance changed. Bank 3 goes from allowed to refused in the
    // first call; the second finds nothing new, returns false and leaves the listener uncalled.
    EXPECT_TRUE(manager->updateBankAllowances(true));
    EXPECT_FALSE(manager->updateBankAllowances(true));
    EXPECT_FALSE(manager->isBankAllowed(3));
    EXPECT_TRUE(manager->isBankAllowed(0));
    EXPECT_EQ(listener.calls, juce::StringArray({"bankAllowancesChanged"}));
    manager->removeListener(&listener);
}

//==============================================================================
TEST_F(PresetManagerTest, FailedCommitRollsBackReloadsAndReportsFailure)
{
    // An inconsistent file: a preset of bank C shares the content row of bank A's first preset,
    // so deleting bank A breaks a deferred foreign key and its COMMIT fails.
    auto manager =
        makeFilledManagerChangedBy("UPDATE presets SET contentid = (SELECT contentid "
                                   "FROM presets WHERE name = 'A 0') WHERE name = 'C 0'");
    zeltest::ActionMessageRecorder messages(*manager);
    zeltest::ListenerRecorder listener;
    manager->addListener(&listener);

    // The row deletions pass and the failure comes at the very end, so the manager has to undo
    // work it has already done and load its cache again from the restored rows.
    EXPECT_FALSE(manager->deleteBank(0, true));
    EXPECT_EQ(bankNames(*manager), juce::StringArray({"A", "B", "C"}));
    EXPECT_EQ(manager->getNumPresets(0), 4);
    // Announcements must wait until the commit has succeeded, or listeners would hear of a
    // deletion that never took place.
    EXPECT_TRUE(messages.take().isEmpty());
    EXPECT_TRUE(listener.calls.isEmpty());

    // The next edit runs in a transaction of its own and reaches the file.
    ASSERT_TRUE(manager->setBankName(1, "B2", true));
    manager->close(false);
    EXPECT_EQ(querySql(databaseFile(), "SELECT name FROM banks ORDER BY bankindex"), "A\nB2\nC");
    manager->removeListener(&listener);
}

TEST_F(PresetManagerTest, EditThatTheDatabaseRefusesChangesNothing)
{
    auto manager = makeFilledManager();
    // The lock below outlasts any wait; a short one keeps the test quick.
    manager->setBusyTimeout(50);
    // The manager is already open at this point; opening it again without a close in between has
    // to succeed.
    ASSERT_TRUE(manager->open(true, false));

    // A plain SQLite connection plays the part of another program, outside the manager's control.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(databaseFile().getFullPathName().toRawUTF8(), &other,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    // Takes the lock at once and not at the first write, so the manager can neither read nor write
    // until the rollback.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    EXPECT_FALSE(manager->insertBankData(-1, makeBankData("D", 3), false));
    EXPECT_FALSE(manager->setBankName(0, "locked out", false));

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(other);

    // With the lock gone, the cache is read afresh, so the names below come from the file and
    // would show any trace of the refused edits.
    ASSERT_TRUE(manager->reloadCache());
    EXPECT_EQ(bankNames(*manager), juce::StringArray({"A", "B", "C"}));
    // The very insert that was refused now succeeds and makes 4 banks, so the earlier failure left
    // no transaction open.
    ASSERT_TRUE(manager->insertBankData(-1, makeBankData("D", 3), false));
    EXPECT_EQ(querySql(databaseFile(), "SELECT COUNT(1) FROM banks"), "4");
    EXPECT_EQ(querySql(databaseFile(), "PRAGMA integrity_check"), "ok");
}

TEST_F(PresetManagerTest, EditsWaitForALockAnotherProgramHoldsBriefly)
{
    auto manager = makeFilledManager();

    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(databaseFile().getFullPathName().toRawUTF8(), &reader,
                              SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    // A reader inside a transaction holds a shared lock, which keeps any COMMIT out.
    ASSERT_EQ(
        sqlite3_exec(reader, "BEGIN; SELECT COUNT(1) FROM presets", nullptr, nullptr, nullptr),
        SQLITE_OK);
    // The edit below blocks this thread while it waits, so the lock has to be released from
    // another one. The 200 ms must stay shorter than the manager's default waiting time.
    std::thread release(
        [reader]
        {
            juce::Thread::sleep(200);
            sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
        });

    EXPECT_TRUE(manager->setBankName(0, "A2", false));
    // The thread uses the reader connection, so it must have ended before that connection is
    // closed.
    release.join();
    sqlite3_close_v2(reader);
    EXPECT_EQ(manager->getBankName(0), "A2");
}

// The trigger stores the smallest 64-bit integer, and abs() of that number is an overflow error in
// SQLite. The view that has taken the place of the banks table therefore fails from that update
// on, while the update itself goes through.
TEST_F(PresetManagerTest, ACommittedEditWhoseCacheCannotBeReadBackIsAFailure)
{
    // Renaming the preset "A 1" to "Broken" makes every later read of the bank list fail.
    auto manager = makeFilledManagerChangedBy(
        "CREATE TABLE control(value INTEGER); INSERT INTO control VALUES(0);"
        "ALTER TABLE banks RENAME TO bank_rows;"
        "CREATE VIEW banks AS SELECT * FROM bank_rows WHERE abs((SELECT value FROM control)) >= 0;"
        "CREATE TRIGGER breaks AFTER UPDATE OF name ON presets WHEN new.name = 'Broken' "
        "BEGIN UPDATE control SET value = -9223372036854775808; END");
    // The control value is still 0, abs(0) >= 0 holds for every row, and the view works like the
    // table it covers.
    ASSERT_EQ(manager->getNumBanks(), 3);

    EXPECT_FALSE(manager->setPresetName(0, 1, "Broken", false));
    // The new name is in the file although the call returned false. Such a result can mean that
    // the cache could not be loaded, so it does not prove that nothing was written.
    EXPECT_EQ(querySql(databaseFile(), "SELECT name FROM presets WHERE name = 'Broken'"), "Broken");
}

TEST_F(PresetManagerTest, ProcessKilledDuringALargeImportLeavesAConsistentDatabase)
{
    // Closed before the fork because an SQLite connection must not be carried over into a child
    // process.
    makeFilledManager()->close(false);
    // SQLite names its rollback journal after the database file with "-journal" added.
    const auto journal = databaseFile().getSiblingFile("presets.db-journal");
    const auto file = databaseFile();

    const auto child = fork();
    ASSERT_GE(child, 0);

    if (child == 0)
    {
        // The child opens a connection of its own. A hundred banks of 20000 presets keep it busy
        // long enough to be caught in the middle of an import.
        PresetManager manager(presetProductName, 0, file);

        if (manager.open(true, false))
            for (int round = 0; round < 100; ++round)
                manager.insertBankData(-1, makeBankData("Big", 20000, round), false);

        // Ends the child without running the exit handlers and test code it inherited, which
        // belong to the parent.
        _exit(0);
    }

    // The journal exists only while a write transaction is open: kill the child then.
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;

    // Polls every millisecond, and the 20 second limit keeps the test from hanging if the child
    // never starts to write.
    while (!journal.exists() && juce::Time::getMillisecondCounter() < deadline)
        juce::Thread::sleep(1);

    // Lets the import get some way into its writes, so that the kill leaves real work to undo.
    juce::Thread::sleep(30);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that ended by itself would leave nothing to recover, and the checks below would pass
    // without testing anything.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child finished before it could be killed";

    auto manager = makeManager();
    // The killed process may leave its journal behind. SQLite uses it to roll the unfinished
    // transaction back when the file is next read, and then removes it.
    ASSERT_TRUE(manager->open(true, false));
    EXPECT_EQ(querySql(databaseFile(), "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(querySql(databaseFile(), "PRAGMA foreign_key_check"), "");
    EXPECT_FALSE(journal.exists());

    // Every bank is complete: either the import committed whole or not at all.
    for (int bank = 0; bank < manager->getNumBanks(); ++bank)
        if (manager->getBankName(bank) == "Big")
            EXPECT_EQ(manager->getNumPresets(bank), 20000);

    // The imports append, so the three original banks keep the indices 0 to 2.
    EXPECT_EQ(bankNames(*manager)[2], "C");
}

//==============================================================================
TEST_F(PresetManagerTest, FixedSlotBanksAlwaysHaveEverySlot)
{
    constexpr int slots = 128;
    ASSERT_TRUE(PresetManager::createDatabase(databaseFile()));
    auto manager = makeManager(slots);
    ASSERT_TRUE(manager->open(true, false));

    ASSERT_TRUE(manager->insertBank(-1, "", {}, false));
    EXPECT_EQ(manager->getNumPresets(0), slots);
    // All 128 rows exist but none has content, and with fixed slots that makes an empty bank.
    EXPECT_TRUE(manager->isBankEmpty(0, false));
    // Inserting or deleting a row would change the number of slots, so these calls are refused, as
    // is storing with the insert flag. Replacing what a slot holds, as in slot 5 below, is the way
    // to fill it.
    EXPECT_FALSE(manager->insertEmptyPreset(0, 0, false));
    EXPECT_FALSE(manager->deletePreset(0, 0, false));
    EXPECT_FALSE(manager->storePresetData(true, 0, 0,
                                          {"x", 0, makeStateContent(1), presetProductName}, false));
    ASSERT_TRUE(manager->storePresetData(false, 0, 5,
                                         {"x", 0, makeStateContent(1), presetProductName}, false));
    EXPECT_FALSE(manager->isBankEmpty(0, false));

    // Two presets are given and the other 126 slots are added as empty rows, so both banks
    // together store 256 rows.
    ASSERT_TRUE(manager->insertBankData(-1, makeBankData("Short", 2), false));
    EXPECT_EQ(manager->getNumPresets(1), slots);
    EXPECT_EQ(querySql(databaseFile(), "SELECT COUNT(1) FROM presets"), juce::String(2 * slots));
}

TEST_F(PresetManagerTest, FixedSlotOpenRepairsBadRowsOnlyWhenWritable)
{
    ASSERT_TRUE(PresetManager::createDatabase(databaseFile()));
    // For a bank of four slots this has three faults: index 0 is used twice, index 9 lies outside
    // 0 to 3, and slots 1 to 3 have no row.
    ASSERT_TRUE(runSql(databaseFile(),
                       "INSERT INTO banks VALUES (1, 0, 'Bank', 65544, '');"
                       "INSERT INTO presets VALUES (1, 1, 0, 'first', 0, NULL);"
                       "INSERT INTO presets VALUES (2, 1, 0, 'double', 0, NULL);"
                       "INSERT INTO presets VALUES (3, 1, 9, 'outside', 0, NULL);"));

    auto readOnly = makeManager(4);
    // The rows would need repair, which a read-only open cannot do, so it fails instead of showing
    // a bank that breaks the fixed size.
    EXPECT_FALSE(readOnly->open(false, false));

    auto manager = makeManager(4);
    ASSERT_TRUE(manager->open(true, false));
    // Of the two presets at index 0 the one with the lower id stays. The names "double" and
    // "outside" are gone, and the missing slots are filled with unnamed rows.
    EXPECT_EQ(
        querySql(databaseFile(), "SELECT presetindex, name FROM presets ORDER BY presetindex"),
        "0|first\n1|\n2|\n3|");
    EXPECT_EQ(manager->getNumPresets(0), 4);
}
} // namespace

namespace
{
TEST_F(PresetManagerTest, HostileBytesInAFileAreNotTrusted)
{
    // Names and stored states with malformed UTF-8 were read past their ends.
    const auto sql = zeltest::loadRegressionInput("preset_sql-content-invalid-utf8-overread.sql");
    ASSERT_TRUE(runSql(databaseFile(),
                       juce::String::createStringFromData(sql.getData(), (int)sql.getSize())));
    // The bytes are "On" followed by 0xf0, which starts a four-byte UTF-8 sequence that never
    // comes. The cast puts them into the column as text without checking them.
    ASSERT_TRUE(
        runSql(databaseFile(), "UPDATE banks SET name = CAST(x'4f6ef0' AS TEXT) WHERE bankid = 0"));

    auto manager = makeManager();
    ASSERT_TRUE(manager->open(false, false));
    ASSERT_EQ(manager->getNumBanks(), 2);
    // A malformed name is dropped as a whole, so even its readable start "On" does not appear. The
    // other bank and the open itself are not affected.
    EXPECT_EQ(manager->getBankName(0), "");
    EXPECT_EQ(manager->getBankName(1), "Two");

    juce::MemoryBlock content;
    ASSERT_TRUE(manager->getPresetContent(1, 0, content));
    // Content is handed out as stored, without judging it. The decoder is what rejects the
    // malformed bytes, by returning null.
    EXPECT_GT(content.getSize(), 0u);
    EXPECT_EQ(kp::BinaryXml::decode(content), nullptr);
}
} // namespace
