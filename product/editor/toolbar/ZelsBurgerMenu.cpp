/*
 * Turns the choices of a popup menu into actions on the editor, the core and the preset manager.
 * popup calls makeMenu, which also parses the clipboard, and hands the chosen id together with
 * that parsed state to perform, which runs the matching action. The live state travels as XML text
 * on the clipboard and as a binary block to and from the processor. The import and export dialogs
 * start in one shared folder kept in the preferences.
 */
#include "product/editor/toolbar/ZelsBurgerMenu.h"

#include "framework/core/preferences/PreferencesSet.h"
#include "framework/core/resources/PluginResources.h"
#include "framework/core/setup/PluginCatalog.h"
#include "framework/core/setup/PluginSetup.h"
#include "framework/core/standalone/PluginStandaloneWindow.h"
#include "framework/presets/BinaryXml.h"
#include "framework/presets/PresetExchange.h"
#include "framework/presets/PresetManager.h"
#include "framework/presets/XmlTextGuard.h"
#include "framework/ui/lookandfeel/SnowWhiteTheme.h"
#include "framework/ui/platform/UiServices.h"
#include "product/editor/family/ZelsEditor.h"
#include "product/editor/lookandfeel/ZelsPopupMenuLookAndFeel.h"
#include "product/editor/toolbar/ZelsPresetActions.h"
#include "product/engine/ZelsCore.h"
#include "product/engine/ZelsResources.h"

namespace
{
constexpr juce::uint32 audioSettingsBackground = 0xfff1f0ed;
constexpr float newScribbleHeight = 29.5f;
const juce::String presetPattern = "*.cvp";

kp::UiServices& ui()
{
    return kp::UiServices::getInstance();
}

// Null when there are no resources or they hold no preferences; the callers then use a default or
// store nothing.
kp::PreferencesSet* getPreferences()
{
    auto* resources = kp::PluginResources::getInstance();
    return resources != nullptr ? resources->getPreferencesSet() : nullptr;
}

juce::String quoted(const juce::String& text)
{
    return "\"" + text + "\"";
}
} // namespace

ZelsBurgerMenu::ZelsBurgerMenu(const Context& menuContext) : context(menuContext) {}

ZelsBurgerMenu::~ZelsBurgerMenu() = default;

// Accepts text only when it parses as XML, has an "effect" child and the catalog knows that
// child's id; anything else, and a program without resources or catalog, gives null. The length is
// tested first so that a huge clipboard costs no parse.
std::unique_ptr<juce::XmlElement> ZelsBurgerMenu::parseState(const juce::String& text)
{
    if (text.isEmpty() || text.length() > maxStateTextLength)
        return nullptr;

    auto result = juce::Result::ok();
    auto state = kp::XmlTextGuard::parse(text, result);
    if (state == nullptr)
        return nullptr;

    const auto* effect = state->getChildByName("effect");
    auto* resources = kp::PluginResources::getInstance();
    const auto* catalog = resources != nullptr ? resources->getCatalog() : nullptr;

    if (effect == nullptr || catalog == nullptr ||
        !catalog->hasEffect(effect->getStringAttribute("id")))
        return nullptr;

    return state;
}

juce::PopupMenu ZelsBurgerMenu::makeMenu(bool altHeld,
                                         std::shared_ptr<const juce::XmlElement>& pastedState)
{
    auto& editor = context.editor;
    const auto& options = editor.getOptions();
    juce::PopupMenu menu;
    menu.setLookAndFeel(ZelsPopupMenuLookAndFeel::getInstance());

    menu.addItem(versionItemId, versionPrefix + editor.getZelsCore().getVersionString(altHeld));
    // A default juce::File means that no manual is set. A file that is set but missing still gets
    // the item, and openManual reports it.
    if (options.manualFile != juce::File())
        menu.addItem(manualItemId, "Manual");
    if (auto* panel = editor.getPreferencesPanel())
        menu.addItem(preferencesItemId, "Preferences", true, panel->isVisible());
    menu.addItem(audioSettingsItemId, "Audio settings");
    if (altHeld)
    {
        menu.addItem(revealUserDataItemId, "Reveal user data files");
        menu.addItem(revealApplicationItemId, "Reveal application folder");
    }
    menu.addItem(addScribbleItemId, "Add Scribble", editor.areScribblesShown());
    menu.addSeparator();

    // Parsed once, here: the same object enables the paste item and is later loaded by perform, so
    // a clipboard that changes while the menu is open has no effect.
    pastedState = parseState(ui().getClipboardText());
    menu.addItem(copyStateItemId, "Copy current state");
    menu.addItem(pasteStateItemId, "Paste current state", pastedState != nullptr);

    if (options.showsImportExportItems)
    {
        menu.addSeparator();
        juce::PopupMenu exports;
        exports.addItem(exportStateItemId, "Current state");
        exports.addItem(exportAllItemId, "All presets");
        menu.addSubMenu("Export...", exports);
        menu.addItem(importItemId, "Import preset(s)");
    }

    return menu;
}

void ZelsBurgerMenu::popup(bool altHeld)
{
    // The menu is asynchronous, so the callback runs after this method has returned. The shared
    // pointer it copies keeps the parsed state alive until then, and the SafePointer turns null
    // when the button is deleted.
    std::shared_ptr<const juce::XmlElement> pastedState;
    auto menu = makeMenu(altHeld, pastedState);
    juce::Component::SafePointer<juce::Component> button(context.button);

    ui().showMenuAsync(menu, juce::PopupMenu::Options().withTargetComponent(context.button),
                       [this, button, pastedState](int itemId)
                       {
                           if (button != nullptr)
                               perform(itemId, pastedState);
                       });
}

void ZelsBurgerMenu::perform(int itemId,
                             const std::shared_ptr<const juce::XmlElement>& pastedState)
{
    // JUCE reports 0 for a menu closed without a choice; no item has that id, so it ends in
    // default and does nothing.
    switch (itemId)
    {
        case versionItemId: copyVersion(); break;
        case manualItemId: openManual(); break;
        case preferencesItemId: togglePreferences(); break;
        case audioSettingsItemId: showAudioSettings(); break;
        case revealUserDataItemId:
            if (auto* resources = kp::PluginResources::getInstance())
                reveal(resources->getUserDataFolder());
            break;
        case revealApplicationItemId:
            reveal(juce::File::getSpecialLocation(juce::File::currentApplicationFile)
                       .getParentDirectory());
            break;
        case addScribbleItemId: addScribble(); break;
        case copyStateItemId: copyState(); break;
        case pasteStateItemId:
            if (pastedState != nullptr)
                pasteState(*pastedState);
            break;
        case exportStateItemId: exportCurrentState(); break;
        case exportAllItemId: exportAllPresets(); break;
        case importItemId: importPresets(); break;
        default: break;
    }
}

void ZelsBurgerMenu::copyVersion()
{
    // Passes true, as the menu does with Alt held, so the copied text carries the revision even
    // when the menu showed the shorter version.
    ui().setClipboardText(productPrefix + context.editor.getZelsCore().getVersionString(true));
    ui().showMessage("Copied to the clipboard",
                     "Version information has been copied to the clipboard", context.associated);
}

void ZelsBurgerMenu::openManual()
{
    const auto& manual = context.editor.getOptions().manualFile;
    if (!manual.existsAsFile())
    {
        ui().showMessage("Manual", "The manual " + quoted(manual.getFullPathName()) +
                                       " cannot be found",
                         context.associated);
        return;
    }

    const auto result = ui().openFile(manual);
    if (result.failed())
        ui().showMessage("Manual", result.getErrorMessage(), context.associated);
}

void ZelsBurgerMenu::togglePreferences()
{
    if (auto* panel = context.editor.getPreferencesPanel())
    {
        panel->setVisible(!panel->isVisible());
        panel->toFront(false);
    }
}

void ZelsBurgerMenu::showAudioSettings()
{
    // The window is found by walking up the editor's parents, so an editor inside a plug-in host
    // finds none and the item does nothing.
    auto* window = context.editor.findParentComponentOfClass<kp::PluginStandaloneWindow>();
    if (window == nullptr)
        return;

    window->dialogBackgroundColour = juce::Colour(audioSettingsBackground);
    window->showAudioSettings(&context.editor, &kp::SnowWhiteTheme::getInstance());
}

void ZelsBurgerMenu::reveal(const juce::File& folder)
{
    const auto result = ui().revealInFileManager(folder);
    if (result.failed())
        ui().showMessage("Reveal error", result.getErrorMessage(), context.associated);
}

void ZelsBurgerMenu::addScribble()
{
    // The position is the middle of the area: x 40 with a width of 600 gives 340.
    const auto area = context.editor.getScribbleArea();
    context.editor.getZelsCore().addScribble(
        "New scribble", {area.getX() + area.getWidth() / 2, area.getY() + area.getHeight() / 2},
        newScribbleHeight, true);
}

// The processor writes its state as a binary block, which is decoded to XML and put on the
// clipboard as text, the form parseState reads. If the block cannot be decoded, the clipboard
// keeps what it had.
void ZelsBurgerMenu::copyState()
{
    auto* processor = context.editor.getZelsCore().getProcessorForCallbacks();
    if (processor == nullptr)
        return;

    juce::MemoryBlock block;
    processor->getStateInformation(block);
    if (const auto state = kp::BinaryXml::decode(block))
        ui().setClipboardText(state->toString());
    else
        ui().showMessage("Copy error", "The current state could not be copied", context.associated);
}

// The way back from copyState: the XML is encoded as a binary block and given to the processor, as
// a host does when it restores a session. The question comes only when the core is dirty and also
// wants confirmation; answering No leaves the live state as it was.
void ZelsBurgerMenu::pasteState(const juce::XmlElement& state)
{
    auto& core = context.editor.getZelsCore();
    if (core.isDirty() && core.shouldConfirmLosingChanges() &&
        !context.presetActions.askConfirmation(
            "Unsaved changes", "Pasting a new state will discard unsaved changes. Continue?",
            "Yes", "No"))
        return;

    if (auto* processor = core.getProcessorForCallbacks())
    {
        const auto block = kp::BinaryXml::encode(state);
        processor->setStateInformation(block.getData(), (int)block.getSize());
    }
}

// Falls back to the user's documents folder when there are no preferences, or when the stored path
// is not absolute or is no longer a folder.
juce::File ZelsBurgerMenu::getImportExportFolder() const
{
    const auto* preferences = getPreferences();
    const auto path = preferences != nullptr
                          ? preferences->getValue(ZelsResources::importExportDirectoryId).toString()
                          : juce::String();

    // The path is tested as text first because juce::File expects an absolute path and asserts on
    // a relative one in debug builds.
    if (juce::File::isAbsolutePath(path) && juce::File(path).isDirectory())
        return juce::File(path);
    return juce::File::getSpecialLocation(juce::File::userDocumentsDirectory);
}

void ZelsBurgerMenu::storeImportExportFolder(const juce::File& folder)
{
    if (auto* preferences = getPreferences())
        preferences->setValue(ZelsResources::importExportDirectoryId, folder.getFullPathName(),
                              true, true);
}

// The result matters to the callers: exportAllPresets stops at a failure, and exportCurrentState
// remembers the folder only after a success.
bool ZelsBurgerMenu::writePresetFile(const juce::XmlElement& preset, const juce::File& file)
{
    const auto result = kp::PresetExchange::writeFile(preset, file);
    if (result.failed())
        ui().showMessage("Save error", result.getErrorMessage(), context.associated);
    return result.wasOk();
}

void ZelsBurgerMenu::exportCurrentState()
{
    auto& core = context.editor.getZelsCore();
    const auto* setup = core.getSetup();
    // Builds the proposed file name: a source preset Bright with unsaved changes gives "Bright
    // (modified)", and no source name gives "Untitled". Characters not allowed in file names are
    // removed before the extension is added.
    auto name = setup != nullptr ? setup->getSourcePresetName() : juce::String();
    if (name.isEmpty())
        name = "Untitled";
    if (core.isDirty())
        name << " (modified)";

    const auto fileName = juce::File::createLegalFileName(name) +
                          kp::PresetExchange::presetFileExtension;
    const auto file =
        ui().chooseFileToSave("Choose destination file",
                              getImportExportFolder().getChildFile(fileName), presetPattern,
                              juce::String(kp::PresetExchange::presetFileExtension).substring(1),
                              context.associated);
    if (file == juce::File())
        return;

    kp::PresetManager::PresetData data;
    // The preset is named after the chosen file, not after the source preset: saving as Warm.cvp
    // gives a preset called Warm.
    data.name = file.getFileNameWithoutExtension();
    core.getStateData(data.content, kp::PluginCore::presetStateMode);
    data.productName = context.presets.getProductName();

    if (writePresetFile(*kp::PresetManager::presetDataToXml(data, false), file))
        storeImportExportFolder(file.getParentDirectory());
}

// The loop writes what the preset manager holds, not the live state, so unsaved changes to a
// stored preset have to be saved first; declining that ends the export. Changes without a source
// preset id belong to no stored preset and raise no question.
void ZelsBurgerMenu::exportAllPresets()
{
    auto& core = context.editor.getZelsCore();
    const auto* setup = core.getSetup();
    if (setup != nullptr && setup->getSourcePresetId().isNotEmpty() && core.isDirty())
    {
        if (!context.presetActions.askConfirmation("Export all presets",
                                                   "Pending changes must be saved. Proceed?",
                                                   "Yes, save then export", "Cancel"))
            return;
        context.presetActions.savePreset();
    }

    const auto folder = ui().browseForDirectory("Choose destination directory",
                                                getImportExportFolder());
    if (!folder.isDirectory())
        return;

    storeImportExportFolder(folder);
    auto& presets = context.presets;

    for (int bank = 0; bank < presets.getNumBanks(); ++bank)
        for (int slot = 0; slot < presets.getNumPresets(bank); ++slot)
        {
            if (presets.isPresetEmpty(bank, slot))
                continue;

            // The name comes from the preset alone, without its bank, so two presets of the same
            // name share a file and the second one brings up the overwrite question.
            const auto file = folder.getChildFile(juce::File::createLegalFileName(
                presets.getPresetName(bank, slot) + kp::PresetExchange::presetFileExtension));

            if (file.exists() &&
                !context.presetActions.askConfirmation(
                    "Export preset", "File " + quoted(file.getFileName()) + " exists.\nOverwrite?",
                    "Yes", "No"))
                continue;

            // A declined overwrite skips one preset, but a failure here ends the whole export, so
            // one write error does not bring up a message for each remaining preset.
            const auto preset = presets.createPresetXml(bank, slot, false);
            if (preset == nullptr || !writePresetFile(*preset, file))
                return;
        }
}

void ZelsBurgerMenu::importPresets()
{
    const auto files = ui().browseForFilesToOpen("Choose preset files to import",
                                                 getImportExportFolder(), presetPattern);
    if (files.isEmpty())
        return;

    // The folder of the first file is the one remembered. The files are then handled one by one,
    // so a bad or declined file does not stop the rest.
    storeImportExportFolder(files.getFirst().getParentDirectory());
    for (const auto& file : files)
        importPresetFile(file);
}

void ZelsBurgerMenu::importPresetFile(const juce::File& file)
{
    std::unique_ptr<juce::XmlElement> element;
    const auto read = kp::PresetExchange::readFile(file, element);
    // An unreadable file and an element the preset manager rejects both end as an empty optional
    // and get the same message.
    auto preset = read.wasOk() ? context.presets.parsePresetXml(std::move(element),
                                                                file.getFileNameWithoutExtension())
                               : std::nullopt;
    if (!preset.has_value())
    {
        ui().showMessage("Import error",
                         quoted(file.getFileName()) + " is not a preset of this program",
                         context.associated);
        return;
    }

    const auto& index = context.presetIndexByName;
    const auto found = index.find(preset->name);
    const auto replaces = found != index.end();

    if (replaces && !context.presetActions.askConfirmation(
                        "Import preset", "Replace existing preset " + quoted(preset->name),
                        "Yes", "No"))
        return;

    // Imports go to bank 0. With 12 presets there, an unknown name is inserted at 12, behind the
    // last one, while a known name is written over the index found in the map; !replaces tells the
    // manager which of the two is meant.
    const auto position = replaces ? found->second : context.presets.getNumPresets(0);
    if (!context.presets.storePresetData(!replaces, 0, position, *preset, true))
        ui().showMessage("Import error", "Unable to store the preset " + quoted(preset->name),
                         context.associated);
}
