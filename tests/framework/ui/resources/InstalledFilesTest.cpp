// The files the build generates for the system folder: the interface archive must load
// through the store with everything the program looks up, and its generator must give the
// same bytes on every run.

#include "framework/ui/resources/StuffRepository.h"

#include "generated/InstallationBuild.h"
#include "generated/InterfaceArchiveDigest.h"
#include "support/TemporaryFolder.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
namespace build = generated::installationBuild;

// Shared by the tests and only read: the generator runs below write to folders of their own, so
// comparisons are against the build's own output.
const juce::File builtArchive(build::boxMain);

TEST(InstalledFiles, InterfaceArchiveHoldsWhatTheProgramLooksUp)
{
    // The scale belongs to the class rather than to one store, so a value left by another test
    // would still apply here.
    kp::StuffRepository::setDisplayScale(1.0);
    kp::StuffRepository store;
    // Loading fails if one of the listed typefaces is absent. "Marker Felt Thin" isn't in the list
    // and is checked only by the loop below.
    ASSERT_TRUE(
        store.loadArchive(builtArchive, generated::interfaceArchiveMd5,
                          {"Myriad Pro Regular", "Myriad Pro Semibold", "Myriad Pro Bold"}));

    for (const auto* name :
         {"Myriad Pro Regular", "Myriad Pro Semibold", "Myriad Pro Bold", "Marker Felt Thin"})
    {
        const auto typeface = store.getTypeface(name);
        ASSERT_NE(typeface, nullptr) << name;
        // A width above zero shows that the letters have glyphs, not merely that a font object
        // exists.
        EXPECT_GT(typeface->getStringWidth("Zel MIRVANE"), 0.0f) << name;
    }

    // Semibold lies between regular and bold.
    const auto width = [&store](const char* name)
    { return store.getTypeface(name)->getStringWidth("BANKS PRESETS"); };
    // The strict order also catches two names bound to the same font file.
    EXPECT_LT(width("Myriad Pro Regular"), width("Myriad Pro Semibold"));
    EXPECT_LT(width("Myriad Pro Semibold"), width("Myriad Pro Bold"));

    for (const auto* key : {"/vector/icons/buttons/tick-on", "/vector/icons/buttons/tick-off",
                            "/vector/icons/buttons/combo", "/vector/icons/buttons/close-on",
                            "/vector/icons/buttons/close-off", "/vector/trash"})
    {
        const auto* drawable = store.getDrawable(key);
        ASSERT_NE(drawable, nullptr) << key;
        // Empty bounds would mean that the drawing was read but has nothing to show.
        EXPECT_FALSE(drawable->getDrawableBounds().isEmpty()) << key;
    }
}

TEST(InstalledFiles, DigestHeaderMatchesTheArchive)
{
    juce::MemoryBlock data;
    ASSERT_TRUE(builtArchive.loadFileAsData(data));
    // The digest covers the file's bytes as stored, before deciphering. The comparison is exact,
    // so the header has to hold lower-case hex digits.
    EXPECT_EQ(juce::MD5(data).toHexString(), generated::interfaceArchiveMd5);
}

/** Runs the archive generator with the build's inputs into folder, under the time zone tz. */
void runBuilder(const juce::File& folder, const char* tz)
{
    const auto* previous = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards that
    // pointer is only compared with null.
    const juce::String saved = previous != nullptr ? previous : "";
    // The child process inherits the environment, so the zone has to be set in this process before
    // the start.
    setenv("TZ", tz, 1);

    juce::ChildProcess builder;
    const auto started = builder.start(
        juce::StringArray{build::boxMainBuilder, build::boxMainEntries,
                          folder.getChildFile("box_main.bin").getFullPathName(),
                          folder.getChildFile("InterfaceArchiveDigest.h").getFullPathName()});

    // Restored before the assertions, since a failing ASSERT leaves the function at once and would
    // keep the changed zone for later tests. A variable that was unset is removed again rather
    // than set to an empty text.
    if (previous != nullptr)
        setenv("TZ", saved.toRawUTF8(), 1);
    else
        unsetenv("TZ");

    ASSERT_TRUE(started);
    ASSERT_TRUE(builder.waitForProcessToFinish(60000));
    ASSERT_EQ(builder.getExitCode(), 0u) << builder.readAllProcessOutput();
}

juce::MemoryBlock contentOf(const juce::File& file)
{
    // A file that can't be read gives an empty block.
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    return data;
}

TEST(InstalledFiles, ArchiveGeneratorIsDeterministic)
{
    zeltest::TemporaryFolder first, second;
    runBuilder(first.getFolder(), "UTC0");
    // In this notation the sign is reversed: "XYZ-14" is 14 hours ahead of UTC, so local times
    // differ between the two runs.
    runBuilder(second.getFolder(), "XYZ-14"); // the ZIP stores local times

    const auto archive = contentOf(first.getChildFile("box_main.bin"));
    // Two missing outputs would compare as equal, and a fatal failure in runBuilder() doesn't end
    // this test, so the size is checked first.
    ASSERT_GT(archive.getSize(), 0u);
    EXPECT_EQ(contentOf(second.getChildFile("box_main.bin")), archive);
    EXPECT_EQ(contentOf(builtArchive), archive);
    EXPECT_EQ(first.getChildFile("InterfaceArchiveDigest.h").loadFileAsString(),
              second.getChildFile("InterfaceArchiveDigest.h").loadFileAsString());
    // The quotes make sure that the digest stands there as a complete string literal.
    EXPECT_TRUE(first.getChildFile("InterfaceArchiveDigest.h")
                    .loadFileAsString()
                    .contains(juce::String("\"") + generated::interfaceArchiveMd5 + "\""));
}

TEST(InstalledFiles, InstallationInfoNamesThisVersion)
{
    const auto info = juce::parseXML(juce::File(build::installationInfo));
    // Null if the file is missing or isn't well-formed XML.
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getStringAttribute("installedVersion"), "1.0.8");
}
} // namespace
