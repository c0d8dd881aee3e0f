#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kp
{
/** Stands in for a plug-in whose global resources could not be initialised: passes silence
    and opens an editor that states the failure. Owns the processor it wraps. */
class FailedAudioProcessor : public juce::AudioProcessor
{
public:
    /** Takes ownership of the wrapped processor (may be null). */
    explicit FailedAudioProcessor(juce::AudioProcessor* wrappedProcessor);
    ~FailedAudioProcessor() override;

    const juce::String getName() const override { return {}; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}
    juce::int32 getAAXPluginIDForMainBusConfig(const juce::AudioChannelSet& mainInputLayout,
                                               const juce::AudioChannelSet& mainOutputLayout,
                                               bool idForAudioSuite) const override;
    bool isBusesLayoutSupported(const BusesLayout&) const override;

    juce::AudioProcessor* getWrappedProcessor() const noexcept { return wrapped.get(); }

private:
    std::unique_ptr<juce::AudioProcessor> wrapped;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FailedAudioProcessor)
};

/** The placeholder's editor: a red panel saying the plug-in failed to load; the stored
    failure message comes up once on opening and on every click. */
class FailedAudioProcessorEditor : public juce::AudioProcessorEditor, private juce::AsyncUpdater
{
public:
    explicit FailedAudioProcessorEditor(FailedAudioProcessor&);

    void paint(juce::Graphics&) override;
    void mouseUp(const juce::MouseEvent&) override;

    /** Shows the failure message box; blocks until it is dismissed. */
    static void showFailureMessage();

private:
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FailedAudioProcessorEditor)
};
} // namespace kp
