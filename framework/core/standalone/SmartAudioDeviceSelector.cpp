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
    deviceManager.addChangeListener(static_cast<DummyChangeListener*>(this));
    fitHeight();
}

SmartAudioDeviceSelector::~SmartAudioDeviceSelector()
{
    deviceManager.removeChangeListener(static_cast<DummyChangeListener*>(this));
}

void SmartAudioDeviceSelector::fitHeight()
{
    int bottom = maximumMarginPixels, top = maximumMarginPixels;
    for (auto* child : getChildren())
    {
        bottom = juce::jmax(bottom, child->getBottom());
        top = juce::jmin(top, child->getY());
    }
    setSize(getWidth(), bottom + top);
}
} // namespace kp
