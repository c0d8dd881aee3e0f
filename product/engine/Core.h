#pragma once

#include "product/engine/ZelsCore.h"

/** The product's processor: stereo buses "Input" and "Output", undo points made by the
    widgets rather than at each gesture end, the engine's latency reported, no beat position
    forwarded, and the 40 host-automation parameters of the catalog. Message thread, except the
    processing inherited from kp::PluginCore. */
class Core : public ZelsCore
{
public:
    /** The text shown in place of the editor when a sprite archive is missing or damaged. */
    static const juce::String graphicResourcesErrorText;

    /** The setup parameters that hosts see, in the order they see them. */
    static const juce::StringArray automatedParameterIds;

    Core();

    /** The product editor when every sprite archive is installed intact, else the error
        label; the caller owns it. Message thread, each time an editor opens. */
    juce::Component* createEditorContent() override;

    /** Mono to mono, stereo to stereo and mono to stereo on the first buses; no output bus,
        or any bus of more than 2 channels, is refused. */
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    int getBuildNumber() const override { return 2409; }
    juce::String getRevision() const override { return "6aae78a88"; }

    /** The product's four-character ids of its three layouts; other layouts get JUCE's. */
    juce::int32 getAAXPluginIDForMainBusConfig(const juce::AudioChannelSet& mainInputLayout,
                                               const juce::AudioChannelSet& mainOutputLayout,
                                               bool idForAudioSuite) const override;

private:
    static Settings createSettings();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Core)
};
