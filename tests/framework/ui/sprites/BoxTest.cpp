/*
 * Writes sprite archives, opens them with Box and checks how entry names turn into frames, named
 * pictures, a mask and typefaces. Frames are decoded on first access or by a preload and can be
 * released again, which the tests follow through isFrameDecoded. A preload may still be at work
 * when the call that started it returns, so its results are polled for. Damaged, missing and
 * hostile archives have to give empty results.
 */
#include "framework/ui/sprites/Box.h"

#include "SpriteArchiveFixture.h"
#include "support/RegressionInputs.h"

#include <gtest/gtest.h>

namespace
{
using zeltest::SpriteArchiveFixture;

// Frames told apart by their pixel width.
std::vector<int> frameWidths(kp::box::Box& box)
{
    // Asking for a frame decodes it, so this is of no use where a test checks that frames are
    // still undecoded.
    std::vector<int> widths;
    for (int i = 0; i < box.getNumFrames(); ++i)
        widths.push_back(box.getFrame(i).image.getWidth());
    return widths;
}

// Polls with pauses of a millisecond and gives up after 10000 of them, about ten seconds or more.
// The condition is evaluated repeatedly, and once more at the end, so it must have no side effects
// that matter.
bool waitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 10000 && !condition(); ++i)
        juce::Thread::sleep(1);
    return condition();
}

TEST(Box, FramesAreTheDigitKeysInNumberOrderWithGapsClosed)
{
    SpriteArchiveFixture archive;
    archive.addPicture("10@1x.png", 10, 1)
        .addPicture("2@1x.png", 2, 1)
        .addPicture("frames/3@1x.png", 3, 1) // a folder is part of the key: no frame
        .addPicture("1@1x.png", 11, 1)
        .addPicture("0001@1x.png", 1, 1) // claims number 1 later: wins
        .addPicture("knob@1x.png", 5, 1)
        .addPicture("@1x.png", 7, 1) // an empty key is no number
        .add("notes.svg", juce::MemoryBlock("<svg/>", 6));
    kp::box::Box box(archive.write());

    // Numbers 1, 2 and 10 become frames 0, 1 and 2. Text order would put 10 before 2, and a width
    // of 11 in front would mean that "1" had beaten "0001".
    EXPECT_EQ(frameWidths(box), (std::vector<int>{1, 2, 10}));
    EXPECT_EQ(box.getImage("frames/3").image.getWidth(), 3);
    EXPECT_EQ(box.getImage("knob").image.getWidth(), 5);
    EXPECT_TRUE(box.getImage("notes").image.isNull());
}

TEST(Box, TheLaterPictureOfAKeyWinsAndTheSuffixGivesTheScale)
{
    SpriteArchiveFixture archive;
    archive.addPicture("knob@1x.png", 30, 20)
        .addPicture("knob@2x.png", 60, 40)
        .addPicture("plain.png", 8, 6); // no suffix: drawn 1:1
    kp::box::Box box(archive.write());

    const auto& knob = box.getImage("knob");
    // Both knob pictures measure 30 x 20 logical pixels, 60 x 40 at scale 2 being the same size,
    // so only the scale tells which one was taken.
    EXPECT_EQ(knob.scale, 2);
    EXPECT_EQ(knob.getBounds(), juce::Rectangle<int>(0, 0, 30, 20));

    const auto& plain = box.getImage("plain");
    EXPECT_EQ(plain.scale, 1);
    EXPECT_EQ(plain.getBounds(), juce::Rectangle<int>(0, 0, 8, 6));
}

TEST(Box, EncipheredEntriesAreDecipheredWithTheArchiveKey)
{
    SpriteArchiveFixture archive;
    archive.addEnciphered("5@1x.png", zeltest::pngOf(4, 3, juce::Colours::red))
        .add("6@1x.png.rc4", zeltest::pngOf(2, 2, juce::Colours::red)); // not enciphered
    kp::box::Box box(archive.write());

    // The name alone makes an entry a frame. The second one is plain PNG data under a name that
    // asks for deciphering, which garbles it, yet it still counts.
    ASSERT_EQ(box.getNumFrames(), 2);
    EXPECT_EQ(box.getFrame(0).getBounds(), juce::Rectangle<int>(0, 0, 4, 3));
    EXPECT_TRUE(box.getFrame(1).image.isNull());
    EXPECT_TRUE(box.isFrameDecoded(1)); // tried once, kept as a null picture
}

TEST(Box, DamagedOrMissingArchivesGiveAnEmptyBox)
{
    zeltest::TemporaryFolder folder;
    const auto notZip = folder.getChildFile("not-a-zip.box");
    notZip.replaceWithText("this is not a ZIP file");

    SpriteArchiveFixture good;
    good.addPicture("0@1x.png", 4, 4).addPicture("1@1x.png", 4, 4);
    juce::MemoryBlock bytes;
    good.write().loadFileAsData(bytes);
    const auto truncated = folder.getChildFile("truncated.box");
    // A ZIP file keeps its directory of entries at the end, so the first half of one has lost the
    // list of everything in it.
    truncated.replaceWithData(bytes.getData(), bytes.getSize() / 2);

    for (const auto& file :
         {juce::File(), folder.getChildFile("missing.box"), notZip, truncated, folder.getFolder()})
    {
        kp::box::Box box(file);
        EXPECT_EQ(box.getNumFrames(), 0) << file.getFullPathName();
        EXPECT_FALSE(box.hasPictures());
        EXPECT_TRUE(box.getFrame(0).image.isNull());
        EXPECT_TRUE(box.getImage("0").image.isNull());
        EXPECT_TRUE(box.getHitTestImage().image.isNull());
        EXPECT_EQ(box.getTypeface("face"), nullptr);
        // Without frames there is nothing to preload; the call and the destruction of the box that
        // follows must still come to an end.
        box.preloadFrames(kp::box::Box::preloadAtOnce);
    }
}

TEST(Box, PicturesThatDoNotDecodeAreNullAndFramesOutsideTheBoxEmpty)
{
    SpriteArchiveFixture archive;
    archive.add("0@1x.png", juce::MemoryBlock("not a png", 9)).addPicture("1@1x.png", 3, 3);
    kp::box::Box box(archive.write());

    // A picture that does not decode keeps its place, so the frames behind it do not move up.
    ASSERT_EQ(box.getNumFrames(), 2);
    EXPECT_TRUE(box.getFrame(0).image.isNull());
    EXPECT_FALSE(box.getFrame(1).image.isNull());

    for (const auto index : {-1, 2, 1000})
    {
        EXPECT_TRUE(box.getFrame(index).image.isNull());
        // Comparing addresses shows that an index outside the box yields the one shared empty
        // picture.
        EXPECT_EQ(&box.getFrame(index), &kp::box::Box::getEmptyImage());
    }
}

TEST(Box, DecodesPicturesOnFirstUseAndTheHitTestMaskAtOnce)
{
    SpriteArchiveFixture archive;
    archive.addPicture("0@1x.png", 4, 4)
        .addPicture("1@1x.png", 4, 4)
        .addPicture("_hit_test@2x.png", 20, 10);
    kp::box::Box box(archive.write());

    // 20 x 10 pixels at scale 2 are 10 x 5 logical ones. Reading the mask must leave both frames
    // undecoded.
    EXPECT_EQ(box.getHitTestImage().getBounds(), juce::Rectangle<int>(0, 0, 10, 5));
    EXPECT_FALSE(box.isFrameDecoded(0));
    EXPECT_FALSE(box.isFrameDecoded(1));

    box.getFrame(1);
    EXPECT_FALSE(box.isFrameDecoded(0));
    EXPECT_TRUE(box.isFrameDecoded(1));
}

TEST(Box, TypefacesLoadOnFirstUse)
{
    juce::CustomTypeface face;
    face.setCharacteristics("Face", 0.8f, false, false, 0);
    juce::MemoryOutputStream stream;
    ASSERT_TRUE(face.writeToStream(stream));

    SpriteArchiveFixture archive;
    // The second entry differs only in the case of its extension and holds no typeface; the lookup
    // below must still find the first.
    archive.add("Marker Felt Thin.typeface", stream.getMemoryBlock())
        .add("Marker Felt Thin.TYPEFACE", juce::MemoryBlock("later", 5));
    kp::box::Box box(archive.write());

    const auto typeface = box.getTypeface("Marker Felt Thin");
    ASSERT_NE(typeface, nullptr);
    EXPECT_EQ(typeface->getName(), "Face");
    // The same pointer on a second request shows that the loaded typeface is kept.
    EXPECT_EQ(box.getTypeface("Marker Felt Thin").get(), typeface.get());
    EXPECT_EQ(box.getTypeface("Other"), nullptr);
}

// Adds pictures numbered from 0, so number and frame index agree. Returning the archive lets a
// caller add more or write it in the same expression.
SpriteArchiveFixture& framesArchive(SpriteArchiveFixture& archive, int numFrames)
{
    for (int i = 0; i < numFrames; ++i)
        archive.addPicture(juce::String(i) + "@1x.png", 8, 8);
    return archive;
}

TEST(Box, PreloadingAtOnceDecodesEveryFrame)
{
    SpriteArchiveFixture archive;
    kp::box::Box box(framesArchive(archive, 3).write());
    box.preloadFrames(kp::box::Box::preloadAtOnce);

    EXPECT_TRUE(waitFor(
        [&] { return box.isFrameDecoded(0) && box.isFrameDecoded(1) && box.isFrameDecoded(2); }));
}

TEST(Box, PreloadingOnFirstAccessWaitsForAFrameInsideTheBox)
{
    SpriteArchiveFixture archive;
    kp::box::Box box(framesArchive(archive, 3).write());
    box.preloadFrames(kp::box::Box::preloadOnFirstFrameAccess);
    // If this request counted as well, frames 1 and 2 would decode without any access and the
    // checks below would fail.
    box.preloadFrames(kp::box::Box::preloadAtOnce); // only the first request counts

    // The frames are 0 to 2, so both of these fall outside and must not wake the preload.
    box.getFrame(-1);
    box.getFrame(3);
    // That nothing happens cannot be polled for, so a preload woken by mistake gets time to show
    // itself.
    juce::Thread::sleep(50);
    EXPECT_FALSE(box.isFrameDecoded(1));
    EXPECT_FALSE(box.isFrameDecoded(2));

    box.getFrame(0);
    EXPECT_TRUE(waitFor([&] { return box.isFrameDecoded(1) && box.isFrameDecoded(2); }));
}

TEST(Box, ADestroyedBoxEndsAPreloadThatStillWaits)
{
    SpriteArchiveFixture archive;
    const auto file = framesArchive(archive, 2).write();
    {
        // No frame is accessed, so the preload is still waiting when the box is destroyed. A
        // destructor that waited for that access would hang, so getting past this block is the
        // whole test.
        kp::box::Box box(file);
        box.preloadFrames(kp::box::Box::preloadOnFirstFrameAccess);
    }
    SUCCEED();
}

TEST(Box, ReleaseDropsOnlyPicturesNobodyElseHolds)
{
    SpriteArchiveFixture archive;
    framesArchive(archive, 2).addPicture("up@1x.png", 4, 4).addPicture("_hit_test@1x.png", 4, 4);
    kp::box::Box box(archive.write());

    box.getFrame(0);
    // Copying the picture adds a reference to its pixels, which is what keeps frame 1 through the
    // release. Frame 0 was read without keeping a copy.
    const kp::SpriteImage held = box.getFrame(1);
    const kp::SpriteImage up = box.getImage("up");
    box.releaseUnusedFrames();

    EXPECT_FALSE(box.isFrameDecoded(0));
    EXPECT_TRUE(box.isFrameDecoded(1));
    // JUCE compares images by shared pixel data, so equality means the picture stayed and was not
    // decoded anew.
    EXPECT_EQ(box.getImage("up").image, up.image);
    EXPECT_FALSE(box.getHitTestImage().image.isNull());

    // A released frame decodes again on its next use.
    EXPECT_FALSE(box.getFrame(0).image.isNull());
}

TEST(BoxConcurrency, PaintingWhilePreloadingDecodesEachFrameOnce)
{
    SpriteArchiveFixture archive;
    kp::box::Box box(framesArchive(archive, 40).write());
    box.preloadFrames(kp::box::Box::preloadOnFirstFrameAccess);

    std::vector<juce::Image> seen;
    // The first access wakes the preload, so from here on both may want the same frame at the same
    // time.
    for (int i = box.getNumFrames() - 1; i >= 0; --i)
        seen.push_back(box.getFrame(i).image);

    ASSERT_TRUE(waitFor([&] { return box.isFrameDecoded(0); }));
    // The frames were collected backwards: of 40, frame 0 is at index 39. A frame decoded twice,
    // one copy replacing the other, would no longer share its pixels with the one seen first.
    for (int i = 0; i < box.getNumFrames(); ++i)
        EXPECT_EQ(box.getFrame(i).image, seen[(size_t)(box.getNumFrames() - 1 - i)]);
}

TEST(Box, HostileArchivesAndEntriesAreRefused)
{
    // A name of malformed UTF-8 was read past its end, a declared size of 3 GB allocated.
    for (const auto* name :
         {"archive-entry-name-invalid-utf8-overread.zip", "archive-declared-size-3GB-alloc.zip"})
    {
        kp::box::Box box(zeltest::getRegressionInput(name));
        EXPECT_FALSE(box.hasPictures()) << name;
    }

    // A serialised typeface that claims endless glyphs kept JUCE's reader looping.
    const auto hostile = zeltest::loadRegressionInput("archive-customtypeface-endless-glyphs.zip");
    // The stream reads the block in place without a copy and the ZIP file reads from the stream,
    // so both have to outlive it.
    juce::MemoryInputStream zipStream(hostile, false);
    juce::ZipFile zip(zipStream);
    ASSERT_EQ(zip.getNumEntries(), 1);
    const std::unique_ptr<juce::InputStream> entry(zip.createStreamForEntry(0));
    juce::MemoryBlock endless;
    entry->readIntoMemoryBlock(endless);

    SpriteArchiveFixture archive;
    // The extracted bytes go into a new archive under a typeface name, next to an ordinary frame
    // that must still load.
    archive.add("Endless.typeface", endless)
        .add("Empty.typeface", {})
        .addPicture("123456789012@1x.png", 4, 4)
        .addPicture("7@1x.png", 4, 4);
    kp::box::Box box(archive.write());

    EXPECT_EQ(box.getTypeface("Endless"), nullptr);
    EXPECT_EQ(box.getTypeface("Empty"), nullptr);
    EXPECT_EQ(box.getNumFrames(), 1); // a key too long for a frame number is a named picture
    EXPECT_FALSE(box.getImage("123456789012").image.isNull());
}
} // namespace
