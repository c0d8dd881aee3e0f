/*
 * Hosts the plug-in's processor in a desktop window and connects it to the audio and MIDI devices
 * through a player. The constructor builds the chain in order: processor, settings, devices, saved
 * state, editor, window position. The destructor saves to the same settings and takes the chain
 * apart, stopping the devices before it stores the processor's state. If no processor can be made,
 * the other members stay null, which the destructor and showAudioSettings check for.
 */
#include "PluginStandaloneWindow.h"

#include "framework/core/preferences/CheckedPropertiesFile.h"
#include "framework/core/processor/PluginFactory.h"
#include "framework/core/resources/PluginResources.h"
#include "framework/core/standalone/SavedProcessorState.h"
#include "framework/core/standalone/SmartAudioDeviceSelector.h"
#include "framework/core/standalone/StandaloneWindowPlacement.h"
#include "framework/presets/XmlTextGuard.h"

namespace kp
{
namespace
{
const juce::String settingsFileName = "standalone.xml";
const juce::String audioSetupKey = "audioSetup", windowXKey = "windowX", windowYKey = "windowY",
                   windowMaximisedKey = "windowMaximised";

constexpr int playInputs = 2, playOutputs = 2, playBlockSize = 512;
constexpr double playSampleRate = 44100.0;

std::unique_ptr<juce::PropertiesFile> openSettings()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = -1; // written when the window goes
    auto result = juce::Result::ok();
    auto settings =
        openCheckedPropertiesFile(PluginStandaloneWindow::getSettingsFile(), options, result);

    // A failure is only logged; start-up goes on with the settings object that was returned.
    if (result.failed())
        juce::Logger::writeToLog(result.getErrorMessage());

    return settings;
}

std::unique_ptr<juce::AudioProcessor> createStandaloneProcessor()
{
    juce::PluginHostType::jucePlugInClientCurrentWrapperType =
        juce::AudioProcessor::wrapperType_Standalone;
    // The AudioProcessor constructor picks up this type, so it has to be set before
    // createPluginFilter. It is reset afterwards so that a processor created later is not marked
    // as stand-alone.
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Standalone);
    std::unique_ptr<juce::AudioProcessor> created(createPluginFilter());
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return created;
}
} // namespace

juce::File PluginStandaloneWindow::getSettingsFile()
{
    // The resources may not be set up yet when this is called. The path is then built from the
    // default settings as base folder, maker, product and file name.
    if (const auto* resources = PluginResources::getInstance();
        resources != nullptr && resources->isInitialised())
        return resources->getUserDataFolder().getChildFile(settingsFileName);

    const PluginResources::Settings defaults;
    return defaults.baseFolder.getChildFile(defaults.makerName)
        .getChildFile(defaults.productName)
        .getChildFile(settingsFileName);
}

PluginStandaloneWindow::PluginStandaloneWindow(const juce::String& title, juce::Colour background)
    : juce::DocumentWindow(title, background,
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton,
                           true),
      dialogBackgroundColour(background)
{
    setTitleBarButtonsRequired(
        juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);
    setUsingNativeTitleBar(true);

    processor = createStandaloneProcessor();
    if (processor == nullptr)
    {
        // quit only posts a request, so the constructor returns normally and leaves a window
        // without content.
        juce::JUCEApplicationBase::quit();
        return;
    }

    settings = openSettings();
    processor->setPlayConfigDetails(playInputs, playOutputs, playSampleRate, playBlockSize);

    deviceManager = std::make_unique<juce::AudioDeviceManager>();
    // The player is registered before initialise opens a device, and is told of the device's rate
    // and block size when it starts.
    deviceManager->addAudioCallback(&player);
    deviceManager->addMidiInputDeviceCallback({}, &player);
    player.setProcessor(processor.get());

    auto setupResult = juce::Result::ok();
    const auto savedSetup = XmlTextGuard::parse(settings->getValue(audioSetupKey), setupResult);
    // Without a saved setup the default devices are opened. The final true also falls back to them
    // when the saved ones cannot be opened.
    deviceManager->initialise(processor->getMainBusNumInputChannels(),
                              processor->getMainBusNumOutputChannels(), savedSetup.get(), true);

    // Restoring comes before the editor is created, so the editor is built on the restored values.
    if (const auto restored = SavedProcessorState(*settings).restoreInto(*processor);
        restored.failed())
        juce::Logger::writeToLog("The saved state was kept aside: " + restored.getErrorMessage());

    if (auto* editor = processor->createEditorIfNeeded())
        setContentOwned(editor, true);

    restoreWindowPosition();
}

PluginStandaloneWindow::~PluginStandaloneWindow()
{
    if (settings != nullptr)
    {
        settings->setValue(windowMaximisedKey, isFullScreen());
        // The position of a maximised window is not stored, so the last normal position stays in
        // the settings.
        if (!isFullScreen())
        {
            settings->setValue(windowXKey, getX());
            settings->setValue(windowYKey, getY());
        }

        // This has to be read while the device manager still exists. It is null when no device
        // setup was ever chosen explicitly; the empty text stored then leads to the default
        // devices at the next start.
        const auto setup = deviceManager != nullptr ? deviceManager->createStateXml() : nullptr;
        settings->setValue(audioSetupKey,
                           setup != nullptr
                               ? setup->toString(juce::XmlElement::TextFormat().singleLine())
                               : juce::String());
    }

    if (deviceManager != nullptr)
    {
        // Removal needs the same identifier and callback that the constructor registered.
        deviceManager->removeMidiInputDeviceCallback({}, &player);
        deviceManager->removeAudioCallback(&player);
        deviceManager = nullptr;
    }

    // The devices are closed by now, so no audio callback runs while the state is being read, and
    // the processor still exists.
    if (settings != nullptr && processor != nullptr)
        SavedProcessorState(*settings).storeFrom(*processor);

    player.setProcessor(nullptr);
    if (processor != nullptr)
    {
        // JUCE expects the processor to be told before its editor is deleted.
        // clearContentComponent then deletes the editor, which must happen before the processor it
        // refers to goes.
        if (auto* editor = processor->getActiveEditor())
            processor->editorBeingDeleted(editor);
        clearContentComponent();
        processor = nullptr;
    }

    settings = nullptr; // writes "standalone.xml"
}

void PluginStandaloneWindow::restoreWindowPosition()
{
    // getIntValue gives 0 for a missing key, which is also a valid position, so the keys
    // themselves are checked. Without both, the window is centred.
    if (!settings->containsKey(windowXKey) || !settings->containsKey(windowYKey))
    {
        centreWithSize(getWidth(), getHeight());
        return;
    }

    juce::Array<juce::Rectangle<int>> userAreas;
    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        userAreas.add(display.userArea);

    // Only the position is saved; the size is the one the window has now from its editor.
    const juce::Rectangle<int> saved(settings->getIntValue(windowXKey),
                                     settings->getIntValue(windowYKey), getWidth(), getHeight());
    setBoundsConstrained(placeWithinDisplays(saved, userAreas));
}

void PluginStandaloneWindow::closeButtonPressed()
{
    // The window is not deleted here: the application decides whether to quit.
    juce::JUCEApplicationBase::getInstance()->systemRequestedQuit();
}

void PluginStandaloneWindow::showAudioSettings(juce::Component* centreAround,
                                               juce::LookAndFeel_V2* lookAndFeel)
{
    if (deviceManager == nullptr || processor == nullptr)
        return;

    auto selector = std::make_unique<SmartAudioDeviceSelector>(
        *deviceManager, 1, 2, 1, 2, processor->acceptsMidi(), processor->producesMidi(), false,
        false);
    selector->setSize(dialogContentWidth, dialogContentHeight);
    // The selector does not own the look-and-feel, so the caller must keep it alive for as long as
    // the dialog is open.
    if (lookAndFeel != nullptr)
        selector->setLookAndFeel(lookAndFeel);
    selector->fitHeight();

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = TRANS("Audio Settings");
    options.dialogBackgroundColour = dialogBackgroundColour;
    // release hands the selector over to the dialog, which deletes it when it closes. launchAsync
    // returns at once, so the dialog outlasts this call.
    options.content.setOwned(selector.release());
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = dialogsResizable;
    options.launchAsync();
}
} // namespace kp
