/*
 * Checks the start-up of the shared resources of a plug-in: folders, installation check, archive,
 * preferences, catalog and the two preset databases. The fixture builds a complete installation in
 * a temporary folder, and a test changes or breaks part of it before it calls initialise(). A
 * subclass records the hooks, so both their order and the point where a failed start stops can be
 * seen. The error message and the instance pointer are static and shared by all resources objects,
 * so the message is cleared before each test and objects must not outlive their test. Preset
 * databases are written with the same manager class that start-up opens them with.
 */
#include "framework/core/resources/PluginResources.h"
#include "framework/ui/resources/ArchiveKey.h"
#include "framework/ui/resources/RC4Cipher.h"

#include "generated/InstallationBuild.h"
#include "generated/InstallationSettings.h"
#include "generated/InterfaceArchiveDigest.h"
#include "support/MessageLoop.h"
#include "support/TemporaryFolder.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

namespace
{
using Settings = kp::PluginResources::Settings;

/** Resources as a product makes them: the interface archive, a preference, a catalog, and a
    record of the hooks in the order they ran. */
class TestResources : public kp::PluginResources
{
public:
    explicit TestResources(const Settings& s) : PluginResources(s) {}

    using PluginResources::loadSystemArchive;

    static inline const juce::StringArray requiredTypefaces{"Myriad Pro Regular",
                                                            "Myriad Pro Semibold",
                                                            "Myriad Pro Bold"};

    // One entry per hook call. A hook that runs twice, or too early, changes the joined text that
    // the tests compare.
    juce::StringArray calls;
    bool loadsArchive = true;
    // The value returned by the last hook, and through it the result of initialise().
    bool finishes = true;

protected:
    bool loadResources(kp::StuffRepository& store) override
    {
        calls.add("loadResources");
        // The digest and the typeface names are both conditions of the load. A false result ends
        // start-up before resourcesLoaded() is called.
        return !loadsArchive || loadSystemArchive(store, "box_main.bin",
                                                  generated::interfaceArchiveMd5,
                                                  requiredTypefaces);
    }

    void resourcesLoaded(kp::StuffRepository&) override { calls.add("resourcesLoaded"); }
    void registerLookAndFeels(kp::StuffRepository&) override { calls.add("registerLookAndFeels"); }

    void registerPreferences(kp::PreferencesSet& set) override
    {
        calls.add("registerPreferences");
        set.registerPreference(1, "meterCalibration", 986000, false);
    }

    kp::PluginCatalog* createCatalog() override
    {
        calls.add("createCatalog");
        return new kp::PluginCatalog({"Echo"});
    }

    bool finishInitialisation() override
    {
        calls.add("finishInitialisation");
        return finishes;
    }
};

juce::String stderrOf(const std::function<void()>& action)
{
    // GoogleTest allows one stderr capture at a time, so the action must not start another. The
    // action returns nothing; a result has to leave it through a captured variable.
    testing::internal::CaptureStderr();
    action();
    return testing::internal::GetCapturedStderr();
}

/** A user base folder and an installed system folder, both in a temporary folder. */
class PluginResourcesTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The display scale and the error message are static and outlast a test. Without the
        // reset, a message from an earlier failure would still be there when a good start expects
        // an empty one.
        kp::StuffRepository::setDisplayScale(1.0);
        kp::PluginResources::getInitialisationErrorMessage().clear();
        settings.baseFolder = temporary.getChildFile("config");
        settings.systemFolder = temporary.getChildFile("system");
        settings.presetsPerBank = 0; // as the product: banks of any size
        ASSERT_TRUE(systemFolder().createDirectory());
        // The installation files are copied, so that a test may delete or damage them without
        // touching the originals.
        ASSERT_TRUE(juce::File(generated::installationBuild::installationInfo)
                        .copyFileTo(systemFolder().getChildFile("installation-info.xml")));
        ASSERT_TRUE(juce::File(generated::installationBuild::boxMain)
                        .copyFileTo(systemFolder().getChildFile("box_main.bin")));
    }

    juce::File systemFolder() const { return settings.systemFolder; }
    // The path is the base folder, then the maker, then the product. It is worked out on each call
    // because a test may change the base folder after SetUp().
    juce::File userFolder() const
    {
        return settings.baseFolder.getChildFile("Calvenor").getChildFile("Zel MIRVANE");
    }
    juce::File userDatabase() const { return userFolder().getChildFile("presets.db"); }
    juce::File factoryDatabase() const { return systemFolder().getChildFile("factory-presets.db"); }

    void writeInstallationInfo(const juce::String& text) const
    {
        // A failed ASSERT leaves this function only; a caller that must not go on has to look at
        // HasFatalFailure().
        ASSERT_TRUE(systemFolder().getChildFile("installation-info.xml").replaceWithText(text));
    }

    /** A database with the schema holding one empty bank. */
    static void writeDatabase(const juce::File& file, const juce::String& bankName)
    {
        ASSERT_TRUE(kp::PresetManager::createDatabase(file));
        // The manager is local, so it is gone before a resources object opens the same file.
        kp::PresetManager manager("Zel MIRVANE", 0, file);
        ASSERT_TRUE(manager.open(true, false));
        ASSERT_TRUE(manager.insertBank(0, bankName, {}, false));
    }

    void installFactoryDatabase() const { writeDatabase(factoryDatabase(), "Factory"); }

    static juce::String bankNames(const kp::PresetManager& manager)
    {
        juce::StringArray names;

        // A database without banks gives an empty string, which is how the seeding cases describe
        // one that holds the schema alone.
        for (int bank = 0; bank < manager.getNumBanks(); ++bank)
            names.add(manager.getBankName(bank));

        return names.joinIntoString(",");
    }

    zeltest::TemporaryFolder temporary;
    Settings settings;
};

TEST_F(PluginResourcesTest, DefaultSettingsUseTheAccountsConfigFolderAndTheBuildsSystemFolder)
{
    const Settings defaults;
    const auto home = kp::getUserHomeFolder();

    EXPECT_EQ(defaults.baseFolder, home.getChildFile(".config"));
    EXPECT_EQ(defaults.makerName, "Calvenor");
    EXPECT_EQ(defaults.productName, "Zel MIRVANE");
    EXPECT_EQ(defaults.presetsPerBank, 128);
    EXPECT_FALSE(defaults.seedUserDatabase);
    EXPECT_TRUE(defaults.checkInstallation);
    EXPECT_EQ(defaults.factoryDatabaseFileName, "factory-presets.db");
    EXPECT_EQ(defaults.userDatabaseFileName, "presets.db");
    EXPECT_EQ(defaults.getSharedDataFolder(), juce::File());

    EXPECT_EQ(defaults.getSystemDataFolder(), juce::File(generated::installation::systemFolder));

    // This object is built but not initialised: the path of the user folder is known before
    // start-up.
    const TestResources resources(defaults);
    EXPECT_EQ(resources.getUserDataFolder().getFullPathName(),
              home.getFullPathName() + "/.config/Calvenor/Zel MIRVANE");

    auto product = Settings().withPresetsPerBank(0).withUserDatabaseSeededFromFactory(true);
    EXPECT_EQ(product.presetsPerBank, 0);
    EXPECT_TRUE(product.seedUserDatabase);
}

TEST_F(PluginResourcesTest, StartUpBuildsEverythingInOrder)
{
    // Declared ahead of the resources, so the loop is still there when they are destroyed at the
    // end of the test.
    zeltest::ScopedMessageLoop loop;
    installFactoryDatabase();
    TestResources resources(settings.withUserDatabaseSeededFromFactory(true));

    ASSERT_TRUE(resources.initialise()) << kp::PluginResources::getInitialisationErrorMessage();

    EXPECT_TRUE(resources.isInitialised());
    // The whole text is compared, so the hooks must run once each and in this order.
    EXPECT_EQ(resources.calls.joinIntoString(","),
              "loadResources,resourcesLoaded,registerLookAndFeels,registerPreferences,"
              "createCatalog,finishInitialisation");
    EXPECT_EQ(kp::PluginResources::getInitialisationErrorMessage(), "");
    EXPECT_TRUE(userFolder().isDirectory());

    ASSERT_NE(resources.getStuffRepository(), nullptr);
    for (const auto* name : {"Myriad Pro Regular", "Myriad Pro Semibold", "Myriad Pro Bold"})
        EXPECT_NE(resources.getStuffRepository()->getTypeface(name), nullptr) << name;

    ASSERT_NE(resources.getCatalog(), nullptr);
    EXPECT_EQ(resources.getCatalog()->getCategoryName("Echo"), "Echo");

    auto* preferences = resources.getPreferencesSet();
    ASSERT_NE(preferences, nullptr);
    // Nothing has been stored yet, so this is the default value: the desktop folder.
    EXPECT_EQ(preferences->getValue(kp::PreferencesSet::lastDialogDirectoryId).toString(),
              juce::File::getSpecialLocation(juce::File::userDesktopDirectory).getFullPathName());
    // Start-up has already written the preferences file, though the test has set no value. It
    // holds the preference added by the hook beside the four that the base class brings.
    const auto stored = juce::parseXML(userFolder().getChildFile("preferences.xml"));
    ASSERT_NE(stored, nullptr);
    juce::StringArray keys;
    for (auto* value : stored->getChildIterator())
        keys.add(value->getStringAttribute("name"));
    // Sorted, so the check does not depend on the order of the entries in the file.
    keys.sort(false);
    EXPECT_EQ(keys.joinIntoString(","), "confirmLosingChanges,confirmOverwritingPreset,"
                                        "lastDialogDirectory,meterCalibration,showTooltips");

    auto* factory = resources.getFactoryPresetManager();
    auto* user = resources.getUserPresetManager();
    ASSERT_NE(factory, nullptr);
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(factory->isOpen());
    EXPECT_FALSE(factory->isWritable());
    EXPECT_TRUE(user->isWritable());
    EXPECT_EQ(factory->getDatabaseFile(), factoryDatabase());
    EXPECT_EQ(user->getDatabaseFile(), userDatabase());
    EXPECT_EQ(user->getPresetsPerBank(), 0);
    EXPECT_EQ(user->getProductName(), "Zel MIRVANE");
    EXPECT_EQ(bankNames(*user), "Factory"); // seeded from the factory database

    // A second call returns false, although the object stays initialised. The count of 6 shows
    // that it runs none of the hooks again.
    EXPECT_FALSE(resources.initialise()); // runs once
    EXPECT_TRUE(resources.isInitialised());
    EXPECT_EQ(resources.calls.size(), 6);
}

TEST_F(PluginResourcesTest, StoredPreferencesAreLoadedBeforeTheFirstSave)
{
    zeltest::ScopedMessageLoop loop;
    {
        TestResources first(settings);
        ASSERT_TRUE(first.initialise());
        first.getPreferencesSet()->setValue(kp::PreferencesSet::showTooltipsId, false, true, false);
    }

    TestResources second(settings);
    // Start-up itself writes the preferences file. If it saved before loading, the default would
    // replace the stored false and the check below would fail.
    ASSERT_TRUE(second.initialise());

    EXPECT_EQ(second.getPreferencesSet()->getValue(kp::PreferencesSet::showTooltipsId),
              juce::var(false));
}

TEST_F(PluginResourcesTest, FinishInitialisationDecidesTheResult)
{
    zeltest::ScopedMessageLoop loop;
    TestResources resources(settings);
    resources.finishes = false;

    // With the hook returning false the object does not count as initialised, and neither does the
    // global instance, which is this same object.
    EXPECT_FALSE(resources.initialise());
    EXPECT_FALSE(resources.isInitialised());
    EXPECT_FALSE(kp::PluginResources::isInstanceInitialised());
}

TEST_F(PluginResourcesTest, WithoutTheInstallationCheckInstallationInfoIsNotRead)
{
    zeltest::ScopedMessageLoop loop;
    // With the check turned on, the same deletion stops start-up; see MissingInstallationInfo
    // below.
    ASSERT_TRUE(systemFolder().getChildFile("installation-info.xml").deleteFile());
    settings.checkInstallation = false;
    TestResources resources(settings);

    EXPECT_TRUE(resources.initialise()) << kp::PluginResources::getInitialisationErrorMessage();
}

//==============================================================================
struct FailureCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    // Changes the fixture before the resources are built. It returns void, which the ASSERT macros
    // inside it need.
    std::function<void(PluginResourcesTest&)> arrange;
    // A function rather than a text, because most messages contain a path in the temporary folder,
    // which is not known until the test runs.
    std::function<juce::String(const PluginResourcesTest&)> expectedMessage;
};

// GoogleTest finds this function through the type's namespace and shows the name; otherwise it
// would print the raw bytes of the case.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class PluginResourcesFailureTest : public PluginResourcesTest,
                                   public ::testing::WithParamInterface<FailureCase>
{
};

// The message names the higher of the running and the installed version as the installer to run.
// With 1.0.8 running, an installed 1.0.9 asks for 1.0.9, while 1.0.7 or no version at all asks for
// 1.0.8.
juce::String versionMessage(const juce::String& installed, const juce::String& installer)
{
    return "Zel MIRVANE cannot be loaded because this is version 1.0.8, while the latest version "
           "installed on your system is " +
           installed + ".\n\nRun the Zel MIRVANE " + installer + " installer to fix the problem.";
}

const juce::String corrupted =
    "Installation seems to be corrupted.\nRe-run the installer to fix the problem.";

void writeInfo(PluginResourcesTest& t, const juce::String& text)
{
    t.writeInstallationInfo(text);
}

juce::File archiveOf(const PluginResourcesTest& t)
{
    return t.systemFolder().getChildFile("box_main.bin");
}

// Each case spoils one part of the working installation that SetUp() made. Information that is
// missing, empty or not readable as XML counts as a corrupted installation, while readable XML
// goes on to the version comparison. The root tag does not matter there: one case uses "anything"
// and still has its version read.
const FailureCase failureCases[] = {
    {"UserFolderUnderARegularFile",
     [](PluginResourcesTest& t)
     {
         auto& s = t.settings;
         // No folder can be created below a regular file, so the user folder cannot come into
         // being.
         s.baseFolder = t.temporary.getChildFile("plain-file");
         ASSERT_TRUE(s.baseFolder.replaceWithText("not a folder"));
     },
     [](const PluginResourcesTest& t)
     { return "Unable to create or access this folder:\n" + t.userFolder().getFullPathName(); }},
    {"MissingSystemFolder",
     [](PluginResourcesTest& t) { ASSERT_TRUE(t.systemFolder().deleteRecursively()); },
     [](const PluginResourcesTest& t)
     {
         return "Unable to access this folder:\n" + t.systemFolder().getFullPathName() +
                "\nRepeat installation to fix the problem";
     }},
    {"SystemFolderIsAFile",
     [](PluginResourcesTest& t)
     {
         // The folder has to go first, since a file cannot be written to a path that a folder
         // occupies.
         ASSERT_TRUE(t.systemFolder().deleteRecursively());
         ASSERT_TRUE(t.systemFolder().replaceWithText("x"));
     },
     [](const PluginResourcesTest& t)
     {
         return "Unable to access this folder:\n" + t.systemFolder().getFullPathName() +
                "\nRepeat installation to fix the problem";
     }},
    {"MissingInstallationInfo",
     [](PluginResourcesTest& t)
     { ASSERT_TRUE(t.systemFolder().getChildFile("installation-info.xml").deleteFile()); },
     [](const PluginResourcesTest&) { return corrupted; }},
    {"EmptyInstallationInfo", [](PluginResourcesTest& t) { writeInfo(t, ""); },
     [](const PluginResourcesTest&) { return corrupted; }},
    {"InstallationInfoNotXml",
     [](PluginResourcesTest& t) { writeInfo(t, "installedVersion=1.0.8"); },
     [](const PluginResourcesTest&) { return corrupted; }},
    {"InstallationInfoNestedTooDeeply", // overflowed the stack of JUCE's reader
     [](PluginResourcesTest& t)
     { writeInfo(t, "<i>" + juce::String::repeatedString("<a>", 200000)); },
     [](const PluginResourcesTest&) { return corrupted; }},
    {"NewerInstalledVersion",
     [](PluginResourcesTest& t) { writeInfo(t, "<anything installedVersion=\"1.0.9\"/>"); },
     [](const PluginResourcesTest&) { return versionMessage("1.0.9", "1.0.9"); }},
    {"OlderInstalledVersion",
     [](PluginResourcesTest& t) { writeInfo(t, "<installation installedVersion=\"1.0.7\"/>"); },
     [](const PluginResourcesTest&) { return versionMessage("1.0.7", "1.0.8"); }},
    {"InstalledVersionMissing", [](PluginResourcesTest& t) { writeInfo(t, "<installation/>"); },
     [](const PluginResourcesTest&) { return versionMessage("", "1.0.8"); }},
    {"MissingArchive", [](PluginResourcesTest& t) { ASSERT_TRUE(archiveOf(t).deleteFile()); },
     [](const PluginResourcesTest& t)
     { return "unable to load: " + archiveOf(t).getFullPathName(); }},
    {"DamagedArchive",
     [](PluginResourcesTest& t)
     {
         juce::MemoryBlock data;
         ASSERT_TRUE(archiveOf(t).loadFileAsData(data));
         // Flipping one bit is certain to change the byte and keeps the size, so the file still
         // exists and reads normally but no longer matches its digest. The message is the same as
         // for a missing archive.
         data[data.getSize() / 2] ^= 1;
         ASSERT_TRUE(archiveOf(t).replaceWithData(data.getData(), data.getSize()));
     },
     [](const PluginResourcesTest& t)
     { return "unable to load: " + archiveOf(t).getFullPathName(); }},
};

TEST_P(PluginResourcesFailureTest, FailsWithItsMessageAndGoesNoFurther)
{
    zeltest::ScopedMessageLoop loop;
    GetParam().arrange(*this);
    // A failed ASSERT in the arranging function returns from that function alone; this line stops
    // the test when the case was not set up.
    ASSERT_FALSE(HasFatalFailure());
    // Built after the arranging step, because a case may change the settings that are passed in
    // here.
    TestResources resources(settings);

    EXPECT_FALSE(resources.initialise());

    EXPECT_EQ(kp::PluginResources::getInitialisationErrorMessage(),
              GetParam().expectedMessage(*this));
    EXPECT_FALSE(resources.isInitialised());
    // The archive cases do reach loadResources(), so the hook after it is the one that must be
    // absent for all cases.
    EXPECT_FALSE(resources.calls.contains("resourcesLoaded"));
    // A failed start leaves nothing half-built to be used: the getters return null, and no
    // preferences file is written even where the user folder could be created.
    EXPECT_EQ(resources.getStuffRepository(), nullptr);
    EXPECT_EQ(resources.getPreferencesSet(), nullptr);
    EXPECT_EQ(resources.getUserPresetManager(), nullptr);
    EXPECT_FALSE(userFolder().getChildFile("preferences.xml").exists());
}

INSTANTIATE_TEST_SUITE_P(Steps, PluginResourcesFailureTest, ::testing::ValuesIn(failureCases),
                         [](const auto& info) { return std::string(info.param.name); });

/** Writes an archive of the given font entries, enciphered with the archive key or not, and
    returns its digest. */
juce::String writeArchive(const juce::File& file, const juce::StringArray& fontNames, bool encipher)
{
    juce::StringArray lines;
    juce::File(generated::installationBuild::boxMainEntries).readLines(lines);
    juce::MemoryBlock font;
    // The first line of the list has a tab in it, and the text after the tab is the path of a font
    // file.
    juce::File(lines[0].fromFirstOccurrenceOf("\t", false, false)).loadFileAsData(font);
    juce::ZipFile::Builder builder;

    // Each entry holds the same font data, so the typefaces can differ by entry name alone. The
    // stream keeps its own copy of the data, and the builder takes ownership of the stream.
    for (const auto& name : fontNames)
        builder.addEntry(new juce::MemoryInputStream(font, true), 0, "fonts/" + name + ".ttf",
                         juce::Time(2024, 0, 1, 0, 0, 0, 0, true));

    juce::MemoryOutputStream zip;
    builder.writeToStream(zip, nullptr);
    auto data = zip.getMemoryBlock();

    if (encipher)
    {
        const auto key = kp::getArchiveKey();
        // RC4 combines the data with a key stream, so the same operation enciphers and deciphers,
        // in place and without changing the size.
        kp::RC4Cipher(static_cast<const juce::uint8*>(key.getData()), key.getSize(), 0)
            .process(static_cast<juce::uint8*>(data.getData()), data.getSize());
    }

    file.replaceWithData(data.getData(), data.getSize());
    // The digest is taken from the bytes as written, after any enciphering. It therefore matches
    // the file in each case, and a refusal must come from what the archive contains.
    return juce::MD5(data).toHexString();
}

TEST_F(PluginResourcesTest, ArchiveWithTheRightDigestIsRefusedUnlessItHoldsTheTypefaces)
{
    zeltest::ScopedMessageLoop loop;
    const auto file = systemFolder().getChildFile("other.bin");
    const auto& allFonts = TestResources::requiredTypefaces;
    const juce::StringArray twoFonts{"Myriad Pro Regular", "Myriad Pro Bold"};
    const auto refusal = "unable to load: " + file.getFullPathName();
    // Not initialised: the loader is called directly, with a store made for each case.
    TestResources resources(settings);

    struct Case
    {
        const char* name;
        juce::StringArray fonts;
        bool encipher;
        // Whether the archive is accepted. The plain one fails because deciphering turns a
        // readable archive into noise; the second lacks the semibold typeface.
        bool loads;
    };

    for (const auto& c : {Case{"not enciphered", allFonts, false, false},
                          Case{"a typeface missing", twoFonts, true, false},
                          Case{"complete", allFonts, true, true}})
    {
        SCOPED_TRACE(c.name);
        // The two refused archives leave their message behind, and the complete one after them
        // expects it to be empty.
        kp::PluginResources::getInitialisationErrorMessage().clear();
        const auto digest = writeArchive(file, c.fonts, c.encipher);
        kp::StuffRepository store;

        EXPECT_EQ(resources.loadSystemArchive(store, "other.bin", digest, allFonts), c.loads);
        EXPECT_EQ(kp::PluginResources::getInitialisationErrorMessage(),
                  c.loads ? juce::String() : refusal);
        // The archive with two fonts does contain the regular typeface, yet the store must not
        // have it: a refused archive adds none of its fonts.
        EXPECT_EQ(store.getTypeface("Myriad Pro Regular") != nullptr, c.loads);
    }
}

//==============================================================================
enum class UserDatabaseBefore
{
    missing,
    // A file of zero bytes, which is not yet a database; start-up treats it like a missing one.
    empty,
    ownBank
};

struct SeedCase
{
    const char* name;
    // Whether the settings ask for the factory database to be copied when the user has none.
    bool seed;
    bool factoryInstalled;
    UserDatabaseBefore before;
    // The bank names joined with commas, or an empty text for a database that has the schema but
    // no bank.
    const char* banksAfter;
    // Whether start-up reports the failed copy on stderr. It succeeds either way.
    bool diagnostic;
};

void PrintTo(const SeedCase& c, std::ostream* os)
{
    *os << c.name;
}

class PluginResourcesSeedTest : public PluginResourcesTest,
                                public ::testing::WithParamInterface<SeedCase>
{
};

// A user database with content wins over the factory one. Otherwise the factory database is copied
// if seeding is on; if it is not installed, the failure is reported and an empty database is
// created. With seeding off, the factory database is ignored and nothing is reported.
const SeedCase seedCases[] = {
    {"MissingIsCopiedFromFactory", true, true, UserDatabaseBefore::missing, "Factory", false},
    {"EmptyIsCopiedFromFactory", true, true, UserDatabaseBefore::empty, "Factory", false},
    {"OwnIsLeftAlone", true, true, UserDatabaseBefore::ownBank, "Mine", false},
    {"MissingWithoutFactoryGetsTheSchema", true, false, UserDatabaseBefore::missing, "", true},
    {"EmptyWithoutFactoryGetsTheSchema", true, false, UserDatabaseBefore::empty, "", true},
    {"UnseededMissingGetsTheSchema", false, true, UserDatabaseBefore::missing, "", false},
    {"UnseededEmptyGetsTheSchema", false, true, UserDatabaseBefore::empty, "", false},
};

TEST_P(PluginResourcesSeedTest, UserDatabaseIsSeededOrCreated)
{
    zeltest::ScopedMessageLoop loop;
    const auto& param = GetParam();

    if (param.factoryInstalled)
        installFactoryDatabase();
    // The helper uses ASSERT macros, which leave only the helper when they fail, so the test has
    // to stop itself here.
    ASSERT_FALSE(HasFatalFailure());

    // Start-up would create this folder, but the user database must be in place before start-up
    // runs.
    ASSERT_TRUE(userFolder().createDirectory());

    if (param.before == UserDatabaseBefore::empty)
        ASSERT_TRUE(userDatabase().create());

    if (param.before == UserDatabaseBefore::ownBank)
    {
        writeDatabase(userDatabase(), "Mine");
        ASSERT_FALSE(HasFatalFailure());
    }

    TestResources resources(settings.withUserDatabaseSeededFromFactory(param.seed));
    bool started = false;
    // The result comes out through the captured variable, and it is checked after the capture has
    // ended.
    const auto diagnostics = stderrOf([&] { started = resources.initialise(); });

    ASSERT_TRUE(started) << kp::PluginResources::getInitialisationErrorMessage();
    EXPECT_EQ(diagnostics, param.diagnostic ? "Failed restoring the user preset database: " +
                                                  userDatabase().getFullPathName() + "\n"
                                            : juce::String());

    auto* user = resources.getUserPresetManager();
    ASSERT_NE(user, nullptr);
    EXPECT_TRUE(user->isWritable());
    EXPECT_EQ(bankNames(*user), param.banksAfter);
    // The factory manager exists in each case; without an installed database it is merely not
    // open.
    EXPECT_EQ(resources.getFactoryPresetManager()->isOpen(), param.factoryInstalled);
    // The folder held at most the user database before the start. A copy made on the way and left
    // behind would raise the count above two.
    EXPECT_EQ(userFolder().findChildFiles(juce::File::findFiles, false).size(), 2)
        << "only presets.db and preferences.xml, no temporary copies";
}

INSTANTIATE_TEST_SUITE_P(Cases, PluginResourcesSeedTest, ::testing::ValuesIn(seedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PluginResourcesTest, EmptyFactoryDatabaseIsCopiedFiveTimesThenReportedOnce)
{
    zeltest::ScopedMessageLoop loop;
    // A file of zero bytes: it can be copied, but the copy is no usable database.
    ASSERT_TRUE(factoryDatabase().create());
    TestResources resources(settings.withUserDatabaseSeededFromFactory(true));
    bool started = false;
    const auto diagnostics = stderrOf([&] { started = resources.initialise(); });

    EXPECT_TRUE(started);
    // Comparing the whole output shows that the failure is reported once, however many attempts
    // were made.
    EXPECT_EQ(diagnostics, "Failed restoring the user preset database: " +
                               userDatabase().getFullPathName() + "\n");
    // The failed seeding does not stop the start. The user gets a new writable database, while the
    // factory one stays closed.
    EXPECT_TRUE(resources.getUserPresetManager()->isWritable());
    EXPECT_FALSE(resources.getFactoryPresetManager()->isOpen());
}

//==============================================================================
TEST_F(PluginResourcesTest, FirstObjectIsTheGlobalInstanceUntilItIsDestroyed)
{
    zeltest::ScopedMessageLoop loop;
    // Holds only if the tests that ran before in this process have destroyed their resources.
    ASSERT_EQ(kp::PluginResources::getInstance(), nullptr);

    auto first = std::make_unique<TestResources>(settings);
    EXPECT_EQ(kp::PluginResources::getInstance(), first.get());
    EXPECT_FALSE(kp::PluginResources::isInstanceInitialised());

    ASSERT_TRUE(first->initialise());
    EXPECT_TRUE(kp::PluginResources::isInstanceInitialised());

    // While the first object lives, a second neither takes over the global pointer when it is
    // built nor clears it when it is destroyed.
    auto second = std::make_unique<TestResources>(settings);
    EXPECT_EQ(kp::PluginResources::getInstance(), first.get());
    second.reset();
    EXPECT_EQ(kp::PluginResources::getInstance(), first.get());

    first.reset();
    EXPECT_EQ(kp::PluginResources::getInstance(), nullptr);
    EXPECT_FALSE(kp::PluginResources::isInstanceInitialised());
}

/** Resources whose catalog checks, as it is destroyed, that the global pointer is gone. */
class InstanceWatchingResources : public kp::PluginResources
{
public:
    using PluginResources::PluginResources;
    // Must be set before initialise(), which is when createCatalog() passes it on to the catalog.
    bool* instanceClearedFirst = nullptr;

protected:
    kp::PluginCatalog* createCatalog() override
    {
        struct Catalog : kp::PluginCatalog
        {
            explicit Catalog(bool* flag) : PluginCatalog({}), cleared(flag) {}
            // Runs while the resources object is being destroyed, and records whether the global
            // pointer was already null at that moment.
            ~Catalog() override { *cleared = kp::PluginResources::getInstance() == nullptr; }
            bool* cleared;
        };

        return new Catalog(instanceClearedFirst);
    }
};

TEST_F(PluginResourcesTest, GlobalPointerIsClearedBeforeTheMembersAreDeleted)
{
    zeltest::ScopedMessageLoop loop;
    // Declared before the resources, because the catalog's destructor writes to it. It starts as
    // false, so a catalog that is not destroyed by the reset fails the test too.
    bool instanceClearedFirst = false;
    auto resources = std::make_unique<InstanceWatchingResources>(settings);
    resources->instanceClearedFirst = &instanceClearedFirst;
    // Only createCatalog() is overridden in this class, so the base versions of the other hooks
    // are enough for a successful start.
    ASSERT_TRUE(resources->initialise());

    resources.reset();

    EXPECT_TRUE(instanceClearedFirst);
}
} // namespace
