/*
 * Sets up a preset browser over two real databases, one for the user and one for the factory
 * banks, and gives tests the means to act on it and read back the result. A test calls start()
 * first: it takes a core's state as preset content, fills both files, then builds resources, core,
 * recorder, window, browser and mouse in the order they depend on each other. The database readers
 * query the file with SQL instead of asking the manager, so a test sees what was really stored.
 * The destructor takes the parts down with users ahead of what they use.
 */
#include "BrowserFixture.h"

#include "product/engine/Catalog.h"
#include "support/WindowAtoms.h"

namespace browsertest
{
namespace
{
/** Resources with the product's catalog (the core's setups need it) and the test's number
    of slots per bank. */
class TestResources : public kp::PluginResources
{
public:
    using kp::PluginResources::PluginResources;
    ~TestResources() override = default;

protected:
    kp::PluginCatalog* createCatalog() override { return new Catalog(); }
};

/** Fills a new database file with banks of presets named after prefix. */
void fillDatabase(const juce::File& file, int presetsPerBank, const juce::String& prefix,
                  const juce::Array<int>& presetCounts, const juce::MemoryBlock& content)
{
    file.getParentDirectory().createDirectory();
    // createDatabase() starts on a path without a file, so no banks of an earlier database can
    // remain.
    file.deleteFile();
    // ASSERT macros return from the enclosing function, so this helper has to stay void.
    ASSERT_TRUE(kp::PresetManager::createDatabase(file));
    kp::PresetManager manager(zeltest::presetProductName, presetsPerBank, file);
    ASSERT_TRUE(manager.open(true, false));

    // Counts {3, 2} with prefix "U" give bank U0 with slots 0 to 2 and bank U1 with slots 0 and 1.
    for (int bank = 0; bank < presetCounts.size(); ++bank)
    {
        const auto name = prefix + juce::String(bank);
        kp::PresetManager::BankData data;
        data.name = name;
        data.productName = zeltest::presetProductName;

        // Odd slots get flag 1 and even ones 0, so "U0 1" is flagged and its neighbours are not; a
        // preset that moves can be told by its flag as well as its name.
        for (int slot = 0; slot < presetCounts[bank]; ++slot)
            data.presets[slot] = {name + " " + juce::String(slot), slot % 2, content,
                                  zeltest::presetProductName};

        // Index -1 appends, so the order of the loop becomes the bank index.
        ASSERT_TRUE(manager.insertBankData(-1, data, false));
    }

    manager.close(false);
}
} // namespace

juce::String banksOf(const juce::File& database)
{
    // The columns come back separated by '|'; the replacement turns 0|U0 into "0 U0", the form the
    // tests compare. A '|' within a name would become a space too.
    const auto rows = zeltest::querySql(database, "SELECT bankindex, name FROM banks ORDER BY "
                                                  "bankindex");
    return rows.replaceCharacter('|', ' ');
}

juce::String presetsOf(const juce::File& database, int bankIndex)
{
    return zeltest::querySql(database,
                             "SELECT p.presetindex, p.name, p.flag FROM presets p JOIN banks b "
                             "ON p.bankid = b.bankid WHERE b.bankindex = " +
                                 juce::String(bankIndex) + " ORDER BY p.presetindex")
        .replaceCharacter('|', ' ');
}

BrowserTest::~BrowserTest()
{
    // A drag image fades out in a window of its own, which must go before the display does.
    messageLoop.runUntil([] { return !juce::Desktop::getInstance().getAnimator().isAnimating(); });
    // The mouse and the browser go while the window and the core still exist, and the recorder
    // goes before the resources that own the manager it was given.
    mouse.reset();
    browser.reset();
    window.removeFromDesktop();
    changes.reset();
    core.reset();
    resources.reset();
}

void BrowserTest::start(int presetsPerBank, juce::Array<int> userPresetCounts,
                        juce::Array<int> factoryPresetCounts)
{
    kp::StuffRepository::setDisplayScale(1.0);
    auto settings = installation.getSettings();
    settings.withPresetsPerBank(presetsPerBank);

    // A first core saves a state that the test setup reads, as the presets' content.
    {
        // Both objects end with this block, the core ahead of its resources, before the databases
        // are written and the lasting resources start.
        TestResources bootstrap(settings);
        ASSERT_TRUE(bootstrap.initialise());
        carertest::CarerTestCore first;
        juce::MemoryBlock state;
        first.getState(state, kp::PluginCore::presetStateMode);
        bootstrapState = state;
    }

    // Both files must be complete before resources->initialise(), since the managers checked after
    // it work on them.
    fillDatabase(settings.systemFolder.getChildFile(settings.factoryDatabaseFileName),
                 presetsPerBank, "F", factoryPresetCounts, bootstrapState);
    fillDatabase(installation.getUserDataFolder().getChildFile(settings.userDatabaseFileName),
                 presetsPerBank, "U", userPresetCounts, bootstrapState);

    resources = std::make_unique<TestResources>(settings);
    ASSERT_TRUE(resources->initialise());
    ASSERT_TRUE(user().isWritable());
    ASSERT_TRUE(factory().isOpen());
    core = std::make_unique<carertest::CarerTestCore>();
    // Given the manager of the lasting resources; the banks above were inserted through a separate
    // manager.
    changes = std::make_unique<zeltest::ActionMessageRecorder>(user());

    zeltest::prepareWindowAtoms();
    window.setBounds(0, 0, 320, 420);
    window.setVisible(true);
    window.addToDesktop(0);
    rebuildBrowser();
    mouse = std::make_unique<zeltest::PeerMouse>(window);
}

void BrowserTest::rebuildBrowser()
{
    // Resetting first destroys the old browser before the new one is constructed; assignment alone
    // would have both alive for a moment.
    browser.reset();
    browser = std::make_unique<kp::PluginPresetManagerComponent>("browser", *core, 0);
    window.addAndMakeVisible(*browser);
    browser->setBounds(10, 10, 300, 400);
}

juce::MemoryBlock BrowserTest::coreState() const
{
    juce::MemoryBlock state;
    core->getState(state, kp::PluginCore::presetStateMode);
    return state;
}

juce::File BrowserTest::writePresetFile(int bank, int slot, const juce::String& fileName) const
{
    const auto file = files.getChildFile(fileName);
    const auto xml = user().createPresetXml(bank, slot, false);
    // ASSERT macros can't be used in a function that returns a value, hence EXPECT in these
    // writers.
    EXPECT_NE(xml, nullptr);
    EXPECT_TRUE(xml->writeTo(file));
    return file;
}

juce::File BrowserTest::writeBankFile(int bank, const juce::String& fileName) const
{
    const auto file = files.getChildFile(fileName);
    // createBankXml() takes the bank's id, not its index, so the index is translated first.
    const auto xml = user().createBankXml(user().getBankId(bank), false);
    EXPECT_NE(xml, nullptr);
    EXPECT_TRUE(xml->writeTo(file));
    return file;
}

juce::File BrowserTest::writeTextFile(const juce::String& fileName, const juce::String& text) const
{
    const auto file = files.getChildFile(fileName);
    EXPECT_TRUE(file.replaceWithText(text));
    return file;
}

juce::Point<int> BrowserTest::rowPoint(const juce::ListBox& list, int row, float fraction)
{
    const auto height = list.getRowHeight();
    // Counting from where row 0 is now takes scrolling into account. With rows 20 high and row 0
    // at y = 0, row 2 at fraction 0.5 gives 0 + 40 + 10 = 50.
    return {50, list.getRowPosition(0, true).getY() + row * height + (int)(fraction * height)};
}

void BrowserTest::menuClick(juce::Component& target, juce::Point<int> local,
                            juce::ModifierKeys extraKeys)
{
    // Mouse events take the keys from the keyboard state, which no key event sets here.
    const auto keys = extraKeys.withFlags(juce::ModifierKeys::ctrlModifier);
    juce::ModifierKeys::currentModifiers = keys;
    mouse->press(target, local, keys);
    mouse->release();
    // Without this, later clicks would still count as made with ctrl held.
    juce::ModifierKeys::currentModifiers = {};
}

void BrowserTest::dropFilesThroughPeer(const juce::StringArray& paths, juce::Component& target,
                                       juce::Point<int> local)
{
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    // The peer expects window coordinates, so the point is converted from the target's own.
    const juce::ComponentPeer::DragInfo info{paths, {}, window.getLocalPoint(&target, local)};
    peer->handleDragMove(info);
    // JUCE delivers the drop itself in a posted message, so the message loop must run before its
    // effect can be checked.
    peer->handleDragDrop(info);
}

juce::String BrowserTest::selection() const
{
    // A list without a selection gives -1, so "0/-1" means bank row 0 and no preset.
    return juce::String(browser->bankList->getSelectedRow(0)) + "/" +
           juce::String(browser->presetList->getSelectedRow(0));
}

juce::StringArray BrowserTest::takeMessageTitles()
{
    juce::StringArray titles;

    for (const auto& request : ui.requests)
        if (request.kind == zeltest::ScriptedUiServices::Request::Kind::message)
            titles.add(request.title);

    // Requests of the other kinds go too, so prompts and confirmations must be checked before this
    // call.
    ui.requests.clear();
    return titles;
}

juce::StringArray BrowserTest::takeChanges()
{
    return changes->take();
}
} // namespace browsertest
