// Preset database on a user file of 100 banks x 100 presets: open with the cache build, list a
// bank, read a preset's content from a warm cache, save, rename, move.

#include "framework/presets/BinaryXml.h"
#include "framework/presets/PresetManager.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr int numBanks = 100;
constexpr int presetsPerBank = 100;
// The managers, the banks and the presets are all given this one name.
const juce::String productName{"Zel MIRVANE"};

// The seed shifts every value, so presets differ in content: bank 2, slot 5 has seed 205, and its
// first parameter is 205 * 0.37 = 75.85.
juce::MemoryBlock makeContent(int seed)
{
    juce::XmlElement setup("setup");
    auto* effect = setup.createNewChildElement("effect");

    for (int i = 0; i < 42; ++i)
    {
        auto* parameter = effect->createNewChildElement("parameter");
        parameter->setAttribute("name", "parameter" + juce::String(i));
        parameter->setAttribute("user_value", (seed + i) * 0.37);
    }

    return kp::BinaryXml::encode(setup);
}

/** The database file, made once per process. */
const juce::File& databaseFile()
{
    // The lambda runs on the first call only; later calls return the same file. Its local manager
    // is gone by the time a caller opens the database.
    static const juce::File file = []
    {
        // Creates JUCE's message manager on this thread before the first preset manager exists.
        juce::MessageManager::getInstance();
        const auto f = juce::File::getSpecialLocation(juce::File::tempDirectory)
                           .getNonexistentChildFile("zel-presets-bench", ".db", false);
        kp::PresetManager::createDatabase(f);
        kp::PresetManager manager(productName, 0, f);
        manager.open(true, false);

        for (int bank = 0; bank < numBanks; ++bank)
        {
            kp::PresetManager::BankData data;
            data.name = "Bank " + juce::String(bank);
            data.productName = productName;

            for (int slot = 0; slot < presetsPerBank; ++slot)
                data.presets[slot] = {"Preset " + juce::String(slot), 0,
                                      makeContent(bank * presetsPerBank + slot), productName};

            manager.insertBankData(-1, data, false);
        }

        std::atexit([] { databaseFile().deleteFile(); });
        return f;
    }();

    return file;
}

// Each caller gets a manager of its own over the one shared file, opened outside the timed loop.
// The benchmarks that write change that file for those that run later.
std::unique_ptr<kp::PresetManager> openManager()
{
    auto manager = std::make_unique<kp::PresetManager>(productName, 0, databaseFile());
    manager->open(true, false);
    return manager;
}

void BM_OpenAndBuildCache(benchmark::State& state)
{
    // Makes the database before the timing starts; otherwise the first round would include writing
    // 10,000 presets.
    databaseFile();

    for (auto _ : state)
    {
        // Constructed and destroyed within the round, so closing the database is timed as well.
        kp::PresetManager manager(productName, 0, databaseFile());
        benchmark::DoNotOptimize(manager.open(false, false));
    }
}
BENCHMARK(BM_OpenAndBuildCache)->Unit(benchmark::kMillisecond);

// The manager stays open throughout, so compared with BM_OpenAndBuildCache this leaves out opening
// and closing the file.
void BM_ReloadCache(benchmark::State& state)
{
    auto manager = openManager();

    for (auto _ : state)
        benchmark::DoNotOptimize(manager->reloadCache());
}
BENCHMARK(BM_ReloadCache)->Unit(benchmark::kMillisecond);

void BM_ListBank(benchmark::State& state)
{
    auto manager = openManager();
    int bank = 0;

    for (auto _ : state)
    {
        // One round lists a whole bank, so the time is for some 100 rows and not for one. The
        // count is asked for again at each slot and is part of the cost.
        for (int slot = 0; slot < manager->getNumPresets(bank); ++slot)
        {
            benchmark::DoNotOptimize(manager->getPresetNameRef(bank, slot));
            benchmark::DoNotOptimize(manager->isPresetEmpty(bank, slot));
        }

        bank = (bank + 1) % numBanks;
    }
}
BENCHMARK(BM_ListBank)->Unit(benchmark::kMicrosecond);

void BM_LoadPresetContent(benchmark::State& state)
{
    auto manager = openManager();
    juce::MemoryBlock content;
    int index = 0;

    for (auto _ : state)
    {
        // Bank and slot both move on: index 1 reads bank 1, slot 7, and index 15 reads bank 15,
        // slot 5. The pattern repeats after 100 rounds, so it reads one preset from each bank,
        // each in a different slot.
        benchmark::DoNotOptimize(
            manager->getPresetContent(index % numBanks, (index * 7) % presetsPerBank, content));
        ++index;
    }
}
BENCHMARK(BM_LoadPresetContent)->Unit(benchmark::kMicrosecond);

void BM_SavePreset(benchmark::State& state)
{
    auto manager = openManager();
    // The seed lies above 9999, the highest used for the database, so this content differs from
    // what the preset held at first. It is encoded before the loop to time the saving alone.
    const auto content = makeContent(12345);

    for (auto _ : state)
        benchmark::DoNotOptimize(manager->setPresetContent(50, 50, content, false));
}
BENCHMARK(BM_SavePreset)->Unit(benchmark::kMillisecond);

void BM_RenamePreset(benchmark::State& state)
{
    auto manager = openManager();
    int round = 0;

    // The counter gives a new name each round, so no rename asks for the name the preset already
    // has.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            manager->setPresetName(20, 20, "Renamed " + juce::String(round++), false));
}
BENCHMARK(BM_RenamePreset)->Unit(benchmark::kMillisecond);

void BM_MovePreset(benchmark::State& state)
{
    auto manager = openManager();

    // From the first slot to the last, the longest way within a bank. Positions are what count:
    // each round takes whichever preset stands first by then.
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->movePreset(30, 0, presetsPerBank - 1, false));
}
BENCHMARK(BM_MovePreset)->Unit(benchmark::kMillisecond);

void BM_MoveBank(benchmark::State& state)
{
    auto manager = openManager();

    // Again from first to last, now over all banks. It changes which bank an index refers to, and
    // being registered last it does so after the benchmarks that address banks by number.
    for (auto _ : state)
        benchmark::DoNotOptimize(manager->moveBank(0, numBanks - 1, false));
}
BENCHMARK(BM_MoveBank)->Unit(benchmark::kMillisecond);
} // namespace
