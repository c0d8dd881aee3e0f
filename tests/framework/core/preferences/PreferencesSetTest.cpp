/*
 * Checks a preference store against a real file in a temporary folder. The fixture hands out sets
 * with the same four registered preferences, all bound to one file, so what one set saves another
 * can load. Changes reach that file by a direct save, by a save timer that needs the message loop
 * to run, or when a set with pending changes is destroyed. The loading tests write the file by
 * hand first and then check which values, defaults and error messages come out, while the failure
 * tests also check what is left on disk.
 */
#include "framework/core/preferences/PreferencesSet.h"

#include "support/MessageLoop.h"
#include "support/RegressionInputs.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// One id for each value type under test: bool, string, int and double. They must differ from each
// other, since a set finds a preference by its id.
constexpr int boolId = kp::PreferencesSet::confirmOverwritingPresetId;
constexpr int textId = kp::PreferencesSet::lastDialogDirectoryId;
constexpr int intId = 1;
constexpr int doubleId = 2;

// Writes "name:id" for each notification into a log owned by the test. Several listeners can share
// one log, which makes the order of calls between them visible. The log is held by reference and
// must outlive the listener.
struct RecordingListener : kp::PreferencesSet::Listener
{
    RecordingListener(juce::StringArray& log, const juce::String& name) : log(log), name(name) {}

    void preferenceChanged(kp::PreferencesSet*, int id) override
    {
        log.add(name + ":" + juce::String(id));
    }

    juce::StringArray& log;
    juce::String name;
};

/** Makes a folder unwritable for the life of the object, for root too (which ignores the
    permission bits) by giving up the effective user id meanwhile. */
class ScopedUnwritableFolder
{
public:
    explicit ScopedUnwritableFolder(const juce::File& f) : folder(f)
    {
        // Mode 0555 still allows listing and reading but not creating, renaming or deleting
        // entries. It has to be set before the user id is given up, since the other user could not
        // change a folder that root owns.
        chmod(folder.getFullPathName().toRawUTF8(), 0555);

        // Only the effective id changes. The real id stays 0, which is what lets the destructor
        // take root back.
        if (geteuid() == 0)
            droppedRoot = seteuid(nobodyUid) == 0;
    }

    ~ScopedUnwritableFolder()
    {
        // The reverse order of the constructor: root first, then the permissions, because chmod
        // needs the folder's owner or root.
        if (droppedRoot)
            (void)seteuid(0);

        chmod(folder.getFullPathName().toRawUTF8(), 0755);
    }

private:
    static constexpr uid_t nobodyUid = 65534;
    juce::File folder;
    // Stays false for an ordinary user and when seteuid fails, so the destructor does not try to
    // regain an id that was not given up.
    bool droppedRoot = false;
};

class PreferencesSetTest : public ::testing::Test
{
protected:
    // Returns a set that holds the defaults and has not read the file yet; tests that want the
    // stored values call load themselves. A second call gives an independent set on the same file.
    std::unique_ptr<kp::PreferencesSet> makeSet() const
    {
        auto set = std::make_unique<kp::PreferencesSet>();
        set->registerPreference(boolId, "confirmOverwritingPreset", true, false);
        set->registerPreference(textId, "lastDialogDirectory", "/home/u/Desktop", false);
        set->registerPreference(intId, "wheelsAnimationMode", 1, false);
        set->registerPreference(doubleId, "meterDecay", 0.5, false);
        set->setFile(&file);
        return set;
    }

    juce::String readFile() const { return file.loadFileAsString(); }

    // Declared first and so destroyed last. Sets are locals of the tests and go before any of
    // these members, so a save in a set's destructor still finds the folder.
    zeltest::ScopedMessageLoop loop; // for the save timer
    zeltest::TemporaryFolder folder;
    // Must follow folder, whose path its initialiser uses.
    juce::File file = folder.getChildFile(kp::PreferencesSet::fileName);
};
} // namespace

// The first set is gone before the second is made, so the values can come from nowhere but the
// file. Each one differs from its default; a load that did nothing would fail here.
TEST_F(PreferencesSetTest, ValuesSurviveASaveAndLoadWithTheirTypes)
{
    {
        auto set = makeSet();
        ASSERT_TRUE(set->load().wasOk());
        set->setValue(boolId, false, false, false);
        // The quotes need escaping twice, once in the JSON text and once in the XML attribute
        // around it.
        set->setValue(textId, "/tmp/dialogs \"quoted\"", false, false);
        set->setValue(intId, 0, false, false);
        // Has 15 significant digits, so a save that rounds to fewer would show in the comparison
        // below.
        set->setValue(doubleId, 0.123456789012345, false, false);
        ASSERT_TRUE(set->save().wasOk());
    }

    auto set = makeSet();
    ASSERT_TRUE(set->load().wasOk());
    // The type is compared as well, because a plain comparison of juce::var would accept the
    // number 0 for false.
    EXPECT_TRUE(set->getValue(boolId).equalsWithSameType(false));
    EXPECT_TRUE(set->getValue(textId).equalsWithSameType("/tmp/dialogs \"quoted\""));
    EXPECT_TRUE(set->getValue(intId).equalsWithSameType(0));
    EXPECT_DOUBLE_EQ((double)set->getValue(doubleId), 0.123456789012345);
    EXPECT_TRUE(set->getValue(doubleId).isDouble());
}

TEST_F(PreferencesSetTest, FileIsAPropertiesFileOfJsonTexts)
{
    // Nothing was loaded or changed, yet the save must write all four defaults. The temporary set
    // is destroyed at the end of this statement, before the file is parsed.
    makeSet()->save();

    const auto xml = juce::parseXML(file);
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "PROPERTIES");

    juce::StringPairArray entries;
    for (auto* e : xml->getChildWithTagNameIterator("VALUE"))
        entries.set(e->getStringAttribute("name"), e->getStringAttribute("val"));

    EXPECT_EQ(entries.size(), 4);
    EXPECT_EQ(entries["confirmOverwritingPreset"], "true");
    // The string keeps its JSON quotes inside the attribute. That is how a text such as "1" stays
    // distinct from the number 1 when it is read back.
    EXPECT_EQ(entries["lastDialogDirectory"], "\"/home/u/Desktop\"");
    EXPECT_EQ(entries["wheelsAnimationMode"], "1");
    EXPECT_EQ(entries["meterDecay"], "0.5");
}

TEST_F(PreferencesSetTest, SetValueReportsAChangeOnlyForANewValueOrType)
{
    auto set = makeSet();
    juce::StringArray log;
    RecordingListener listener(log, "l");
    set->addListener(&listener);

    EXPECT_FALSE(set->setValue(boolId, true, false, true)); // same value and type
    EXPECT_FALSE(set->setValue(0x7777, true, false, true)); // not registered
    EXPECT_TRUE(set->setValue(boolId, 1, false, true));     // int 1 is not bool true
    EXPECT_TRUE(set->getValue(boolId).equalsWithSameType(1));
    EXPECT_TRUE(set->setValue(intId, 2, false, false)); // no notification asked
    // An id that is not registered reads as a void value, and the refused setValue above has not
    // created it.
    EXPECT_TRUE(set->getValue(0x7777).isVoid());

    // A single entry for four calls: the unchanged value, the unknown id and the call without
    // notification must add nothing.
    EXPECT_EQ(log, juce::StringArray(juce::String("l:") + juce::String(boolId)));
    set->removeListener(&listener);
}

TEST_F(PreferencesSetTest, ListenersHearTheLastRegisteredFirst)
{
    auto set = makeSet();
    juce::StringArray log;
    RecordingListener first(log, "first"), second(log, "second");
    set->addListener(&first);
    set->addListener(&second);
    set->addListener(&first); // at most once

    set->setValue(intId, 5, false, true);

    // Adding first again has not moved it to the end of the list; otherwise it would have been
    // called before second.
    EXPECT_EQ(log, juce::StringArray("second:1", "first:1"));
    set->removeListener(&first);
    set->removeListener(&second);
}

TEST_F(PreferencesSetTest, ValueSetWithoutSaveReachesTheFileOnlyAtDestruction)
{
    auto set = makeSet();
    set->save();
    const auto saved = readFile();

    set->setValue(intId, 7, false, false);
    // Gives a save timer the chance to fire, so that an unwanted delayed write would be noticed.
    loop.runFor(50);
    EXPECT_EQ(readFile(), saved);

    // The destructor writes the pending change.
    set.reset();
    EXPECT_TRUE(readFile().contains("name=\"wheelsAnimationMode\" val=\"7\""));
}

TEST_F(PreferencesSetTest, ValueSetWithSaveNowIsWrittenAtOnce)
{
    auto set = makeSet();
    set->setValue(intId, 9, true, false);
    // The set is still alive and the loop has not run, so the write must have happened inside
    // setValue.
    EXPECT_TRUE(readFile().contains("name=\"wheelsAnimationMode\" val=\"9\""));
}

TEST_F(PreferencesSetTest, ChangesWithinTheSaveDelayAreWrittenOnceAfterTheLast)
{
    // The gap is shorter than the delay, so the second change arrives while the first save is
    // still waiting. Counted from the first change, the old deadline is 500 ms and the new one 300
    // + 500 = 800 ms.
    constexpr int delayMs = 500;
    constexpr int gapMs = 300;
    auto set = makeSet();

    set->setValueWithSaveDelay(intId, 3, delayMs, false);
    loop.runFor(gapMs);
    set->setValueWithSaveDelay(intId, 4, delayMs, false);
    const auto secondChangeMs = juce::Time::getMillisecondCounter();

    // Nothing has been saved before, so the file's appearance marks the first write. A write at
    // the old deadline would come 200 ms after the second change; the limit below, 500 - 150 = 350
    // ms, lies midway between that and the expected 500 ms.
    ASSERT_TRUE(loop.runUntil([&] { return file.exists(); }));
    const auto writtenAfterMs = juce::Time::getMillisecondCounter() - secondChangeMs;

    // Not at the first change's deadline (delayMs - gapMs after the second) but about delayMs
    // after the second; JUCE's timers may fire a little early.
    EXPECT_GT(writtenAfterMs, (juce::uint32)(delayMs - gapMs / 2));
    EXPECT_TRUE(readFile().contains("name=\"wheelsAnimationMode\" val=\"4\""));
}

TEST_F(PreferencesSetTest, LoadKeepsDefaultsOfMissingKeysAndTurnsNonJsonIntoVoid)
{
    file.replaceWithText("<?xml version=\"1.0\"?>\n<PROPERTIES>\n"
                         "  <VALUE name=\"wheelsAnimationMode\" val=\"hello\"/>\n"
                         "  <VALUE name=\"meterDecay\" val=\"0.25\"/>\n"
                         "  <VALUE name=\"unknownKey\" val=\"1\"/>\n"
                         "</PROPERTIES>\n");
    auto set = makeSet();
    juce::StringArray log;
    RecordingListener listener(log, "l");
    set->addListener(&listener);

    // Neither the text that is not JSON nor the unknown key makes the load fail.
    EXPECT_TRUE(set->load().wasOk());

    EXPECT_TRUE(set->getValue(boolId).equalsWithSameType(true));
    EXPECT_TRUE(set->getValue(textId).equalsWithSameType("/home/u/Desktop"));
    EXPECT_TRUE(set->getValue(intId).isVoid());
    EXPECT_DOUBLE_EQ((double)set->getValue(doubleId), 0.25);
    // Values changed by load are not announced to listeners.
    EXPECT_TRUE(log.isEmpty());
    set->removeListener(&listener);
}

TEST_F(PreferencesSetTest, DamagedFileIsReportedAndKeepsTheDefaults)
{
    // No content, no XML, a file cut off inside an attribute, well-formed XML with the wrong root
    // element, and binary data.
    const char* damagedContents[] = {
        "",
        "not xml at all",
        "<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"wheelsAnimationMode\" va",
        "<OTHER><VALUE name=\"wheelsAnimationMode\" val=\"0\"/></OTHER>",
        "\xff\xfe\x00garbage",
    };

    for (const auto* contents : damagedContents)
    {
        SCOPED_TRACE(juce::String("contents: ") + contents);
        // juce::FileOutputStream appends to an existing file, so the one saved in the previous
        // round has to go first. The temporary stream is closed at the end of the next statement,
        // before load reads the file.
        file.deleteFile();
        juce::FileOutputStream(file).write(contents, strlen(contents));
        auto set = makeSet();

        const auto result = set->load();

        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains(file.getFullPathName()));
        // The entry under the wrong root element holds 0, so 1 also shows that it was not picked
        // up.
        EXPECT_TRUE(set->getValue(intId).equalsWithSameType(1));

        // The next save replaces the damaged file with a readable one.
        EXPECT_TRUE(set->save().wasOk());
        EXPECT_TRUE(makeSet()->load().wasOk());
    }
}

TEST_F(PreferencesSetTest, FailedWriteIsReportedAndLeavesTheOldFile)
{
    auto set = makeSet();
    ASSERT_TRUE(set->save().wasOk());
    const auto saved = readFile();
    set->setValue(intId, 42, false, false);

    {
        // Lives in its own block so that the folder is writable again for the second save.
        ScopedUnwritableFolder unwritable(folder.getFolder());
        const auto result = set->save();

        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains(file.getFullPathName()));
    }

    EXPECT_EQ(readFile(), saved);
    // A failed save must not leave a temporary file beside the old one.
    EXPECT_EQ(folder.getFolder().getNumberOfChildFiles(juce::File::findFiles), 1);

    // The change is still pending, so the next save writes it.
    EXPECT_TRUE(set->save().wasOk());
    EXPECT_TRUE(readFile().contains("name=\"wheelsAnimationMode\" val=\"42\""));
}

TEST_F(PreferencesSetTest, AfterSetFileWithNullNothingIsWritten)
{
    auto set = makeSet();
    set->save();
    set->setFile(nullptr);

    // Covers both ways to the file: the immediate save asked for here and the write at destruction
    // below.
    set->setValue(intId, 11, true, false);
    set.reset();

    EXPECT_FALSE(readFile().contains("val=\"11\""));
}

TEST_F(PreferencesSetTest, NumbersOutOfRangeKeepTheirDefaults)
{
    // JUCE's JSON reader overflowed on these.
    file.replaceWithText(
        "<?xml version=\"1.0\"?>\n<PROPERTIES>\n"
        "  <VALUE name=\"wheelsAnimationMode\" val=\"[1, 99999999999999999999]\"/>\n"
        "  <VALUE name=\"meterDecay\" val=\"-99999999999999999999.5\"/>\n"
        "  <VALUE name=\"lastDialogDirectory\" val=\"&quot;/12345678901234567890e123456&quot;\"/>\n"
        "</PROPERTIES>\n");
    // The first two values have 20-digit integers, beyond the 64-bit limit of about 9.2e18, one
    // inside an array and one as the whole part of a negative decimal. The third has its digits
    // inside a JSON string, where they are plain text and must load unchanged.
    auto set = makeSet();

    const auto result = set->load();

    EXPECT_TRUE(result.failed());
    // One message names all the refused preferences, and the good one is still loaded.
    EXPECT_TRUE(result.getErrorMessage().contains("wheelsAnimationMode, meterDecay"))
        << result.getErrorMessage();
    EXPECT_TRUE(set->getValue(intId).equalsWithSameType(1));
    EXPECT_DOUBLE_EQ((double)set->getValue(doubleId), 0.5);
    EXPECT_EQ(set->getValue(textId).toString(), "/12345678901234567890e123456");

    file.deleteFile();
    zeltest::getRegressionInput("user_files-json-number-signed-overflow.xml").copyFileTo(file);
    makeSet()->load(); // refused or read, but within range
}

TEST_F(PreferencesSetTest, FileTheXmlGuardRefusesIsKeptAsideAndTheDefaultsUsed)
{
    // 200,000 nested elements overflowed the stack of JUCE's reader at start-up.
    const auto deep = "<PROPERTIES>" + juce::String::repeatedString("<a>", 200000);

    for (const auto& contents :
         {deep,
          zeltest::loadRegressionInput("singleline-writer-null-newline.settings.xml").toString()})
    {
        // Removes the copy kept in the previous round, which could otherwise pass for this
        // round's.
        folder.getFolder().deleteRecursively();
        folder.getFolder().createDirectory();
        // Written as raw bytes because replaceWithText may convert line endings, and the kept copy
        // is compared with contents below.
        file.replaceWithData(contents.toRawUTF8(), contents.getNumBytesAsUTF8());
        auto set = makeSet();

        const auto result = set->load();

        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains("kept as")) << result.getErrorMessage();
        EXPECT_TRUE(set->getValue(intId).equalsWithSameType(1));
        EXPECT_EQ(file.getSiblingFile(file.getFileName() + ".damaged").loadFileAsString(),
                  contents);
    }
}
