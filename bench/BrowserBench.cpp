// The banks-and-presets browser over a user database of 100 banks x 100 presets: building it
// (both lists filled), selecting a bank, and painting a screen of preset rows as a scroll does
// (rows read the manager's cache, never the file).

#include "framework/core/processor/PluginCore.h"
#include "framework/core/resources/PluginResources.h"
#include "framework/presets/BinaryXml.h"
#include "framework/ui/browser/BankListBox.h"
#include "framework/ui/browser/PluginPresetManagerComponent.h"
#include "framework/ui/browser/PresetListBox.h"
#include "product/engine/Catalog.h"

#include <benchmark/benchmark.h>

namespace
{
// The database, the row check and both walks below take their sizes from these two constants. The
// walks' steps, 37 and 13, share no factor with 100, which is what lets them reach every bank and
// every row; a new count must keep that true.
constexpr int numBanks = 100;
constexpr int presetsPerBank = 100;

/** Resources over a temporary user folder, without installed files. */
class BenchResources : public kp::PluginResources
{
public:
    using kp::PluginResources::PluginResources;

protected:
    kp::PluginCatalog* createCatalog() override { return new Catalog(); }
};

/** A message loop, resources whose user database holds the banks, and a core. */
struct BrowserWorld
{
    // Fills the database first, through a manager of its own, and only then builds the resources
    // and the core, so that the resources find a complete user file when they initialise.
    BrowserWorld()
    {
        auto settings = kp::PluginResources::Settings();
        settings.baseFolder = folder;
        settings.systemFolder = folder.getChildFile("system");
        settings.checkInstallation = false;
        settings.systemFolder.createDirectory();
        settings.withPresetsPerBank(0);
        // The path is built from the same settings the resources receive (base folder, maker,
        // product, file name). If it differed in any part, the resources would not open the file
        // filled here and the browser would lack its banks.
        const auto userFile = folder.getChildFile(settings.makerName)
                                  .getChildFile(settings.productName)
                                  .getChildFile(settings.userDatabaseFileName);
        userFile.getParentDirectory().createDirectory();
        kp::PresetManager::createDatabase(userFile);
        {
            // The enclosing block ends this manager's life before the resources open the same
            // file.
            kp::PresetManager manager(settings.productName, 0, userFile);
            manager.open(true, false);
            juce::XmlElement setup("setup");
            // Encoded once and shared by all 10,000 presets, since the lists show rows and not
            // what a setup holds.
            const auto content = kp::BinaryXml::encode(setup);

            for (int bank = 0; bank < numBanks; ++bank)
            {
                kp::PresetManager::BankData data;
                data.name = "Bank " + juce::String(bank);
                data.productName = settings.productName;

                // The second field alternates with the slot, 0 for slot 0, 1 for slot 1, 0 for
                // slot 2, so half the rows of each bank differ from the other half in it.
                for (int slot = 0; slot < presetsPerBank; ++slot)
                    data.presets[slot] = {"Preset " + juce::String(slot), slot & 1, content,
                                          settings.productName};

                manager.insertBankData(-1, data, false);
            }
        }

        // The result of initialise() is not looked at here: a failure shows up in showsEveryBank,
        // which adds the initialisation message to its report.
        resources = std::make_unique<BenchResources>(settings);
        resources->initialise();
        core = std::make_unique<kp::PluginCore>(kp::PluginCore::Settings());
        core->markConstructionComplete();
    }

    // Releases in the reverse of the order of building, and deletes the folder only when neither
    // object can still use the database in it. The JUCE initialiser is a member, so it outlives
    // all of this.
    ~BrowserWorld()
    {
        core.reset();
        resources.reset();
        folder.deleteRecursively();
    }

    // The caller owns the browser, which is built on the world's core and must go before it. The
    // bounds are set here because a list without a size would have no rows on screen to paint.
    std::unique_ptr<kp::PluginPresetManagerComponent> makeBrowser() const
    {
        auto browser = std::make_unique<kp::PluginPresetManagerComponent>("browser", *core, 0);
        browser->setBounds(0, 0, 300, 800);
        return browser;
    }

    // Declared first, so that JUCE is up before any other member is made and shuts down after the
    // last of them is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    // This only picks an unused name; the constructor creates the folder along with the system
    // folder inside it.
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getNonexistentChildFile("zel-browser-bench", "", false);
    std::unique_ptr<kp::PluginResources> resources;
    std::unique_ptr<kp::PluginCore> core;
};

// Built on the first call and kept until the process ends, so a run that filters out these
// benchmarks never pays for the database.
BrowserWorld& world()
{
    static BrowserWorld instance;
    return instance;
}

/** False, with the benchmark marked failed, when the browser does not show every bank. */
bool showsEveryBank(benchmark::State& state, const kp::PluginPresetManagerComponent& browser)
{
    if (browser.bankRows.size() == numBanks && browser.presetRows.size() == presetsPerBank)
        return true;

    // The raw pointer refers to a temporary string, which lives until this call ends.
    state.SkipWithError(("the browser shows " + juce::String(browser.bankRows.size()) +
                         " banks: " + kp::PluginResources::getInitialisationErrorMessage())
                            .toRawUTF8());
    return false;
}

// The check also builds the world before timing starts. Each round destroys the browser it made,
// so the time covers closing as well as opening.
void BM_OpenBrowser(benchmark::State& state)
{
    if (!showsEveryBank(state, *world().makeBrowser()))
        return;

    for (auto _ : state)
        benchmark::DoNotOptimize(world().makeBrowser());
}
BENCHMARK(BM_OpenBrowser)->Unit(benchmark::kMillisecond);

void BM_SelectBank(benchmark::State& state)
{
    const auto browser = world().makeBrowser();
    int bank = 0;

    if (!showsEveryBank(state, *browser))
        return;

    for (auto _ : state)
    {
        // Goes 0, 37, 74, 11 and so on through all 100 banks before repeating, so each selection
        // is a change of bank and neighbours are not visited in turn.
        bank = (bank + 37) % numBanks;
        browser->bankList->selectRow(bank);
    }
}
BENCHMARK(BM_SelectBank)->Unit(benchmark::kMicrosecond);

void BM_PaintScrolledPresetList(benchmark::State& state)
{
    const auto browser = world().makeBrowser();
    auto& list = *browser->presetList;
    // Made once, at the list's own size, to keep the allocation out of the timing.
    juce::Image image(juce::Image::ARGB, list.getWidth(), list.getHeight(), true);
    int row = 0;

    for (auto _ : state)
    {
        // Goes 13, 26 and on to 91, then wraps to 4, so the list scrolls in both directions.
        row = (row + 13) % presetsPerBank;
        list.scrollToEnsureRowIsOnscreen(row);
        juce::Graphics g(image);
        list.paintEntireComponent(g, false);
    }
}
BENCHMARK(BM_PaintScrolledPresetList)->Unit(benchmark::kMicrosecond);
} // namespace
