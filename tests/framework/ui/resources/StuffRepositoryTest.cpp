/*
 * Exercises the resource store, from single entries up to whole enciphered archives. Most test
 * data is built in memory: entries are zipped, and for the archive tests also enciphered, written
 * to disk and paired with an MD5 digest of the stored bytes. The store files an entry under its
 * path with a leading slash and without its extension, and the tests look it up by that key. The
 * display scale is shared between stores and affects which picture is kept, so it is set before
 * entries are added.
 */
#include "framework/ui/resources/ArchiveKey.h"
#include "framework/ui/resources/RC4Cipher.h"
#include "framework/ui/resources/StuffRepository.h"

#include "generated/InstallationBuild.h"
#include "support/RegressionInputs.h"
#include "support/TemporaryFolder.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

namespace
{
// One archive entry. The order of entries in a list matters, because a later one can replace an
// earlier one.
struct Entry
{
    // Path inside the archive with its extension; a slash at the end makes it a folder.
    juce::String name;
    juce::MemoryBlock data;
};

juce::MemoryBlock text(const char* content)
{
    return {content, std::strlen(content)};
}

juce::MemoryBlock png(int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    image.clear(image.getBounds(), juce::Colours::orange);
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);
    return out.getMemoryBlock();
}

juce::MemoryBlock zipOf(const std::vector<Entry>& entries)
{
    juce::ZipFile::Builder builder;

    // The builder owns each stream and reads it only when the archive is written, so the stream
    // keeps its own copy of the data. The fixed UTC time keeps the entries independent of when the
    // test runs.
    for (const auto& entry : entries)
        builder.addEntry(new juce::MemoryInputStream(entry.data, true), 6, entry.name,
                         juce::Time(2024, 0, 1, 0, 0, 0, 0, true));

    juce::MemoryOutputStream out;
    builder.writeToStream(out, nullptr);
    return out.getMemoryBlock();
}

// The cipher is its own inverse, so applying this to an enciphered archive would give back the
// plain one. The period of 0 means that the keystream doesn't restart within the archive.
juce::MemoryBlock enciphered(juce::MemoryBlock data)
{
    const auto key = kp::getArchiveKey();
    kp::RC4Cipher(static_cast<const juce::uint8*>(key.getData()), key.getSize(), 0)
        .process(static_cast<juce::uint8*>(data.getData()), data.getSize());
    return data;
}

/** A font file the build puts in the interface archive. */
juce::MemoryBlock fontFile()
{
    // The path is whatever follows the first tab of the list's first line, so that line has to
    // name a font file.
    juce::StringArray lines;
    juce::File(generated::installationBuild::boxMainEntries).readLines(lines);
    juce::MemoryBlock data;
    juce::File(lines[0].fromFirstOccurrenceOf("\t", false, false)).loadFileAsData(data);
    return data;
}

// The rectangle is smaller than the 16 by 16 page, so a test can tell the bounds of the drawn
// content (2, 2, 12, 12) from those of the page.
const char* const svgIcon = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" "
                            "height=\"16\"><rect x=\"2\" y=\"2\" width=\"12\" height=\"12\" "
                            "fill=\"#ff8800\"/></svg>";

class StuffRepositoryTest : public ::testing::Test
{
protected:
    // The scale is static and outlives a store, so the value set by a scale test would otherwise
    // reach the next test.
    void SetUp() override { kp::StuffRepository::setDisplayScale(1.0); }

    void add(const std::vector<Entry>& entries)
    {
        const auto zip = zipOf(entries);
        // Neither object copies or owns what it reads: the stream refers to zip and the ZipFile to
        // the stream. All three have to live until the entries are added, in this order of
        // declaration.
        juce::MemoryInputStream stream(zip, false);
        juce::ZipFile file(&stream, false);
        // Makes sure that the archive was readable as built, so that an entry missing from the
        // store later is the store's decision.
        ASSERT_EQ(file.getNumEntries(), (int)entries.size());
        store.addArchiveEntries(file);
    }

    kp::StuffRepository store;
};

TEST_F(StuffRepositoryTest, AddsEachKindOfEntryUnderItsPath)
{
    juce::CustomTypeface custom;
    custom.setCharacteristics("Thin", 0.8f, false, false, 0);
    // Copies 26 glyphs from 'A' on, which covers the "ABC" measured below.
    custom.addGlyphsFromOtherTypeface(
        *juce::Typeface::createSystemTypefaceFor(fontFile().getData(), fontFile().getSize()), 'A',
        26);
    juce::MemoryOutputStream serialised;
    custom.writeToStream(serialised);

    // An entry with a leading slash gets no second one, and the SVG has to turn up both as XML and
    // as a drawing. The last two entries must leave nothing behind: a text file doesn't become a
    // typeface by lying in the fonts folder, and the .md entry isn't taken in.
    add({{"layout/panel.xml", text("<panel width=\"3\"/>")},
         {"/rooted/doc.xml", text("<doc/>")},
         {"vector/icons/buttons/tick-on.svg", text(svgIcon)},
         {"images/knob.png", png(4, 2)},
         {"fonts/Myriad Pro Regular.ttf", fontFile()},
         {"fonts/Thin.bin", serialised.getMemoryBlock()},
         {"fonts/notes.txt", text("not a typeface")},
         {"readme.md", text("ignored")}});

    ASSERT_NE(store.getXml("/layout/panel"), nullptr);
    EXPECT_EQ(store.getXml("/layout/panel")->getIntAttribute("width"), 3);
    EXPECT_NE(store.getXml("/rooted/doc"), nullptr);
    EXPECT_NE(store.getXml("/vector/icons/buttons/tick-on"), nullptr);
    ASSERT_NE(store.getDrawable("/vector/icons/buttons/tick-on"), nullptr);
    EXPECT_EQ(store.getDrawable("/vector/icons/buttons/tick-on")->getDrawableBounds(),
              juce::Rectangle<float>(2, 2, 12, 12));
    ASSERT_TRUE(store.hasImage("knob"));
    EXPECT_EQ(store.getImage("knob")->getBounds(), juce::Rectangle<int>(0, 0, 4, 2));

    // A bare name is looked for under /fonts/, while a name with a leading slash is taken as the
    // full key.
    for (const auto* name : {"Myriad Pro Regular", "/fonts/Myriad Pro Regular", "Thin"})
    {
        const auto typeface = store.getTypeface(name);
        ASSERT_NE(typeface, nullptr) << name;
        EXPECT_GT(typeface->getStringWidth("ABC"), 0.0f) << name;
    }

    EXPECT_EQ(store.getTypeface("/fonts/notes"), nullptr);
    EXPECT_EQ(store.getXml("/readme"), nullptr);
}

TEST_F(StuffRepositoryTest, AbsentPathsGiveNothing)
{
    add({{"images/knob.png", png(2, 2)}, {"vector/trash.svg", text(svgIcon)}});

    EXPECT_FALSE(store.hasImage("images/knob")); // looked for as /images/images/knob
    // The leading slash makes this a full key, so it is looked for at the root and not under
    // /images.
    EXPECT_FALSE(store.hasImage("/knob"));
    EXPECT_EQ(store.getImage("slider"), nullptr);
    EXPECT_EQ(store.getDrawable("vector/trash"), nullptr); // drawable keys are used unchanged
    EXPECT_EQ(store.getDrawable("/vector/bin"), nullptr);
    EXPECT_EQ(store.getTypeface("Myriad Pro Bold"), nullptr);
    EXPECT_EQ(store.getLookAndFeel("/interface"), nullptr);
    EXPECT_EQ(store.getXml("/vector/bin"), nullptr);
    EXPECT_EQ(store.getPoint("/knob1"), nullptr);
    EXPECT_EQ(store.getRectangle("/label1"), nullptr);
    EXPECT_TRUE(store.hasImage("knob"));
    EXPECT_TRUE(store.hasImage("/images/knob"));
    EXPECT_NE(store.getDrawable("/vector/trash"), nullptr);
}

TEST_F(StuffRepositoryTest, SkipsFoldersHiddenFilesAndUndecodableEntries)
{
    // The entries are a folder, two names starting with a dot, contents that don't decode, and two
    // SVG files that are valid XML but give no drawing. In "huge.svg" the y of 3e9 is beyond the
    // largest int, 2147483647.
    add({{"images/", {}},
         {"images/.hidden.png", png(2, 2)},
         {".top.png", png(2, 2)},
         {"images/broken.png", text("not a png")},
         {"broken.xml", text("no markup at all")},
         {"broken.svg", text("neither svg nor xml")},
         {"note.svg", text("<note/>")},
         {"huge.svg", text("<svg width=\"16\" height=\"16\"><rect y=\"3e9\"/></svg>")}});

    EXPECT_FALSE(store.hasImage(".hidden"));
    EXPECT_FALSE(store.hasImage("/.top"));
    EXPECT_FALSE(store.hasImage("broken"));
    EXPECT_EQ(store.getXml("/broken"), nullptr);
    // XML that is no drawing is kept as XML only.
    EXPECT_NE(store.getXml("/note"), nullptr);
    EXPECT_EQ(store.getDrawable("/note"), nullptr);
    EXPECT_EQ(store.getDrawable("/huge"), nullptr);
}

TEST_F(StuffRepositoryTest, ReadsNamedPointsAndRectanglesIntoTheirFolder)
{
    // Covers a comment after the values, an empty line, blanks around the name and explicit signs.
    // "knob3" appears twice and the later line wins. The file name counts in all lower or all
    // upper case, but not as "Points.txt".
    add({{"panel/points.txt", text("knob1: 120, 48 # a comment\n"
                                   "\n"
                                   "   # only a comment\n"
                                   "knob2 :-5,+7\n"
                                   "knob3: 1, 2\n"
                                   "knob3: 3, 4\n")},
         {"points.txt", text("top: 9, 8")},
         {"Points.txt", text("ignored: 1, 1")},
         {"deep/er/POINTS.TXT", text("upper: 6, 5")},
         {"panel/rectangles.txt", text("label1: 10, 20, 30, 40\n"
                                       "r: 10, 20\n"
                                       "# r2: 1, 2, 3, 4\n")}});

    const std::pair<const char*, juce::Point<int>> points[] = {{"/panel/knob1", {120, 48}},
                                                               {"/panel/knob2", {-5, 7}},
                                                               {"/panel/knob3", {3, 4}},
                                                               {"/top", {9, 8}},
                                                               {"/deep/er/upper", {6, 5}}};

    for (const auto& [key, expected] : points)
    {
        ASSERT_NE(store.getPoint(key), nullptr) << key;
        EXPECT_EQ(*store.getPoint(key), expected) << key;
    }

    EXPECT_EQ(store.getPoint("/ignored"), nullptr);
    ASSERT_NE(store.getRectangle("/panel/label1"), nullptr);
    EXPECT_EQ(*store.getRectangle("/panel/label1"), juce::Rectangle<int>(10, 20, 30, 40));
    ASSERT_NE(store.getRectangle("/panel/r"), nullptr);
    // Numbers left out at the end of a line count as 0, so "r: 10, 20" has no width or height.
    EXPECT_EQ(*store.getRectangle("/panel/r"), juce::Rectangle<int>(10, 20, 0, 0));
    EXPECT_EQ(store.getRectangle("/panel/r2"), nullptr);
}

// One set of pictures competing for the key "knob", and the one that the store should end up with.
struct ScaleCase
{
    double displayScale;
    struct Picture
    {
        const char* name;
        int width, height; // pixels
    };

    std::vector<Picture> pictures;     // in archive order
    int expectedWidth, expectedHeight; // pixels
    // Pixels per logical unit: a picture 20 pixels wide at scale 2 reports a width of 10.
    int expectedScale;
};

// Names the last entry because its position can decide the outcome.
void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << "display scale " << c.displayScale << ", last entry " << c.pictures.back().name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring in a second Test base
// class beside that of the fixture.
class StuffRepositoryScale : public StuffRepositoryTest,
                             public ::testing::WithParamInterface<ScaleCase>
{
};

TEST_P(StuffRepositoryScale, KeepsThePictureOfTheDisplayScale)
{
    const auto& c = GetParam();
    // Replaces the 1.0 from SetUp() before the first entry is added.
    kp::StuffRepository::setDisplayScale(c.displayScale);
    std::vector<Entry> entries;

    for (const auto& picture : c.pictures)
        entries.push_back({picture.name, png(picture.width, picture.height)});

    add(entries);

    const auto* image = store.getImage("knob");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->scale, c.expectedScale);
    EXPECT_EQ(image->image.getWidth(), c.expectedWidth);
    EXPECT_EQ(image->image.getHeight(), c.expectedHeight);
    // The picture reports logical units, so 30 pixels at scale 2 read as 15.
    EXPECT_EQ(image->getWidth(), c.expectedWidth / c.expectedScale);
}

// Resampling 101 by 51 pixels from 2x to 1x gives 50.5 by 25.5, rounded up to 51 by 26. A scale of
// 1.5 rounds to 2, yet neither suffix is preferred, so the last entry wins and its 12 by 6 pixels
// are doubled to 24 by 12. A scale of 2.5 also rounds to 2, which turns 10 by 5 into 20 by 10.
INSTANTIATE_TEST_SUITE_P(
    StuffRepository, StuffRepositoryScale,
    ::testing::Values(
        // The display's own scale wins and is not resampled.
        ScaleCase{2.0,
                  {{"images/knob@1x.png", 10, 5},
                   {"images/knob@2x.png", 20, 10},
                   {"images/knob.png", 30, 15}},
                  20,
                  10,
                  2},
        ScaleCase{1.0,
                  {{"images/knob@1x.png", 10, 5},
                   {"images/knob@2x.png", 20, 10},
                   {"images/knob.png", 30, 15}},
                  10,
                  5,
                  1},
        // Another scale is resampled, sizes rounded up.
        ScaleCase{1.0, {{"images/knob@2x.png", 101, 51}}, 51, 26, 1},
        ScaleCase{2.0, {{"images/knob@1x.png", 10, 5}}, 20, 10, 2},
        // A scaled variant wins over an unsuffixed one; an unsuffixed one is not resampled.
        ScaleCase{2.0, {{"images/knob.png", 30, 15}, {"images/knob@1x.png", 10, 5}}, 20, 10, 2},
        ScaleCase{2.0, {{"images/knob.png", 30, 15}}, 30, 15, 2},
        // A fractional scale prefers neither suffix; the later other-scale entry comes first.
        ScaleCase{1.5, {{"images/knob@2x.png", 20, 10}, {"images/knob@1x.png", 12, 6}}, 24, 12, 2},
        // Halves round to the even integer.
        ScaleCase{2.5, {{"images/knob@1x.png", 10, 5}}, 20, 10, 2},
        // Of two preferred entries the later one comes first.
        ScaleCase{2.0, {{"images/knob@2x.png", 8, 4}, {"images/knob@2x.jpg", 16, 8}}, 16, 8, 2}));

TEST_F(StuffRepositoryTest, TypefacesAreReplacedAndOutliveTheStore)
{
    // Both typefaces come from the same bytes but are separate objects, so comparing pointers
    // shows which of them the store returned.
    auto first =
        juce::Typeface::createSystemTypefaceFor(fontFile().getData(), fontFile().getSize());
    auto second =
        juce::Typeface::createSystemTypefaceFor(fontFile().getData(), fontFile().getSize());
    juce::Typeface::Ptr kept;
    {
        kp::StuffRepository local;
        local.setTypeface("/fonts/Face", first);
        // The same key again: the second typeface has to take the place of the first.
        local.setTypeface("/fonts/Face", second);
        kept = local.getTypeface("Face");
    }
    EXPECT_EQ(kept, second);
    // The two references are second and kept. The store has given up its own, and the typeface
    // lives on without it.
    EXPECT_EQ(kept->getReferenceCount(), 2);
}

TEST_F(StuffRepositoryTest, OwnsItsLookAndFeels)
{
    // Adds one to the caller's counter on destruction, which makes the moment of each deletion
    // visible.
    struct Tracked : juce::LookAndFeel_V2
    {
        explicit Tracked(int& count) : deleted(count) {}
        ~Tracked() override { ++deleted; }
        int& deleted;
    };

    int deleted = 0;
    // Plain pointers without a delete in this test: adding an object hands its ownership to the
    // store.
    auto* first = new Tracked(deleted);
    auto* second = new Tracked(deleted);
    {
        kp::StuffRepository local;
        local.addLookAndFeel("/interface", first);
        // Replacing an object by itself must not delete it, or the store would hold a dangling
        // pointer.
        local.addLookAndFeel("/interface", first); // the same object again: kept
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(local.getLookAndFeel("/interface"), first);

        local.addLookAndFeel("/interface", second);
        // The replaced object goes at once, not only when the store is destroyed.
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(local.getLookAndFeel("/interface"), second);

        local.addLookAndFeel("/wheels-popup", new Tracked(deleted));
    }
    // One was deleted on replacement, and the two still held went with the store.
    EXPECT_EQ(deleted, 3);
}

// Provides a small archive in plain and in enciphered form, and a folder to write it to. A good
// load needs the enciphered bytes together with the digest of those same bytes.
class StuffRepositoryArchive : public StuffRepositoryTest
{
protected:
    StuffRepositoryArchive()
        : plain(zipOf({{"fonts/Myriad Pro Regular.ttf", fontFile()},
                       {"vector/trash.svg", text(svgIcon)},
                       {"images/knob@1x.png", png(4, 4)}})),
          stored(enciphered(plain))
    {
    }

    // The file name is always the same, so a call replaces what an earlier one wrote.
    juce::File write(const juce::MemoryBlock& data) const
    {
        const auto file = folder.getChildFile("box_main.bin");
        file.replaceWithData(data.getData(), data.getSize());
        return file;
    }

    static juce::String digestOf(const juce::MemoryBlock& data)
    {
        return juce::MD5(data).toHexString();
    }

    zeltest::TemporaryFolder folder;
    // The order matters: stored is made from plain and has to be initialised after it.
    const juce::MemoryBlock plain, stored;
};

TEST_F(StuffRepositoryArchive, LoadsAnIntactArchive)
{
    // The digest is passed in upper case to show that its letters are compared without regard to
    // case.
    ASSERT_TRUE(
        store.loadArchive(write(stored), digestOf(stored).toUpperCase(), {"Myriad Pro Regular"}));

    EXPECT_NE(store.getTypeface("Myriad Pro Regular"), nullptr);
    EXPECT_NE(store.getDrawable("/vector/trash"), nullptr);
    EXPECT_TRUE(store.hasImage("knob"));
}

TEST_F(StuffRepositoryArchive, RefusesADamagedArchiveAndAddsNothing)
{
    auto changed = stored;
    // Flips one bit in the middle; the size stays the same, so a check of the length wouldn't
    // notice.
    static_cast<juce::uint8*>(changed.getData())[changed.getSize() / 2] ^= 1;
    const juce::MemoryBlock truncated(stored.getData(), stored.getSize() - 1);
    // This and the empty archive are paired with their own digests below, so they pass the digest
    // check and have to be refused for their content.
    const auto junk = text("this is no archive, whatever the key");
    const auto emptyArchive = enciphered(zipOf({}));
    const juce::MemoryBlock nothing;

    struct Case
    {
        const char* what;
        // Points to one of the blocks above, which outlive the table.
        const juce::MemoryBlock* content; // null: no file
        juce::String digest;
        juce::StringArray requiredTypefaces;
    };

    const Case cases[] = {{"missing file", nullptr, digestOf(stored), {}},
                          {"empty file", &nothing, digestOf(stored), {}},
                          {"empty file with its own digest", &nothing, digestOf({}), {}},
                          {"one byte changed", &changed, digestOf(stored), {}},
                          {"truncated", &truncated, digestOf(stored), {}},
                          {"digest of the deciphered bytes", &stored, digestOf(plain), {}},
                          {"not an archive once deciphered", &junk, digestOf(junk), {}},
                          {"archive without entries", &emptyArchive, digestOf(emptyArchive), {}},
                          {"required typeface missing",
                           &stored,
                           digestOf(stored),
                           {"Myriad Pro Regular", "Myriad Pro Bold"}}};

    for (const auto& c : cases)
    {
        // A new store for each case, so that whatever is found in it came from that call.
        kp::StuffRepository fresh;
        const auto file = c.content != nullptr ? write(*c.content) : folder.getChildFile("absent");
        EXPECT_FALSE(fresh.loadArchive(file, c.digest, c.requiredTypefaces)) << c.what;
        // The last case matters most here: its archive is intact and holds all three items, but a
        // required typeface is absent. The store must stay empty then too, so a load counts as a
        // whole or not at all.
        EXPECT_EQ(fresh.getTypeface("Myriad Pro Regular"), nullptr) << c.what;
        EXPECT_EQ(fresh.getDrawable("/vector/trash"), nullptr) << c.what;
        EXPECT_FALSE(fresh.hasImage("knob")) << c.what;
    }
}
} // namespace

namespace
{
// The check for an empty block is needed because the unsigned size minus one would wrap round to a
// huge length.
juce::MemoryBlock withoutFirstByte(const juce::MemoryBlock& bytes)
{
    return bytes.getSize() > 0 ? juce::MemoryBlock(bytes.begin() + 1, bytes.getSize() - 1)
                               : juce::MemoryBlock();
}

/** The font file with its character map and glyph name tables renamed: FreeType opens it
    with no character map, not even one made from the names. */
juce::MemoryBlock withoutCharacterMap(juce::MemoryBlock font)
{
    // A font file has its table count as a big-endian 16-bit number at offset 4. The table records
    // start at offset 12 and take 16 bytes each, with a four-letter tag in front, so the third tag
    // is at 12 + 16 * 2 = 44. Changing the first letter to "x" hides a table without moving any
    // data.
    auto* bytes = static_cast<char*>(font.getData());
    const auto numTables = (int)juce::ByteOrder::bigEndianShort(bytes + 4);

    for (int i = 0; i < numTables; ++i)
        for (const auto* tag : {"cmap", "post"})
            if (std::memcmp(bytes + 12 + 16 * i, tag, 4) == 0)
                bytes[12 + 16 * i] = 'x';

    return font;
}

// An entry that must be refused, with a piece of text that the error message has to contain.
struct RefusedEntryCase
{
    const char* entryName;
    juce::MemoryBlock bytes;
    const char* reason;
};

void PrintTo(const RefusedEntryCase& c, std::ostream* out)
{
    *out << c.entryName;
}

class StuffRepositoryRefusedEntryTest : public testing::TestWithParam<RefusedEntryCase>
{
};

// Each of these once crashed, hung or read out of bounds in JUCE's decoders.
TEST_P(StuffRepositoryRefusedEntryTest, AddsNothingAndSaysWhy)
{
    const auto& c = GetParam();
    kp::StuffRepository::setDisplayScale(1.0);
    kp::StuffRepository store;
    juce::MemoryInputStream stream(c.bytes, false);
    const juce::String name(c.entryName);
    // Forms the key as for an archive entry: "images/photo.jpg" becomes "/images/photo".
    const auto key = "/" + name.upToLastOccurrenceOf(".", false, false);

    // Calls addItem() directly to get the entry's own result. Adding a whole archive can succeed
    // although one of its pictures was left out, which would hide the reason.
    const auto result = store.addItem(key, name, stream);

    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains(c.reason)) << result.getErrorMessage();
    EXPECT_FALSE(store.hasImage(key));
    EXPECT_EQ(store.getTypeface(key), nullptr);
    EXPECT_EQ(store.getXml(key), nullptr);
}

// Picture data is judged by its content and not by its extension, so GIF bytes named .png give a
// message about GIF. The cut PNG keeps 60 bytes, enough for the 8-byte signature and the 25-byte
// header chunk, so the size is known but the picture is incomplete. 99999999999 and -12345678901
// don't fit into an int, and the message has to name the entry concerned. Empty data is refused
// for both kinds of typeface.
INSTANTIATE_TEST_SUITE_P(
    Regressions, StuffRepositoryRefusedEntryTest,
    testing::Values(
        RefusedEntryCase{
            "images/photo.jpg",
            withoutFirstByte(zeltest::loadRegressionInput("store_item-jpeg-segv-derived-tbl.item")),
            "JPEG"},
        RefusedEntryCase{
            "images/photo.jpeg",
            withoutFirstByte(zeltest::loadRegressionInput("store_item-jpeg-stack-smashing.item")),
            "JPEG"},
        RefusedEntryCase{
            "images/knob.png",
            withoutFirstByte(zeltest::loadRegressionInput("store_item-gif-index-minus-2.orig")),
            "GIF"},
        RefusedEntryCase{"images/dot.png", zeltest::loadRegressionInput("minimal-1x1.gif"), "GIF"},
        RefusedEntryCase{"images/cut.png", juce::MemoryBlock(png(40, 20).getData(), 60), "PNG"},
        RefusedEntryCase{"fonts/Face.ttf", zeltest::loadRegressionInput("not-a-font.ttf"), "font"},
        RefusedEntryCase{"fonts/Face.otf",
                         zeltest::loadRegressionInput("store_item-ttf-null-face.min"), "font"},
        RefusedEntryCase{"fonts/Empty.ttf", {}, "font"},
        RefusedEntryCase{"fonts/NoCharacterMap.ttf", withoutCharacterMap(fontFile()),
                         "character map"},
        RefusedEntryCase{"fonts/Thin.bin",
                         withoutFirstByte(zeltest::loadRegressionInput(
                             "store_item-customtypeface-rectangle-int-overflow.item")),
                         "serialised typeface"},
        RefusedEntryCase{"fonts/Empty.bin", {}, "serialised typeface"},
        RefusedEntryCase{"layout/points.txt",
                         withoutFirstByte(zeltest::loadRegressionInput(
                             "store_item-points-txt-invalid-utf8-overread.item")),
                         "UTF-8"},
        RefusedEntryCase{"layout/rectangles.txt", text("panel: 0, 0, 99999999999, 4"), "panel"},
        RefusedEntryCase{"layout/points.txt", text("knob: -12345678901, 4"), "knob"},
        RefusedEntryCase{"layout/panel.xml", text("<a><?x?>b</a>"), "Processing"}));

TEST_F(StuffRepositoryTest, HostileArchivesAreRefusedOrReadSafely)
{
    // A name of malformed UTF-8 was read past its end and a declared size of 3 GB allocated
    // before anything was checked.
    for (const auto* name :
         {"archive-entry-name-invalid-utf8-overread.zip", "archive-declared-size-3GB-alloc.zip"})
    {
        kp::StuffRepository fresh;
        const auto result = fresh.addArchiveData(zeltest::loadRegressionInput(name));
        // Here the archive as a whole has to fail, unlike those below, where only single entries
        // do.
        EXPECT_TRUE(result.failed()) << name;
    }

    // The PNG entry's error jumped into a returned frame, the JPEG's went on decoding and the
    // serialised typeface claimed endless glyphs: the rest of the archive still loads.
    for (const auto* name : {"archive-png-error-longjmp-segv.zip", "archive-jpeg-fpe.min",
                             "archive-empty-serialised-typeface.zip"})
    {
        kp::StuffRepository fresh;
        // Success together with the missing picture shows that a bad entry is passed over without
        // ending the load.
        EXPECT_TRUE(fresh.addArchiveData(zeltest::loadRegressionInput(name)).wasOk()) << name;
        EXPECT_FALSE(fresh.hasImage("photo")) << name;
    }

    // One store takes both archives in turn. "Thin" is absent after the first, so finding it at
    // the end shows that it came from the second and that the earlier refusal doesn't block the
    // key.
    kp::StuffRepository fresh;
    fresh.addArchiveData(zeltest::loadRegressionInput("archive-customtypeface-endless-glyphs.zip"));
    EXPECT_EQ(fresh.getTypeface("Thin"), nullptr);

    fresh.addArchiveData(zeltest::loadRegressionInput("archive-png-error-longjmp-segv.zip"));
    EXPECT_NE(fresh.getXml("/layout/panel"), nullptr);
    EXPECT_NE(fresh.getTypeface("Thin"), nullptr);
}

TEST_F(StuffRepositoryTest, PicturesKeepTheirPixels)
{
    // Uses half-transparent red, opaque green and quarter-transparent blue on a clear background,
    // so that swapped channels, lost alpha and mixed-up rows or columns would all show.
    juce::Image image(juce::Image::ARGB, 3, 2, true);
    image.setPixelAt(0, 0, juce::Colour(0x80ff0000));
    image.setPixelAt(1, 0, juce::Colours::lime);
    image.setPixelAt(2, 1, juce::Colour(0x400000ff));
    juce::MemoryOutputStream out;
    juce::PNGImageFormat().writeImageToStream(image, out);

    const auto file = out.getMemoryBlock();
    add({{"images/dots.png", file}});

    // JUCE's own reader is safe on a file that valid, so it is the reference.
    juce::MemoryInputStream in(file, false);
    // The comparison is with a decoded picture and not with the image above, because JUCE stores
    // ARGB pixels multiplied by their alpha and the rounding can shift a translucent colour.
    const auto expected = juce::PNGImageFormat().decodeImage(in);
    ASSERT_TRUE(store.hasImage("dots"));
    // The name has no scale suffix, so the picture isn't resampled and its pixels can be compared
    // one to one.
    const auto& read = store.getImage("dots")->image;
    // The sizes are asserted first, since the loops below rely on 3 by 2 pixels in both pictures.
    ASSERT_EQ(read.getBounds(), expected.getBounds());

    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(read.getPixelAt(x, y).getARGB(), expected.getPixelAt(x, y).getARGB())
                << x << "," << y;
}
} // namespace
