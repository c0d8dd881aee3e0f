/*
 * Moves presets and banks between kp::PresetManager databases, XML elements, files and the
 * clipboard, and checks what survives the trip. Export starts at createPresetXml or createBankXml;
 * PresetExchange writes and reads the text; importPreset or importBank stores the element. The
 * fixture supplies a temporary folder and filled databases. Several refusal tests also check that
 * the database, the target file or the output pointer is left as it was, not just that a call
 * fails. The last tests cover factory bank merging, content converters and upgraders for
 * unversioned elements.
 */
#include "framework/presets/PresetExchange.h"

#include "framework/presets/PresetXml.h"
#include "support/PresetFixtures.h"
#include "support/TemporaryFolder.h"
#include "support/UnprivilegedChild.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/stat.h>
#include <unistd.h>

using kp::PresetExchange;
using kp::PresetManager;
using zeltest::makeBankData;
using zeltest::makeStateContent;
using zeltest::presetProductName;
using zeltest::querySql;

namespace
{
class PresetExchangeTest : public ::testing::Test
{
protected:
    void SetUp() override { juce::MessageManager::getInstance(); }

    // Creates a database file, opens it and appends one bank per size, named Bank 0, Bank 1 and so
    // on; {5, 1, 3} gives three banks. The last argument of makeBankData moves on by 100 per bank.
    // EXPECT is used because the ASSERT macros cannot appear in a function that returns a value,
    // so a failed step is recorded and the helper still returns a manager.
    std::unique_ptr<PresetManager> makeDatabase(const juce::String& name,
                                                std::initializer_list<int> bankSizes = {})
    {
        const auto file = folder.getChildFile(name);
        EXPECT_TRUE(PresetManager::createDatabase(file));
        auto manager = std::make_unique<PresetManager>(presetProductName, 0, file);
        EXPECT_TRUE(manager->open(true, false));
        int bank = 0;

        for (auto size : bankSizes)
        {
            EXPECT_TRUE(manager->insertBankData(
                -1, makeBankData("Bank " + juce::String(bank), size, bank * 100), false));
            ++bank;
        }

        return manager;
    }

    static std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
    {
        return juce::parseXML(text);
    }

    static juce::String base64Of(const juce::MemoryBlock& content)
    {
        return kp::PresetXml::encodeContent(content);
    }

    static juce::String presetText(const juce::String& attributes)
    {
        return "<preset " + attributes + "/>";
    }

    zeltest::TemporaryFolder folder;
};

// Constants in one file are initialised in order of definition, so this must stay above
// fullAttributes, which is built from it.
const juce::String validContent = kp::PresetXml::encodeContent(makeStateContent(1));

//==============================================================================
TEST_F(PresetExchangeTest, ExportedPresetHasTheAttributesInOrder)
{
    auto manager = makeDatabase("user.db", {2});
    const auto element = manager->createPresetXml(0, 1, false);
    ASSERT_NE(element, nullptr);

    // Read by position because the order of the attributes is part of what is checked; lookups by
    // name would not notice a swap.
    juce::StringArray names;

    for (int i = 0; i < element->getNumAttributes(); ++i)
        names.add(element->getAttributeName(i));

    EXPECT_EQ(element->getTagName(), "preset");
    EXPECT_EQ(names, juce::StringArray(
                         {"manager_format_version", "name", "flag", "product_name", "content"}));
    EXPECT_EQ(element->getStringAttribute("manager_format_version"), "1");
    EXPECT_EQ(element->getStringAttribute("name"), "Bank 0 1");
    EXPECT_EQ(element->getStringAttribute("flag"), "1");
    EXPECT_EQ(element->getStringAttribute("product_name"), "Zel MIRVANE");
    EXPECT_EQ(element->getStringAttribute("content"), base64Of(makeStateContent(1)));
    EXPECT_EQ(element->getNumChildElements(), 0);

    const auto readable = manager->createPresetXml(0, 1, true);
    ASSERT_NE(readable, nullptr);
    EXPECT_FALSE(readable->hasAttribute("content"));
    ASSERT_EQ(readable->getNumChildElements(), 1);
    EXPECT_EQ(readable->getFirstChildElement()->getTagName(), "setup");

    // Slots 0 and 1 are taken, so -1 appends the empty preset as slot 2; an empty slot has nothing
    // to export and gives null.
    ASSERT_TRUE(manager->insertEmptyPreset(0, -1, false));
    EXPECT_EQ(manager->createPresetXml(0, 2, false), nullptr);
}

TEST_F(PresetExchangeTest, ExportedBankListsItsFilledSlotsWithIndices)
{
    auto manager = makeDatabase("user.db", {3});
    // Clearing slot 1 of three leaves 0 and 2 in the export. The gap can be recovered on import
    // because each preset names its index.
    ASSERT_TRUE(manager->clearPreset(0, 1, false));
    const auto element = manager->createBankXml(manager->getBankId(0), false);
    ASSERT_NE(element, nullptr);

    juce::StringArray names;

    for (int i = 0; i < element->getNumAttributes(); ++i)
        names.add(element->getAttributeName(i));

    EXPECT_EQ(names, juce::StringArray({"manager_format_version", "name", "product_name",
                                        "created_with", "allow_condition"}));
    EXPECT_EQ(element->getStringAttribute("created_with"), "65544");
    ASSERT_EQ(element->getNumChildElements(), 2);
    EXPECT_EQ(element->getChildElement(0)->getStringAttribute("index"), "0");
    EXPECT_EQ(element->getChildElement(1)->getStringAttribute("index"), "2");
    EXPECT_EQ(element->getChildElement(1)->getAttributeName(5), "index");
}

//==============================================================================
struct PresetElementCase
{
    const char* name;
    juce::String text;
    bool accepted;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class PresetElementTest : public PresetExchangeTest,
                          public ::testing::WithParamInterface<PresetElementCase>
{
};

TEST_P(PresetElementTest, IsAcceptedOrRefusedWithoutChangingTheDatabase)
{
    auto manager = makeDatabase("user.db", {1});
    const auto& param = GetParam();

    // An empty text parses to null, so the NotAnElement row hands importPreset no element at all.
    EXPECT_EQ(manager->importPreset(true, 0, -1, parse(param.text), "source", false),
              param.accepted);
    EXPECT_EQ(manager->getNumPresets(0), param.accepted ? 2 : 1);
    // Counts the rows in the file itself: a refused preset must not leave content behind that no
    // slot uses.
    EXPECT_EQ(querySql(manager->getDatabaseFile(), "SELECT COUNT(1) FROM presetcontents"),
              param.accepted ? "2" : "1");
}

const juce::String fullAttributes =
    "name=\"N\" flag=\"2\" product_name=\"Zel MIRVANE\" content=\"" + validContent + "\"";

// Name, flag and product name must be present, but a flag that is not a number still passes. A
// missing format version is accepted and 2 is refused. The tag may be in capitals. The state may
// come as base64 or as a setup child. The row names become test names, so each must be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Exchange, PresetElementTest,
    ::testing::Values(
        PresetElementCase{"Complete",
                          "<preset manager_format_version=\"1\" " + fullAttributes + "/>", true},
        PresetElementCase{"WithoutFormatVersion", "<preset " + fullAttributes + "/>", true},
        PresetElementCase{"TagInCapitals", "<PRESET " + fullAttributes + "/>", true},
        PresetElementCase{
            "FlagNotANumber",
            "<preset name=\"N\" flag=\"abc\" product_name=\"Zel MIRVANE\" content=\"" +
                validContent + "\"/>",
            true},
        PresetElementCase{"ReadableForm",
                          "<preset name=\"N\" flag=\"0\" product_name=\"Zel MIRVANE\"><setup "
                          "version=\"1\"/></preset>",
                          true},
        PresetElementCase{"FormatVersionTwo",
                          "<preset manager_format_version=\"2\" " + fullAttributes + "/>", false},
        PresetElementCase{"WithoutFlag",
                          "<preset name=\"N\" product_name=\"Zel MIRVANE\" content=\"" +
                              validContent + "\"/>",
                          false},
        PresetElementCase{"WithoutName",
                          "<preset flag=\"0\" product_name=\"Zel MIRVANE\" content=\"" +
                              validContent + "\"/>",
                          false},
        PresetElementCase{"WithoutProductName",
                          "<preset name=\"N\" flag=\"0\" content=\"" + validContent + "\"/>",
                          false},
        PresetElementCase{"OtherProduct",
                          "<preset name=\"N\" flag=\"0\" product_name=\"Other\" content=\"" +
                              validContent + "\"/>",
                          false},
        PresetElementCase{"BankTag", "<bank " + fullAttributes + "/>", false},
        PresetElementCase{"ContentNotBase64",
                          "<preset name=\"N\" flag=\"0\" product_name=\"Zel MIRVANE\" "
                          "content=\"$$$ not base64\"/>",
                          false},
        PresetElementCase{"HugeName",
                          "<preset name=\"" + juce::String::repeatedString("n", 5000) +
                              "\" flag=\"0\" product_name=\"Zel MIRVANE\" content=\"" +
                              validContent + "\"/>",
                          false},
        PresetElementCase{"NotAnElement", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

//==============================================================================
TEST_F(PresetExchangeTest, BankSlotsFollowTheIndicesWithGapsFilledAndDoublesDropped)
{
    auto manager = makeDatabase("user.db");
    const auto preset = [](const juce::String& index, const juce::String& name)
    {
        return "<preset index=\"" + index + "\" name=\"" + name +
               "\" flag=\"1\" product_name=\"Zel MIRVANE\" content=\"" + validContent + "\"/>";
    };

    // The usable indices are 3 and 0, in that order. The highest one sets the size, 3 + 1 = 4
    // slots, and slots 1 and 2 become empty. The second preset with index 3 is dropped in favour
    // of the first. Negative, non-numeric and missing indices and the foreign tag are skipped
    // without failing the bank.
    const auto text =
        "<bank manager_format_version=\"1\" name=\"Imported\" product_name=\"Zel MIRVANE\">" +
        preset("3", "three") + preset("0", "zero") + preset("3", "second three") +
        preset("-1", "negative") + preset("x", "not a number") +
        "<preset name=\"no index\" flag=\"0\" product_name=\"Zel MIRVANE\"/>" +
        "<other index=\"1\"/></bank>";

    ASSERT_TRUE(manager->importBank(-1, parse(text), {}, false));
    ASSERT_EQ(manager->getNumBanks(), 1);
    EXPECT_EQ(manager->getBankName(0), "Imported");
    EXPECT_EQ(manager->getBankCreatedWithVersionCode(0), 65544);
    ASSERT_EQ(manager->getNumPresets(0), 4);
    EXPECT_EQ(manager->getPresetName(0, 0), "zero");
    EXPECT_TRUE(manager->isPresetEmpty(0, 1));
    EXPECT_TRUE(manager->isPresetEmpty(0, 2));
    EXPECT_EQ(manager->getPresetName(0, 3), "three");

    // A bank without usable presets is still a bank; an existing name is no obstacle.
    ASSERT_TRUE(manager->importBank(
        0, parse("<bank name=\"Imported\" product_name=\"Zel MIRVANE\" created_with=\"131072\"/>"),
        {}, false));
    // Importing at position 0 puts the new bank in front, so the checks below on bank 0 see this
    // one and not the bank imported first.
    EXPECT_EQ(manager->getNumBanks(), 2);
    EXPECT_EQ(manager->getNumPresets(0), 0);
    EXPECT_EQ(manager->getBankCreatedWithVersionCode(0), 131072);
}

TEST_F(PresetExchangeTest, BankWithAnIndexAboveTheBoundIsRefusedBeforeAnythingIsWritten)
{
    auto manager = makeDatabase("user.db", {1});
    // The whole file is kept for a byte comparison, since an insert that was undone could leave
    // the counts right and still have written.
    juce::MemoryBlock before;
    manager->getDatabaseFile().loadFileAsData(before);

    // One above the bound, a value that still fits a 32-bit int, and one too large for 64 bits, so
    // a wrapped number cannot slip through as a small index.
    for (const auto* index : {"100001", "2000000000", "99999999999999999999"})
    {
        // The first preset is valid on its own; an importer that wrote while reading would store
        // it before reaching the bad index.
        const auto text = juce::String("<bank name=\"Hostile\" product_name=\"Zel MIRVANE\">"
                                       "<preset index=\"0\" name=\"a\" flag=\"0\" "
                                       "product_name=\"Zel MIRVANE\" content=\"") +
                          validContent + "\"/><preset index=\"" + index +
                          "\" name=\"b\" flag=\"0\" product_name=\"Zel MIRVANE\" content=\"" +
                          validContent + "\"/></bank>";

        EXPECT_FALSE(manager->importBank(-1, parse(text), {}, false)) << index;

        std::unique_ptr<juce::XmlElement> element;
        const auto result = PresetExchange::parseText(text, element);
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains("100000")) << result.getErrorMessage();
        EXPECT_EQ(element, nullptr);
    }

    juce::MemoryBlock after;
    manager->getDatabaseFile().loadFileAsData(after);
    EXPECT_TRUE(before == after);
    EXPECT_EQ(manager->getNumBanks(), 1);

    // The bound itself is allowed: index 100000 needs slots 0 to 100000, which makes 100001.
    const auto atTheBound =
        "<bank name=\"Edge\" product_name=\"Zel MIRVANE\"><preset index=\"100000\" "
        "name=\"b\" flag=\"0\" product_name=\"Zel MIRVANE\" content=\"" +
        validContent + "\"/></bank>";
    ASSERT_TRUE(manager->importBank(-1, parse(atTheBound), {}, false));
    EXPECT_EQ(manager->getNumPresets(1), 100001);
}

TEST_F(PresetExchangeTest, DatabaseToFileToNewDatabaseKeepsEveryByte)
{
    auto source = makeDatabase("source.db", {5, 1, 3});
    // The cleared slot lies inside the bank. An exported bank lists its filled slots without a
    // total, so an empty slot at the end could not be restored and the slot counts would differ.
    ASSERT_TRUE(source->clearPreset(0, 2, false));
    ASSERT_TRUE(source->setBankName(1, "Quote ' and <markup> & \"more\"", false));
    auto target = makeDatabase("target.db");

    // The first pass exports the states as base64, the second as readable XML, so the target ends
    // up with two copies of the source's three banks. The second pass overwrites the files of the
    // first.
    for (const auto inlineXml : {false, true})
    {
        for (int bank = 0; bank < source->getNumBanks(); ++bank)
        {
            const auto file = folder.getChildFile("bank" + juce::String(bank) +
                                                  PresetExchange::bankFileExtension);
            ASSERT_TRUE(PresetExchange::writeFile(
                            *source->createBankXml(source->getBankId(bank), inlineXml), file)
                            .wasOk());

            std::unique_ptr<juce::XmlElement> element;
            ASSERT_TRUE(PresetExchange::readFile(file, element).wasOk());
            ASSERT_TRUE(target->importBank(-1, std::move(element), {}, false));
        }
    }

    ASSERT_EQ(target->getNumBanks(), 2 * source->getNumBanks());

    for (int copy = 0; copy < 2; ++copy)
    {
        for (int bank = 0; bank < source->getNumBanks(); ++bank)
        {
            // Banks were appended pass by pass: bank 2 of the second copy is at 1 * 3 + 2 = 5.
            const auto t = copy * source->getNumBanks() + bank;
            EXPECT_EQ(target->getBankName(t), source->getBankName(bank));
            ASSERT_EQ(target->getNumPresets(t), source->getNumPresets(bank));

            for (int slot = 0; slot < source->getNumPresets(bank); ++slot)
            {
                juce::MemoryBlock expected, actual;
                EXPECT_EQ(source->getPresetContent(bank, slot, expected),
                          target->getPresetContent(t, slot, actual));
                EXPECT_TRUE(expected == actual) << "bank " << t << " slot " << slot;
                EXPECT_EQ(target->getPresetName(t, slot), source->getPresetName(bank, slot));
                EXPECT_EQ(target->getPresetFlag(t, slot), source->getPresetFlag(bank, slot));
            }
        }
    }
}

TEST_F(PresetExchangeTest, PresetFileRoundTripInsertsAndReplaces)
{
    auto manager = makeDatabase("user.db", {2});
    const auto file = folder.getChildFile("one.cvp");
    ASSERT_TRUE(PresetExchange::writeFile(*manager->createPresetXml(0, 0, false), file).wasOk());
    EXPECT_TRUE(file.loadFileAsString().startsWith("<?xml"));

    std::unique_ptr<juce::XmlElement> element;
    ASSERT_TRUE(PresetExchange::readFile(file, element).wasOk());
    // With false as the first argument the preset replaces slot 1, whose name then is the one
    // exported from slot 0. The calls with true and -1 in other tests append a slot instead.
    ASSERT_TRUE(manager->importPreset(false, 0, 1, std::move(element), "one", false));
    EXPECT_EQ(manager->getPresetName(0, 1), "Bank 0 0");

    juce::MemoryBlock first, second;
    manager->getPresetContent(0, 0, first);
    manager->getPresetContent(0, 1, second);
    EXPECT_TRUE(first == second);
}

//==============================================================================
struct BadDocumentCase
{
    const char* name;
    std::function<void(const juce::File&)> write;
};

class BadDocumentTest : public PresetExchangeTest,
                        public ::testing::WithParamInterface<BadDocumentCase>
{
};

TEST_P(BadDocumentTest, IsRefusedWithAMessage)
{
    const auto file = folder.getChildFile("input.cvb");
    GetParam().write(file);

    // Starts as null and must still be null afterwards, so that no part of a broken document
    // reaches the caller.
    std::unique_ptr<juce::XmlElement> element;
    const auto result = PresetExchange::readFile(file, element);

    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().isNotEmpty());
    EXPECT_EQ(element, nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Exchange, BadDocumentTest,
    ::testing::Values(
        BadDocumentCase{"Missing", [](const juce::File&) {}},
        BadDocumentCase{"Empty", [](const juce::File& f) { f.replaceWithText(""); }},
        BadDocumentCase{"NotXml", [](const juce::File& f) { f.replaceWithText("hello, world"); }},
        BadDocumentCase{"Unterminated",
                        [](const juce::File& f) { f.replaceWithText("<bank name=\"x\"><preset"); }},
        BadDocumentCase{"OtherRoot",
                        [](const juce::File& f) { f.replaceWithText("<setup version=\"1\"/>"); }},
        BadDocumentCase{"DeepNesting",
                        [](const juce::File& f)
                        {
                            // Makes one million nested elements, 3000000 bytes of opening and
                            // 4000000 of closing tags. The nesting has to be refused before a
                            // recursive reader runs out of stack.
                            f.replaceWithText(
                                "<bank>" + juce::String::repeatedString("<a>", 1000000) +
                                juce::String::repeatedString("</a>", 1000000) + "</bank>");
                        }},
        BadDocumentCase{"EntityDefinitions",
                        [](const juce::File& f)
                        {
                            // The entity b stands for six times a, so ten letters grow to 60. A
                            // document that defines entities is refused even at this small size.
                            f.replaceWithText("<?xml version=\"1.0\"?><!DOCTYPE bank [<!ENTITY a "
                                              "\"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
                                              "<bank name=\"&b;\" product_name=\"Zel MIRVANE\"/>");
                        }},
        BadDocumentCase{"TooLarge",
                        [](const juce::File& f)
                        {
                            f.replaceWithText("<bank/>");
                            // truncate extends the file with zero bytes to one above the limit, so
                            // no large text has to be built. ASSERT_EQ works here because the
                            // lambda returns void.
                            ASSERT_EQ(::truncate(f.getFullPathName().toRawUTF8(),
                                                 PresetExchange::maxDocumentBytes + 1),
                                      0);
                        }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PresetExchangeTest, FailedWriteKeepsTheOldFile)
{
    // The target sits in a folder of its own, so that write permission can be taken from it while
    // the outer folder stays reachable for the other user.
    const auto exportFolder = folder.getChildFile("exports");
    ASSERT_TRUE(exportFolder.createDirectory());
    const auto file = exportFolder.getChildFile("kept.cvp");
    ASSERT_TRUE(file.replaceWithText("old content"));
    ::chmod(folder.getFolder().getFullPathName().toRawUTF8(), 0755);
    ::chmod(file.getFullPathName().toRawUTF8(), 0666);
    ::chmod(exportFolder.getFullPathName().toRawUTF8(), 0555); // no new files beside the target

    // Root ignores the permission bits, so the write runs as an unprivileged user. The lambda
    // answers 0 when writeFile fails, which is the outcome wanted. The folder's mode is restored
    // before the possible skip.
    const auto result = zeltest::runUnprivileged(
        [&file]
        {
            const juce::XmlElement element("preset");
            return PresetExchange::writeFile(element, file).failed() ? 0 : 1;
        });

    ::chmod(exportFolder.getFullPathName().toRawUTF8(), 0755);

    if (!result.has_value())
        GTEST_SKIP() << "cannot run as an unprivileged user here";

    EXPECT_EQ(*result, 0);
    EXPECT_EQ(file.loadFileAsString(), "old content");

    EXPECT_TRUE(PresetExchange::writeFile(juce::XmlElement("preset"),
                                          folder.getChildFile("no/such/dir/x.cvp"))
                    .failed());
}

TEST_F(PresetExchangeTest, ClipboardCarriesPresetsAndRefusesOtherText)
{
    // A text is written and read back first, because without a display the clipboard gives nothing
    // back and the rest could not be judged.
    juce::SystemClipboard::copyTextToClipboard("probe");

    if (juce::SystemClipboard::getTextFromClipboard() != "probe")
        GTEST_SKIP() << "no clipboard (no X display)";

    auto manager = makeDatabase("user.db", {1});
    PresetExchange::copyToClipboard(*manager->createPresetXml(0, 0, false));

    std::unique_ptr<juce::XmlElement> element;
    ASSERT_TRUE(PresetExchange::readClipboard(element).wasOk());
    ASSERT_TRUE(manager->importPreset(true, 0, -1, std::move(element), {}, false));
    EXPECT_EQ(manager->getNumPresets(0), 2);

    // The last import moved element away and left it null. It has to stay null for an empty text,
    // plain words, a foreign root and a cut-off tag.
    for (const auto* text : {"", "plain words", "<setup/>", "<preset"})
    {
        juce::SystemClipboard::copyTextToClipboard(text);
        EXPECT_TRUE(PresetExchange::readClipboard(element).failed()) << text;
        EXPECT_EQ(element, nullptr);
    }
}

//==============================================================================
TEST_F(PresetExchangeTest, NewFactoryBanksAreMergedOnceUpToTheTarget)
{
    auto factory = makeDatabase("factory.db", {2, 3});
    ASSERT_TRUE(factory->insertBankData(
        -1,
        []
        {
            auto bank = makeBankData("Older", 1);
            bank.createdWithVersionCode = 10;
            return bank;
        }(),
        false));
    auto user = makeDatabase("user.db", {1});

    // The user version already equals the target, so nothing is newer and 0 banks come over.
    // Closing and reopening after the write lets the merge start from the stored number.
    ASSERT_TRUE(user->writeUserVersion(65544));
    user->close(false);
    ASSERT_TRUE(user->open(true, false));
    EXPECT_EQ(user->importNewFactoryBanks(*factory, 65544, false), 0);
    EXPECT_EQ(user->getNumBanks(), 1);

    // The two ordinary factory banks count as newer than 20 and within the target 65544; Older
    // with code 10 does not exceed 20 and stays out. They are appended behind the one user bank,
    // at 1 and 2, each with its own message.
    ASSERT_TRUE(user->writeUserVersion(20));
    user->close(false);
    ASSERT_TRUE(user->open(true, false));
    zeltest::ActionMessageRecorder messages(*user);
    EXPECT_EQ(user->importNewFactoryBanks(*factory, 65544, true), 2);
    EXPECT_EQ(messages.take(), juce::StringArray({"pm_bi;1", "pm_bi;2"}));
    // The merge also stores the target as the new user version, in the cache and in the file. That
    // makes the repeated call below return 0.
    EXPECT_EQ(user->getCachedUserVersion(), 65544);
    EXPECT_EQ(user->readUserVersion(), 65544);
    ASSERT_EQ(user->getNumBanks(), 3);
    EXPECT_EQ(user->getBankName(2), "Bank 1");
    EXPECT_EQ(user->getNumPresets(2), 3);

    EXPECT_EQ(user->importNewFactoryBanks(*factory, 65544, false), 0);
    // -1 marks a call that could not run, here for target 0 and below for a closed factory
    // database; it is distinct from 0 for nothing to import.
    EXPECT_EQ(user->importNewFactoryBanks(*factory, 0, false), -1);
    factory->close(false);
    EXPECT_EQ(user->importNewFactoryBanks(*factory, 131072, false), -1);
}

TEST_F(PresetExchangeTest, ForeignPresetsNeedAConverter)
{
    auto manager = makeDatabase("user.db", {1});
    const auto foreign =
        "<preset name=\"F\" flag=\"0\" product_name=\"Other\" content=\"" + validContent + "\"/>";

    struct Converter : PresetManager::ContentConverter
    {
        // Ignores its input and returns a fixed state, so the stored content proves that the
        // converter ran.
        std::optional<juce::MemoryBlock> convert(const juce::MemoryBlock&) override
        {
            return makeStateContent(42);
        }
    };

    EXPECT_FALSE(manager->importPreset(true, 0, -1, parse(foreign), {}, false));
    manager->addContentConverter("Other", std::make_unique<Converter>());
    ASSERT_TRUE(manager->importPreset(true, 0, -1, parse(foreign), {}, false));

    juce::MemoryBlock content;
    ASSERT_TRUE(manager->getPresetContent(0, 1, content));
    EXPECT_TRUE(content == makeStateContent(42));

    // Presets inside a bank use the same converter. The replace adds the index a bank slot needs,
    // since a preset without one would be skipped.
    ASSERT_TRUE(
        manager->importBank(-1,
                            parse("<bank name=\"FB\" product_name=\"Other\">" +
                                  foreign.replace("<preset ", "<preset index=\"0\" ") + "</bank>"),
                            {}, false));
    EXPECT_EQ(manager->getNumPresets(1), 1);
}

TEST_F(PresetExchangeTest, UpgraderReplacesUnversionedElementsThatNeedIt)
{
    auto manager = makeDatabase("user.db", {1});

    struct Upgrader : PresetManager::XmlUpgrader
    {
        std::unique_ptr<juce::XmlElement> upgradePresetXml(const juce::XmlElement& old,
                                                           const juce::String&,
                                                           const juce::var& value) override
        {
            // Joins the old title with the value that checkPresetXml returned, Old and ! giving
            // Old!, so the stored name shows that the value was passed on.
            auto element =
                PresetManager::presetDataToXml({old.getStringAttribute("title") + value.toString(),
                                                0, makeStateContent(7), presetProductName},
                                               false);
            return element;
        }
        std::unique_ptr<juce::XmlElement>
        upgradeBankXml(const juce::XmlElement&, const juce::String&, const juce::var&) override
        {
            // No element means that the upgrade gave nothing usable, and the import is then
            // refused.
            return {};
        }
        Check checkPresetXml(const PresetManager&, const juce::XmlElement& e,
                             const juce::String&) override
        {
            // The first member says whether an upgrade is needed, the second travels to the
            // upgrade method as its value argument.
            return {e.hasAttribute("title"), "!"};
        }
        Check checkBankXml(const PresetManager&, const juce::XmlElement&, const juce::String&,
                           bool) override
        {
            return {true, {}};
        }
    };

    manager->setXmlUpgrader(std::make_unique<Upgrader>());
    ASSERT_TRUE(
        manager->importPreset(true, 0, -1, parse("<preset title=\"Old\"/>"), "old.xyz", false));
    EXPECT_EQ(manager->getPresetName(0, 1), "Old!");
    EXPECT_FALSE(manager->importBank(-1, parse("<bank name=\"B\"/>"), {}, false));
    // The same upgrader would ask for an upgrade here and return no element; the import succeeds
    // because an element with a format version goes past it.
    EXPECT_TRUE(manager->importBank(
        -1, parse("<bank manager_format_version=\"1\" name=\"B\" product_name=\"Zel MIRVANE\"/>"),
        {}, false));
}
} // namespace
