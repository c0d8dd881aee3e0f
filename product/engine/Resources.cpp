/*
 * Fits the family's global resources to this product by adjusting the settings before the base
 * class receives them and overriding the steps that load the archive, register look-and-feels and
 * preferences, and create the catalog. The wheels popup takes its font from a typeface in the
 * store, so the archive must be loaded before the look-and-feels are registered.
 */
#include "product/engine/Resources.h"

#include "product/editor/lookandfeel/AppLookAndFeel.h"
#include "product/editor/lookandfeel/ZelsPopupMenuLookAndFeel.h"
#include "product/engine/Catalog.h"

#include "generated/InterfaceArchiveDigest.h"

namespace
{
constexpr float wheelsPopupFontHeight = 16.0f;
constexpr int meterCalibrationDefault = 986000;
constexpr int wheelsAnimationModeDefault = 1;
} // namespace

// withProductSettings runs before the base class is constructed, so it has to be static.
Resources::Resources(const Settings& folders) : ZelsResources(withProductSettings(folders)) {}

Resources::Settings Resources::withProductSettings(Settings settings)
{
    // Changes a copy, as settings is passed by value; the caller's object stays as it was.
    settings.withPresetsPerBank(0).withUserDatabaseSeededFromFactory(true);
    return settings;
}

const juce::StringArray& Resources::getRequiredTypefaces()
{
    // Created on the first call and kept until the program ends, so the returned reference stays
    // valid. registerLookAndFeels asks for the semibold face by this exact name.
    static const juce::StringArray typefaces{"Myriad Pro Regular", "Myriad Pro Semibold",
                                             "Myriad Pro Bold"};
    return typefaces;
}

bool Resources::loadResources(kp::StuffRepository& store)
{
    // The expected digest is compiled in from a generated header, so a changed archive needs a new
    // build.
    return loadSystemArchive(store, interfaceArchiveFileName, generated::interfaceArchiveMd5,
                             getRequiredTypefaces());
}

void Resources::registerLookAndFeels(kp::StuffRepository& store)
{
    store.addLookAndFeel("/interface", new AppLookAndFeel(store));

    // The unique_ptr owns the object while it is being configured; release hands it to the store
    // at the end.
    auto wheelsPopup = std::make_unique<ZelsPopupMenuLookAndFeel>();
    wheelsPopup->menuFont =
        juce::Font(store.getTypeface("Myriad Pro Semibold")).withHeight(wheelsPopupFontHeight);
    wheelsPopup->setColour(juce::PopupMenu::backgroundColourId, juce::Colour(0xff000000));
    wheelsPopup->setColour(juce::PopupMenu::textColourId, juce::Colour(0xffbcbbb5));
    wheelsPopup->setColour(juce::PopupMenu::headerTextColourId, juce::Colour(0xffbcbbb5));
    wheelsPopup->setColour(juce::PopupMenu::highlightedBackgroundColourId,
                           juce::Colour(0xffeb6046));
    wheelsPopup->setColour(juce::PopupMenu::highlightedTextColourId, juce::Colour(0xff282828));
    store.addLookAndFeel("/wheels-popup", wheelsPopup.release());
}

void Resources::registerPreferences(kp::PreferencesSet& set)
{
    ZelsResources::registerPreferences(set);
    set.registerPreference(meterCalibrationId, "meterCalibration", meterCalibrationDefault, false);
    set.registerPreference(wheelsAnimationModeId, "wheelsAnimationMode", wheelsAnimationModeDefault,
                           false);
}

kp::PluginCatalog* Resources::createCatalog()
{
    return new Catalog();
}
