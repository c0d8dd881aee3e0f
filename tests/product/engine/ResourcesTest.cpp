/*
 * Checks what the product's resources provide: folders and database settings, stored preferences,
 * the catalog, look-and-feels, the refusal of a changed archive, the stopping of launched threads
 * and the clamping of imported presets. Tests that need running resources call start() first, and
 * cores are made after it. The archive test instead edits its file before start(), because the
 * change has to be on disk when the resources initialise. The folder test builds a Resources of
 * its own and never initialises it.
 */
#include "ProductTestSupport.h"

#include "product/editor/lookandfeel/AppLookAndFeel.h"
#include "product/editor/lookandfeel/ZelsPopupMenuLookAndFeel.h"
#include "product/engine/Catalog.h"
#include "framework/core/setup/PluginSetup.h"
#include "framework/presets/BinaryXml.h"
#include "framework/presets/ParameterRangeClamp.h"
#include "framework/presets/PresetXml.h"

namespace
{
class ResourcesTest : public producttest::ProductTest
{
};

/** The "parameter" element of a state whose name is id, found at any depth. */
juce::XmlElement* findParameter(juce::XmlElement& state, const juce::String& id)
{
    // The search is depth-first: a child is tested before its own descendants, so the first match
    // in document order wins. The element passed in is not tested itself, and null means that no
    // descendant matched.
    for (auto* child : state.getChildIterator())
    {
        if (child->hasTagName("parameter") && child->getStringAttribute("name") == id)
            return child;

        if (auto* found = findParameter(*child, id))
            return found;
    }

    return nullptr;
}

TEST_F(ResourcesTest, KeepsTheChosenFoldersWithTheProductsDatabaseSettings)
{
    // Only constructed, not initialised: folders and settings must already be right at this point.
    const Resources chosen(installation.getSettings());
    const auto& settings = chosen.getSettings();

    EXPECT_EQ(chosen.getUserDataFolder(), getUserDataFolder());
    EXPECT_EQ(chosen.getSystemDataFolder(), installation.getSystemFolder());
    EXPECT_EQ(settings.presetsPerBank, 0);
    EXPECT_TRUE(settings.seedUserDatabase);
}

TEST_F(ResourcesTest, AFreshUserGetsEveryPreferenceKeyAfterTheFirstStart)
{
    ASSERT_TRUE(start());

    const auto xml = juce::parseXML(getUserDataFolder().getChildFile("preferences.xml"));
    ASSERT_NE(xml, nullptr);
    juce::StringPairArray stored;
    for (const auto* value : xml->getChildWithTagNameIterator("VALUE"))
        stored.set(value->getStringAttribute("name"), value->getStringAttribute("val"));

    for (const auto* key :
         {"confirmOverwritingPreset", "confirmLosingChanges", "lastDialogDirectory", "showTooltips",
          "showScribbles", "userScalePercent", "importExportDirectory"})
        EXPECT_TRUE(stored.containsKey(key)) << key;

    // A missing key would read as an empty string here, so these comparisons also prove that the
    // key was stored.
    EXPECT_EQ(stored["meterCalibration"], "986000");
    EXPECT_EQ(stored["wheelsAnimationMode"], "1");
    EXPECT_EQ(stored["showScribbles"], "true");
    EXPECT_EQ(stored["userScalePercent"], "100");
    // The seven keys of the loop plus "meterCalibration" and "wheelsAnimationMode" make nine, so
    // an additional stored key fails here.
    EXPECT_EQ(stored.size(), 9);

    const auto& preferences = *resources->getPreferencesSet();
    EXPECT_EQ(preferences.getValue(ZelsResources::importExportDirectoryId).toString(),
              juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getFullPathName());
}

TEST_F(ResourcesTest, CreatesTheProductsCatalog)
{
    ASSERT_TRUE(start());

    const auto* catalog = dynamic_cast<Catalog*>(resources->getCatalog());
    ASSERT_NE(catalog, nullptr);
}

TEST_F(ResourcesTest, RegistersTheProductsLookAndFeels)
{
    ASSERT_TRUE(start());
    auto& store = *resources->getStuffRepository();

    EXPECT_NE(dynamic_cast<AppLookAndFeel*>(store.getLookAndFeel("/interface")), nullptr);

    auto* popup = dynamic_cast<ZelsPopupMenuLookAndFeel*>(store.getLookAndFeel("/wheels-popup"));
    ASSERT_NE(popup, nullptr);
    // Compares typeface pointers, so the font must use the very object the repository holds, not
    // an equal one.
    EXPECT_EQ(popup->getPopupMenuFont().getTypefacePtr(), store.getTypeface("Myriad Pro Semibold"));
    EXPECT_EQ(popup->getPopupMenuFont().getHeight(), 16.0f);

    const std::pair<int, juce::uint32> colours[] = {
        {juce::PopupMenu::backgroundColourId, 0xff000000},
        {juce::PopupMenu::textColourId, 0xffbcbbb5},
        {juce::PopupMenu::headerTextColourId, 0xffbcbbb5},
        {juce::PopupMenu::highlightedBackgroundColourId, 0xffeb6046},
        {juce::PopupMenu::highlightedTextColourId, 0xff282828}};

    for (const auto& [id, argb] : colours)
        EXPECT_EQ(popup->findColour(id).getARGB(), argb) << std::hex << id;
}

TEST_F(ResourcesTest, AnArchiveDifferingInOneByteFailsTheStartUpAndNamesTheFile)
{
    const auto archive = installation.getSystemFolder().getChildFile("box_main.bin");
    juce::MemoryBlock bytes;
    ASSERT_TRUE(archive.loadFileAsData(bytes));
    // Flips the lowest bit of the middle byte, for example 0x40 to 0x41. The size stays the same,
    // so a check of the file length alone would not notice the change.
    bytes[bytes.getSize() / 2] = (char)(bytes[bytes.getSize() / 2] ^ 0x01);
    ASSERT_TRUE(archive.replaceWithData(bytes.getData(), bytes.getSize()));

    EXPECT_FALSE(start());
    EXPECT_EQ(kp::PluginResources::getInitialisationErrorMessage(),
              "unable to load: " + archive.getFullPathName());
    EXPECT_EQ(createCore(), nullptr) << "the factory hands out the placeholder";
}

TEST_F(ResourcesTest, ThreadsLaunchedByTheFamilyAreStoppedWithTheResources)
{
    ASSERT_TRUE(start());
    // Atomic because the job writes it on its own thread while the test reads it here. The job
    // holds a reference to it, so it must have ended before this test returns.
    std::atomic<bool> stopped{false};

    resources->getThreadLauncher().launch({[&stopped]
                                           {
                                               while (!juce::Thread::currentThreadShouldExit())
                                                   juce::Thread::sleep(1);

                                               stopped = true;
                                           },
                                           "resourcesTestJob", 5000});
    ASSERT_EQ(resources->getThreadLauncher().getNumLaunchedThreads(), 1);

    resources.reset();

    // Read without further waiting: it holds only if reset() came back after the job had left its
    // loop and set the flag.
    EXPECT_TRUE(stopped);
}

TEST_F(ResourcesTest, ImportedPresetsHaveTheirValuesClampedToTheCatalogsRanges)
{
    ASSERT_TRUE(start());
    ASSERT_NE(dynamic_cast<kp::ParameterRangeClamp*>(
                  resources->getFactoryPresetManager()->getContentSanitiser()),
              nullptr);

    auto core = createCore();
    ASSERT_NE(core, nullptr);
    const std::unique_ptr<juce::XmlElement> state(
        core->createStateXml(kp::PluginCore::presetStateMode));
    auto* mix = findParameter(*state, "mix");
    ASSERT_NE(mix, nullptr);
    // The value is written into the XML and not set through the core, so the core's own parameter
    // cannot limit it before the import. The element belongs to the state, which is encoded with
    // the change below.
    mix->setAttribute("user_value", 1.0e9);

    auto& user = *resources->getUserPresetManager();
    const kp::PresetManager::PresetData data{"Loud", 0, kp::BinaryXml::encode(*state),
                                             "Zel MIRVANE"};
    // Bank 0 is the target of the import and is read back below, so it has to exist.
    ASSERT_GT(user.getNumBanks(), 0);
    ASSERT_TRUE(user.importPreset(true, 0, -1, kp::PresetXml::fromPresetData(data, false),
                                  "Loud.cvp", false));

    juce::MemoryBlock stored;
    // The preset was imported with position -1 and is expected as the last one of bank 0, hence
    // the count minus one.
    ASSERT_TRUE(user.getPresetContent(0, user.getNumPresets(0) - 1, stored));
    const auto storedState = kp::BinaryXml::decode(stored);
    ASSERT_NE(storedState, nullptr);

    // The expected limit is taken from the core: normalised 1.0 is set and the real value read
    // back, so the test keeps no copy of the range that could fall out of step with the catalog.
    core->setParameterNormalisedValue(kp::ParameterAddress("mix"), 1.0f, false, nullptr);
    const auto maximum = core->getSetup()->findParameter(kp::ParameterAddress("mix"))->getValue();
    ASSERT_NE(findParameter(*storedState, "mix"), nullptr);
    EXPECT_EQ(findParameter(*storedState, "mix")->getDoubleAttribute("user_value"),
              (double)maximum);
}
} // namespace
