#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

namespace kp
{
/** A plain change listener that runs a function; lets a class that already is a
    juce::ChangeListener listen to a second broadcaster with its own reaction. */
class DummyChangeListener : public juce::ChangeListener
{
public:
    explicit DummyChangeListener(std::function<void()> onChangeToUse)
        : onChange(std::move(onChangeToUse))
    {
    }

    void changeListenerCallback(juce::ChangeBroadcaster*) override { onChange(); }

private:
    std::function<void()> onChange;
};

/** An audio device selector whose height follows its content: the space under its lowest
    child equals the space above its highest one, capped at 100 pixels. Message thread. */
class SmartAudioDeviceSelector : public juce::AudioDeviceSelectorComponent,
                                 private DummyChangeListener
{
public:
    SmartAudioDeviceSelector(juce::AudioDeviceManager&, int minInputChannels, int maxInputChannels,
                             int minOutputChannels, int maxOutputChannels, bool showMidiInputs,
                             bool showMidiOutputs, bool stereoPairs, bool hideAdvanced);
    ~SmartAudioDeviceSelector() override;

    /** Sets the height from the children's extent; the width stays. */
    void fitHeight();

    /** JUCE's layout, whose own choice of height is then replaced by the fitted one. */
    void resized() override;

private:
    juce::AudioDeviceManager& deviceManager;
    bool fitting = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SmartAudioDeviceSelector)
};
} // namespace kp
