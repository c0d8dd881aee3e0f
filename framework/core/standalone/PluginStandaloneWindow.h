#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace kp
{
/** The stand-alone program's main window: builds the processor through the product's
    factory, plays it through the audio device, shows its editor and remembers the device
    setup, the processor state and the window position in "standalone.xml".

    Message thread only; the player calls the processor on the device's thread.
*/
class PluginStandaloneWindow : public juce::DocumentWindow
{
public:
    PluginStandaloneWindow(const juce::String& title, juce::Colour background);
    ~PluginStandaloneWindow() override;

    void closeButtonPressed() override;

    /** Opens the "Audio Settings" dialog, centred around centreAround; it deletes itself
        when closed. */
    void showAudioSettings(juce::Component* centreAround, juce::LookAndFeel_V2* lookAndFeel);

    /** The settings file of the window, in the user data folder. */
    static juce::File getSettingsFile();

    juce::Colour dialogBackgroundColour;
    bool dialogsResizable = false;
    int dialogContentWidth = 500, dialogContentHeight = 450;

private:
    void restoreWindowPosition();

    std::unique_ptr<juce::PropertiesFile> settings;
    juce::AudioProcessorPlayer player{false};
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<juce::AudioDeviceManager> deviceManager;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginStandaloneWindow)
};
} // namespace kp
