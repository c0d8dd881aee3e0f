#include "ProductTestSupport.h"

#include "product/editor/AppLookAndFeel.h"
#include "product/editor/ZelsPopupMenuLookAndFeel.h"
#include "product/engine/Catalog.h"

namespace
{
class ResourcesTest : public producttest::ProductTest
{
};

TEST_F(ResourcesTest, KeepsTheChosenFoldersWithTheProductsDatabaseSettings)
{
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

    EXPECT_EQ(stored["meterCalibration"], "986000");
    EXPECT_EQ(stored["wheelsAnimationMode"], "1");
    EXPECT_EQ(stored["showScribbles"], "true");
    EXPECT_EQ(stored["userScalePercent"], "100");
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

    EXPECT_TRUE(stopped);
}
} // namespace
