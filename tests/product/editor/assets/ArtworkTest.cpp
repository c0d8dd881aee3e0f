/*
 * Checks the generated sprite archives directly from the build's folder. One test sorts each
 * archive into a kind by its folder name or by the lists below and checks the frames or named
 * pictures that kind needs; others compare neighbouring wheel frames, draw a contact sheet and run
 * the generator again. The loops turn an index into an Archive, so the enum, the folder table and
 * the descriptors have to stay in the same order.
 */
#include "product/editor/assets/AssetManifest.h"

#include "generated/InstallationBuild.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

// What the build's artwork generator made: the pictures each archive must hold for the
// editor, a contact sheet to look at, and the same bytes on every run.
namespace
{
using assets::Archive;

juce::File installedFile(Archive archive)
{
    return juce::File(generated::installationBuild::assetsBox)
        .getChildFile(assets::getDescriptor(archive).relativePath);
}

bool isIn(Archive archive, std::initializer_list<Archive> archives)
{
    return std::find(archives.begin(), archives.end(), archive) != archives.end();
}

const std::initializer_list<Archive> lamps = {Archive::masterEqLed, Archive::masterStereoLed,
                                              Archive::monoLinkLed, Archive::monoSyncLed,
                                              Archive::stereoLinkLed};
const std::initializer_list<Archive> steppedKnobs = {Archive::monoSelector, Archive::stereoSelector,
                                                     Archive::stereoStereoMode};
const std::initializer_list<Archive> meters = {Archive::monoMeter, Archive::stereoMeter};
const std::initializer_list<Archive> pictureArchives = {Archive::scribble, Archive::bg};

// The kind comes from the folder's name. The short words are matched only at the end, so a longer
// name that merely begins with one of them is not taken for a switch.
bool isSwitch(Archive archive)
{
    const juce::String folder(assets::folders[(size_t)archive]);
    return folder.contains("/rec") || folder.contains("/play") || folder.endsWith("/link") ||
           folder.endsWith("/sync") || folder.endsWith("/eq") || folder.endsWith("/stereo");
}

// A knob is whatever no other kind claims. A new archive of another kind has to be excluded here,
// or it will be checked as a knob with 65 frames.
bool isKnob(Archive archive)
{
    return !isSwitch(archive) && !isIn(archive, lamps) && !isIn(archive, meters) &&
           !isIn(archive, pictureArchives) && archive != Archive::monoSyncLabels &&
           archive != Archive::wheels;
}

juce::Rectangle<int> sizeOf(int width, int height)
{
    return {0, 0, width, height};
}

TEST(Artwork, EveryArchiveHoldsWhatTheEditorDrawsFromIt)
{
    juce::ScopedJuceInitialiser_GUI juce;

    for (size_t i = 0; i < assets::numArchives; ++i)
    {
        const auto archive = (Archive)i;
        kp::box::Box box(installedFile(archive));
        SCOPED_TRACE(assets::folders[i]);

        for (int frame = 0; frame < box.getNumFrames(); ++frame)
            ASSERT_EQ(box.getFrame(frame).scale, 2) << frame;

        if (isKnob(archive))
        {
            // An odd count puts one frame exactly in the middle: of 65 frames, number 32 has 32 on
            // either side; of 3, it is number 1.
            EXPECT_EQ(box.getNumFrames() % 2, 1); // the middle position has its own frame
            EXPECT_EQ(box.getNumFrames(), isIn(archive, steppedKnobs) ? 3 : 65);
            EXPECT_EQ(box.getFrame(0).getBounds(), sizeOf(70, 70));
        }
        else if (isSwitch(archive))
        {
            // Switches are read by name, not by number: each of the two positions has a normal,
            // over, pressed and disabled picture.
            for (const auto* name : {"up", "down", "up_over", "down_over", "up_pressed",
                                     "down_pressed", "up_disabled", "down_disabled"})
                EXPECT_EQ(box.getImage(name).getBounds(), sizeOf(33, 33)) << name;
        }
        else if (isIn(archive, lamps))
        {
            EXPECT_EQ(box.getNumFrames(), 2);
            EXPECT_EQ(box.getFrame(1).getBounds(), sizeOf(33, 33));
        }
        else if (isIn(archive, meters))
        {
            // Frames 0 to 256 make 257, so the last index is checked as well as the count.
            EXPECT_EQ(box.getNumFrames(), 257);
            EXPECT_EQ(box.getFrame(256).getBounds(), sizeOf(70, 70));
        }
        else if (archive == Archive::monoSyncLabels)
        {
            EXPECT_EQ(box.getNumFrames(), 11);
            // The same size as the sync label's place in the editor, 44 by 17.
            EXPECT_EQ(box.getFrame(10).getBounds(), sizeOf(44, 17));
        }
        else if (archive == Archive::wheels)
        {
            EXPECT_GE(box.getNumFrames(), 1);
            EXPECT_EQ(box.getFrame(0).getBounds(), sizeOf(634, 78));
        }
        else if (archive == Archive::bg)
        {
            // These minimums match where the outermost controls end in the editor: play switches
            // at x 845 plus 33 give 878, time_sync at y 134 plus 33 gives 167, play4bottom at 117
            // plus 33 gives 150, and the master knobs at 25 plus 70 give 95.
            const auto width = box.getImage("mono").getWidth();
            EXPECT_GE(width, 878);
            EXPECT_GE(box.getImage("mono").getHeight(), 167);
            EXPECT_GE(box.getImage("stereo").getHeight(), 150);
            EXPECT_GE(box.getImage("master").getHeight(), 95);

            // The panels are stacked, so a different width would leave a step at the side.
            for (const auto* name : {"stereo", "master", "top_closed", "top_open"})
                EXPECT_EQ(box.getImage(name).getWidth(), width) << name;

            // The wheels start at y 33 in the strip and are 78 high, which makes 111. The closed
            // picture has the same height, so changing between the two moves nothing below.
            EXPECT_GE(box.getImage("top_open").getHeight(), 111);
            EXPECT_EQ(box.getImage("top_closed").getHeight(), box.getImage("top_open").getHeight());
        }
        else if (archive == Archive::scribble)
        {
            // The three tape pieces are set side by side, so unequal heights would show at the
            // joints.
            const auto height = box.getImage("tape_mid").getHeight();
            EXPECT_GE(box.getImage("tape_mid").getWidth(), 2);
            EXPECT_EQ(box.getImage("tape_start").getHeight(), height);
            EXPECT_EQ(box.getImage("tape_end").getHeight(), height);

            const auto typeface = box.getTypeface("Marker Felt Thin");
            ASSERT_NE(typeface, nullptr);
            // The typeface has to contain the middle dot, with a width of its own.
            EXPECT_GT(typeface->getStringWidth(juce::String::charToString(0x00b7)), 0.0f);
        }
    }
}

// Mean absolute difference of two pictures of one size, over every channel.
double differenceOf(const juce::Image& a, const juce::Image& b)
{
    // The three colour differences are added but divided by the pixel count only, so the result
    // runs from 0 for equal pictures to 765 for black against white. Alpha is not compared. The
    // size is taken from the first picture, which must not be empty.
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt(x, y), q = b.getPixelAt(x, y);
            sum += std::abs(p.getRed() - q.getRed()) + std::abs(p.getGreen() - q.getGreen()) +
                   std::abs(p.getBlue() - q.getBlue());
        }
    return sum / (a.getWidth() * a.getHeight());
}

TEST(Artwork, TheWheelsLoopWithoutAJump)
{
    kp::box::Box box(installedFile(Archive::wheels));
    const auto n = box.getNumFrames();
    // With two frames, the step and the wrap would compare the same pair, and the test would prove
    // nothing.
    ASSERT_GE(n, 3);

    const auto step = differenceOf(box.getFrame(0).image, box.getFrame(1).image);
    const auto wrap = differenceOf(box.getFrame(n - 1).image, box.getFrame(0).image);
    EXPECT_GT(step, 0.0);
    // The way from the last frame back to the first has to look like an ordinary step: if a step
    // measures 4, the wrap must lie between 2 and 6. Above that the loop jumps; below it the
    // wheels seem to pause.
    EXPECT_LT(wrap, step * 1.5);
    EXPECT_GT(wrap, step * 0.5);
}

//==============================================================================
// The contact sheet: every archive's first, middle and last frame (or its named pictures), at
// the density of an ordinary display, on a dark ground.
constexpr int margin = 12, titleHeight = 14;

std::vector<kp::SpriteImage> samplesOf(kp::box::Box& box, Archive archive)
{
    // The background gets no cell, as contactSheet draws its panels at full size above the cells.
    if (archive == Archive::bg)
        return {};
    // The middle piece appears twice, to show how it joins to itself.
    if (archive == Archive::scribble)
        return {box.getImage("tape_start"), box.getImage("tape_mid"), box.getImage("tape_mid"),
                box.getImage("tape_end")};
    if (isSwitch(archive))
        return {box.getImage("up"),   box.getImage("up_over"),   box.getImage("up_pressed"),
                box.getImage("down"), box.getImage("down_over"), box.getImage("down_disabled")};

    const auto n = box.getNumFrames();
    // 65 frames give numbers 0, 32 and 64; a lamp's two frames give 0, 1 and 1.
    return {box.getFrame(0), box.getFrame(n / 2), box.getFrame(n - 1)};
}

juce::Image contactSheet()
{
    // The boxes are added in enum order, so an archive's number is also its index here.
    std::vector<std::pair<Archive, std::unique_ptr<kp::box::Box>>> boxes;
    for (size_t i = 0; i < assets::numArchives; ++i)
        boxes.emplace_back((Archive)i, std::make_unique<kp::box::Box>(installedFile((Archive)i)));

    auto& bg = *boxes[(size_t)Archive::bg].second;
    const char* const panels[] = {"top_closed", "top_open", "mono", "stereo", "master"};
    const auto panelWidth = bg.getImage("mono").getWidth();
    const auto sheetWidth = panelWidth + 2 * margin;
    constexpr int cellWidth = 300, cellHeight = 100;
    // Whole cells only: a sheet 902 wide holds three cells of 300.
    const auto cellsPerRow = sheetWidth / cellWidth;

    auto height = margin;
    for (const auto* panel : panels)
        height += bg.getImage(panel).getHeight() + margin;
    const auto panelsBottom = height;
    // The division rounds up, so a partly filled row still gets its full height: with three cells
    // in a row, 10 archives need (10 + 2) / 3 = 4 rows.
    height +=
        (int)((assets::numArchives + (size_t)cellsPerRow - 1) / (size_t)cellsPerRow) * cellHeight +
        margin;

    juce::Image sheet(juce::Image::RGB, sheetWidth, height, true);
    juce::Graphics g(sheet);
    g.fillAll(juce::Colour(0xff303234));

    auto y = margin;
    for (const auto* panel : panels)
    {
        bg.getImage(panel).drawAt(g, margin, y);
        y += bg.getImage(panel).getHeight() + margin;
    }

    int cell = 0;
    for (auto& [archive, box] : boxes)
    {
        // An archive without samples is skipped before the cell is counted, so it leaves no gap.
        const auto samples = samplesOf(*box, archive);
        if (samples.empty())
            continue;

        // With three cells in a row, cell 4 lands in column 1 of row 1, both counted from 0.
        const auto x0 = margin + (cell % cellsPerRow) * cellWidth;
        const auto y0 = panelsBottom + (cell / cellsPerRow) * cellHeight;
        const auto wide = archive == Archive::wheels;
        ++cell;

        g.setColour(juce::Colours::white.withAlpha(0.7f));
        g.setFont(11.0f);
        g.drawText(assets::folders[(size_t)archive], x0, y0, cellWidth, titleHeight,
                   juce::Justification::left);

        auto x = x0;
        for (const auto& sample : samples)
        {
            if (wide)
            {
                // The wheels span the sheet's last row: first frame only, at full size.
                sample.drawAt(g, x0, y0 + titleHeight);
                break;
            }
            sample.drawAt(g, x, y0 + titleHeight);
            x += sample.getWidth() + 6;
        }
    }

    return sheet;
}

TEST(Artwork, WritesAContactSheetOfEveryArchive)
{
    juce::ScopedJuceInitialiser_GUI juce;
    const auto output = juce::File::getSpecialLocation(juce::File::currentExecutableFile)
                            .getSiblingFile("output")
                            .getChildFile("artwork-contact-sheet.png");
    ASSERT_TRUE(output.getParentDirectory().createDirectory());
    // FileOutputStream appends to an existing file, so the previous run's sheet has to go first.
    output.deleteFile();

    juce::FileOutputStream out(output);
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(contactSheet(), out));
}

//==============================================================================
TEST(Artwork, TheGeneratorGivesTheSameBytesOnEveryRun)
{
    // The second run writes into a temporary folder, so the build's own archives stay as they are
    // for the comparison.
    zeltest::TemporaryFolder folder;
    const auto rerun = folder.getChildFile("assets_box");
    const auto header = folder.getChildFile("AssetManifest.h");

    juce::StringArray command{generated::installationBuild::artworkBuilder, rerun.getFullPathName(),
                              header.getFullPathName()};
    // The fonts come as one list separated by semicolons and are passed on as separate arguments.
    // The empty last argument means that quotes have no special meaning.
    command.addTokens(generated::installationBuild::artworkFonts, ";", "");

    juce::ChildProcess builder;
    ASSERT_TRUE(builder.start(command));
    // Reading to the end waits for the builder to finish, so the exit code below is final, and a
    // full pipe cannot block it.
    const auto output = builder.readAllProcessOutput();
    ASSERT_EQ(builder.getExitCode(), 0u) << output;

    for (size_t i = 0; i < assets::numArchives; ++i)
    {
        const auto& descriptor = assets::getDescriptor((Archive)i);
        const auto again = rerun.getChildFile(descriptor.relativePath);
        EXPECT_TRUE(again.existsAsFile()) << descriptor.relativePath;
        EXPECT_TRUE(again.hasIdenticalContentTo(installedFile((Archive)i)))
            << descriptor.relativePath;
    }

    // The loop finds missing or different files; this count finds additional ones.
    EXPECT_EQ(rerun.findChildFiles(juce::File::findFiles, true).size(), (int)assets::numArchives);
}
} // namespace
