/*
 * Fits the selector's height to its children whenever JUCE lays it out or the device manager
 * reports a change. Both paths end in fitHeight(), whose own resize is kept from starting another
 * layout by a flag.
 */
#include "SmartAudioDeviceSelector.h"

namespace kp
{
namespace
{
constexpr int maximumMarginPixels = 100;
}

SmartAudioDeviceSelector::SmartAudioDeviceSelector(juce::AudioDeviceManager& manager,
                                                   int minInputChannels, int maxInputChannels,
                                                   int minOutputChannels, int maxOutputChannels,
                                                   bool showMidiInputs, bool showMidiOutputs,
                                                   bool stereoPairs, bool hideAdvanced)
    : juce::AudioDeviceSelectorComponent(manager, minInputChannels, maxInputChannels,
                                         minOutputChannels, maxOutputChannels, showMidiInputs,
                                         showMidiOutputs, stereoPairs, hideAdvanced),
      DummyChangeListener([this] { fitHeight(); }), deviceManager(manager)
{
    // The class has two ChangeListener bases; the cast picks the one whose callback runs
    // fitHeight(). The manager keeps this pointer, so it must outlive the selector.
    deviceManager.addChangeListener(static_cast<DummyChangeListener*>(this));
    fitHeight();
}

SmartAudioDeviceSelector::~SmartAudioDeviceSelector()
{
    deviceManager.removeChangeListener(static_cast<DummyChangeListener*>(this));
}

void SmartAudioDeviceSelector::resized()
{
    // The fitted height changes nothing in the layout, which JUCE's resized() would redo only
    // to set its own height again.
    if (fitting)
        return;

    juce::AudioDeviceSelectorComponent::resized();
    fitHeight();
}

void SmartAudioDeviceSelector::fitHeight()
{
    const juce::ScopedValueSetter<bool> fittingNow(fitting, true);
    // Children spanning y 15 to 400 give 400 + 15 = 415 pixels. Without children both values stay
    // 100, giving 200.
    int bottom = maximumMarginPixels, top = maximumMarginPixels;
    for (auto* child : getChildren())
    {
        bottom = juce::jmax(bottom, child->getBottom());
        top = juce::jmin(top, child->getY());
    }
    setSize(getWidth(), bottom + top);
}
} // namespace kp
