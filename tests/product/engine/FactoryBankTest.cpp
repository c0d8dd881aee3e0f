// The factory preset database the build generates: it opens read-only with the factory bank,
// its generator gives the same bytes every run and refuses presets the setup would not take,
// and every preset, rendered on a drum hit, keeps a sane level and repeats when it should.

#include "framework/presets/BinaryXml.h"
#include "framework/presets/PresetManager.h"
#include "product/engine/Catalog.h"
#include "product/engine/Setup.h"

#include "generated/FactoryPresetsBuild.h"
#include "support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace
{
namespace build = generated::factoryPresetsBuild;

constexpr const char* productName = "Zel MIRVANE";
constexpr double sampleRateHz = 44100.0;
constexpr int blockSize = 512;
constexpr double renderSeconds = 4.0;
// Also marks where the checks stop looking at the hit itself and start looking at what follows it.
constexpr double hitSeconds = 0.03;
constexpr float hitPeak = 0.5f;
constexpr float quietestPeak = 0.01f; // -40 dBFS

// One preset as stored: its name and the binary XML that the render test decodes.
struct FactoryPreset
{
    juce::String name;
    juce::MemoryBlock content;
};

std::vector<FactoryPreset> readFactoryPresets()
{
    kp::PresetManager database(productName, 0, juce::File(build::database));
    std::vector<FactoryPreset> presets;

    // A database that does not open gives an empty list, which the caller's minimum of ten presets
    // turns into a failure.
    if (!database.open(false, false))
        return presets;

    for (int bank = 0; bank < database.getNumBanks(); ++bank)
        for (int slot = 0; slot < database.getNumPresets(bank); ++slot)
        {
            FactoryPreset preset{database.getPresetName(bank, slot), {}};

            if (database.getPresetContent(bank, slot, preset.content))
                presets.push_back(preset);
        }

    return presets;
}

/** Runs the generator on the bank files into output; returns its exit code. */
juce::uint32 runBuilder(const juce::File& output, const juce::StringArray& bankFiles)
{
    // The program comes first, then the output path, then the bank files.
    juce::StringArray arguments{build::builder, output.getFullPathName()};
    arguments.addArray(bankFiles);

    juce::ChildProcess builder;

    // A builder that cannot start or runs longer than 60 seconds is reported as 255, so it can
    // never pass for the success code 0.
    if (!builder.start(arguments) || !builder.waitForProcessToFinish(60000))
        return 255;

    return builder.getExitCode();
}

juce::StringArray buildBankFiles()
{
    return juce::StringArray(build::bankFiles, (int)std::size(build::bankFiles));
}

juce::MemoryBlock contentOf(const juce::File& file)
{
    // Stays empty if the file cannot be read, so callers comparing two files must also check the
    // size.
    juce::MemoryBlock data;
    file.loadFileAsData(data);
    return data;
}

TEST(FactoryBank, DatabaseOpensReadOnlyWithTheFactoryBank)
{
    kp::PresetManager database(productName, 0, juce::File(build::database));
    ASSERT_TRUE(database.open(false, false));
    EXPECT_FALSE(database.isWritable());
    EXPECT_EQ(database.getCachedUserVersion(), kp::PresetManager::currentVersionCode);

    ASSERT_GE(database.getNumBanks(), 1);
    EXPECT_EQ(database.getBankName(0), "Factory");
    EXPECT_EQ(database.getBankCreatedWithVersionCode(0), kp::PresetManager::currentVersionCode);
    ASSERT_GE(database.getNumPresets(0), 10);

    std::set<juce::String> names;

    for (int slot = 0; slot < database.getNumPresets(0); ++slot)
    {
        EXPECT_FALSE(database.isPresetEmpty(0, slot)) << slot;
        // insert reports false for a name already in the set, which is how duplicates are found.
        EXPECT_TRUE(names.insert(database.getPresetName(0, slot)).second)
            << database.getPresetName(0, slot);
    }

    EXPECT_EQ(names.count(""), 0u);
}

TEST(FactoryBank, GeneratorGivesTheSameBytesEveryRun)
{
    // Two separate folders, so output that depended on its own path would differ between the runs.
    zeltest::TemporaryFolder first, second;
    const auto firstDatabase = first.getChildFile("factory-presets.db");
    ASSERT_EQ(runBuilder(firstDatabase, buildBankFiles()), 0u);
    ASSERT_EQ(runBuilder(second.getChildFile("factory-presets.db"), buildBankFiles()), 0u);

    const auto bytes = contentOf(firstDatabase);
    // Without this, two missing files would compare as equal.
    ASSERT_GT(bytes.getSize(), 0u);
    EXPECT_EQ(contentOf(second.getChildFile("factory-presets.db")), bytes);
    // The database made during the build must match as well, not just the two runs started here.
    EXPECT_EQ(contentOf(juce::File(build::database)), bytes);
    // The database must be the only thing left in the folder, with no temporary or journal file
    // beside it.
    EXPECT_EQ(first.getFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1);
}

TEST(FactoryBank, GeneratorRefusesABankWithAPresetTheSetupWouldNotTake)
{
    const auto bankText = juce::File(build::bankFiles[0]).loadFileAsString();
    ASSERT_TRUE(bankText.contains("<parameter name=\"mix\" user_value=\""));

    struct Damage
    {
        const char* what;
        const char* original;
        const char* replacement;
    };

    // Each row spoils one thing in an otherwise good bank. The out-of-range row puts a 1 in front
    // of the stored digits, so 5.0 would become 15.0.
    const Damage damages[] = {
        {"unknown parameter id", "name=\"swell_top\"", "name=\"swell_tpo\""},
        {"value beyond its range", "name=\"mix\" user_value=\"", "name=\"mix\" user_value=\"1"},
        {"missing parameter", "<parameter name=\"noise\"", "<ignored name=\"noise\""},
        {"newer setup version", "<setup version=\"1\"", "<setup version=\"2\""},
        {"other effect", "<effect id=\"TA_MIRVANE\"", "<effect id=\"TA_OTHER\""},
        {"preset without flag", " flag=\"0\"", ""},
    };

    for (const auto& damage : damages)
    {
        SCOPED_TRACE(damage.what);
        zeltest::TemporaryFolder folder;
        const auto bankFile = folder.getChildFile("damaged.cvb");
        const auto start = bankText.indexOf(damage.original);
        // A text that is not found gives -1. Stopping here keeps an undamaged bank from being used
        // as a damaged one.
        ASSERT_GE(start, 0);
        ASSERT_TRUE(bankFile.replaceWithText(
            bankText.replaceSection(start, (int)strlen(damage.original), damage.replacement)));

        const auto output = folder.getChildFile("factory-presets.db");
        EXPECT_NE(runBuilder(output, {bankFile.getFullPathName()}), 0u);
        EXPECT_FALSE(output.exists());
        // The damaged bank is the one file left, so a refused run leaves no partial output behind.
        EXPECT_EQ(folder.getFolder().getNumberOfChildFiles(juce::File::findFiles), 1);
    }
}

//==============================================================================
/** A short drum hit: a pitched body and a noise snap, both decaying, the same on both inputs. */
std::vector<float> drumHit(int numSamples)
{
    // Starts as zeros, so everything after the hit is silence and later sound comes from the
    // effect. numSamples must cover the 1323 samples of the hit.
    std::vector<float> signal((size_t)numSamples);
    // The fixed seed gives every preset the same hit.
    juce::Random noise(7);
    const auto hitSamples = (int)(hitSeconds * sampleRateHz);

    for (int i = 0; i < hitSamples; ++i)
    {
        const auto t = i / sampleRateHz;
        const auto body =
            std::sin(2.0 * juce::MathConstants<double>::pi * 190.0 * t) * std::exp(-t / 0.012);
        const auto snap = (noise.nextDouble() * 2.0 - 1.0) * std::exp(-t / 0.004);
        // The weights add up to 1 and both parts stay within -1 to 1, so the hit never exceeds
        // hitPeak.
        signal[(size_t)i] = hitPeak * (float)(0.7 * body + 0.3 * snap);
    }

    return signal;
}

struct Render
{
    std::vector<float> left, right;
};

Render renderHit(Setup& setup)
{
    // Rounded up to whole blocks: 176400 samples are 344.5 blocks of 512, so 345 blocks or 176640
    // samples are rendered.
    const auto numSamples = (int)std::ceil(renderSeconds * sampleRateHz / blockSize) * blockSize;
    const auto input = drumHit(numSamples);
    Render out{std::vector<float>((size_t)numSamples), std::vector<float>((size_t)numSamples)};

    for (int start = 0; start < numSamples; start += blockSize)
    {
        // Both inputs point at the same samples. Each call continues where the last one stopped,
        // so echoes carry over from block to block.
        const float* inputs[] = {input.data() + start, input.data() + start};
        float* outputs[] = {out.left.data() + start, out.right.data() + start};
        setup.getEngine()->process(outputs, inputs, blockSize);
    }

    return out;
}

float peakBetween(const std::vector<float>& signal, double fromSeconds, double toSeconds)
{
    // The window is clipped to the signal at both ends, and an empty window gives a peak of 0.
    const auto from = (size_t)juce::jmax(0.0, fromSeconds * sampleRateHz);
    const auto to = juce::jmin(signal.size(), (size_t)(toSeconds * sampleRateHz));
    float peak = 0.0f;

    for (auto i = from; i < to; ++i)
        peak = std::max(peak, std::abs(signal[i]));

    return peak;
}

float value(Setup& setup, const char* id)
{
    // The id must exist, because the result of the search is used without a check.
    return setup.getEffect().findParameter(id)->getValue();
}

/** When the top section's first echo of a hit at 0 is due, from the loaded parameters: the
    earliest head that reaches the output (every head in "SWELL"), at its fraction of the time. */
double firstRepeatSeconds(Setup& setup)
{
    // Fractions of a whole note in the index order of "time_synced", not by size: index 6 is 1/4,
    // or 0.25.
    constexpr double divisions[] = {0.0625, 0.09375, 0.0833333, 0.125, 0.1875, 0.166667,
                                    0.25,   0.375,   0.333333,  0.5,   0.75};
    constexpr double headFractions[] = {0.261, 0.503, 0.745, 1.0};
    constexpr int swellSelector = 2;
    constexpr double tempoBpm = 120.0;

    const auto synced = value(setup, "time_sync") > 0.5f;
    // 240 / tempo is the length of a whole note in seconds, 2 s at 120 BPM, so a quarter gives 0.5
    // s.
    const auto time = synced ? divisions[(int)value(setup, "time_synced")] * 240.0 / tempoBpm
                             : (double)value(setup, "time_unsynced");
    const auto allHeads = (int)value(setup, "selector_top") == swellSelector;

    // The fractions rise with the head number, so the first active head is the earliest. The time
    // is limited before the fraction is applied: a dotted half would be 1.5 s at 120 BPM but
    // counts as 1.36 s. With head 1 active, a time of 0.301 s puts the echo at about 0.079 s.
    for (int head = 0; head < 4; ++head)
        if (allHeads || value(setup, ("play" + juce::String(head + 1) + "top").toRawUTF8()) > 0.5f)
            return headFractions[head] * juce::jlimit(0.07, 1.36, time);

    // No head plays, so no echo is due; the caller rejects this value.
    return -1.0;
}

TEST(FactoryBank, EveryPresetLoadsAndRepeatsAHitAtASaneLevel)
{
    const auto presets = readFactoryPresets();
    ASSERT_GE(presets.size(), 10u);
    const Catalog catalog;

    for (const auto& preset : presets)
    {
        SCOPED_TRACE(preset.name.toStdString());
        const auto xml = kp::BinaryXml::decode(preset.content);
        ASSERT_NE(xml, nullptr);

        ::Setup setup(catalog); // gtest has a Setup of its own
        // The setup is new for each preset, so no echo of the previous one can leak into this
        // render.
        const auto loaded = setup.loadFromXml(*xml, ::Setup::presetLoadMode);
        ASSERT_TRUE(loaded.wasOk()) << loaded.getErrorMessage();

        const auto out = renderHit(setup);

        for (const auto* channel : {&out.left, &out.right})
        {
            EXPECT_TRUE(std::all_of(channel->begin(), channel->end(),
                                    [](float x) { return std::isfinite(x); }));
            const auto peak = peakBetween(*channel, 0.0, renderSeconds);
            EXPECT_LE(peak, 1.0f);
            EXPECT_GT(peakBetween(*channel, hitSeconds, renderSeconds), quietestPeak)
                << "no tail after the hit";
        }

        // The first echo arrives when its head is due, out of a quiet gap after the hit; wow
        // moves the heads by about a percent.
        const auto due = firstRepeatSeconds(setup);
        ASSERT_GT(due, 0.0);
        // A fixed 3 ms plus 2 % of the delay, which leaves room for wow: an echo due at 0.301 s
        // may be about 9 ms early or late.
        const auto tolerance = 0.003 + 0.02 * due;
        // The quiet gap measured below needs a positive length, so the earliest possible echo must
        // come after the end of the hit.
        ASSERT_GT(due - tolerance, hitSeconds);
        // The window runs on for the length of a hit, because the echo lasts as long as the sound
        // it repeats.
        const auto repeat = peakBetween(out.left, due - tolerance, due + tolerance + hitSeconds);
        EXPECT_GT(repeat, quietestPeak);
        // The gap must stay below 30 % of the echo's own peak, so the check works for loud and
        // quiet presets alike.
        EXPECT_LT(peakBetween(out.left, hitSeconds, due - tolerance), 0.3f * repeat)
            << "echo expected at " << due << " s";
    }
}
} // namespace
