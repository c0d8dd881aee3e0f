#pragma once

#include "framework/core/parameters/Parameter.h"
#include "framework/core/parameters/ParameterAddress.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kp
{
/** One complete processing configuration: the effects with their parameters (held by the
    subclass), the setup's own tempo, the bus layout and sample rate it is prepared for, the
    bank and preset its state came from, and the DSP engine that turns the parameter values
    into sound.

    Threads: the engine's process runs on the audio thread; the message thread pushes
    parameters, tempo and preparation to the same setup without a lock, so engines take
    control values once per block. The side-chain update request, the spilling flag and the
    processed-samples count are atomics; everything else belongs to the message thread. */
class PluginSetup
{
public:
    /** The DSP side of a setup, implemented by the product's setup. */
    class Engine
    {
    public:
        virtual ~Engine() = default;

        /** Audio thread, once per host block: writes every output channel. Spill-over setups
            get silent inputs. */
        virtual void process(float* const* outputs, const float* const* inputs,
                             int numSamples) noexcept = 0;
        /** Resets the DSP for that configuration; sampleRate in Hz. */
        virtual void prepare(int numInputChannels, int numOutputChannels, float sampleRate) = 0;
        virtual void setSidechainChannels(int numChannels) = 0;
        /** Tempo in beats per minute. */
        virtual void setBpm(float bpm) = 0;
        /** Position in beats; does nothing unless an engine needs it. */
        virtual void setBeatPosition(double beats);
        /** The latency reported to the host for that host block size, in samples. */
        virtual int getLatencySamples(int blockSize) = 0;
        /** Sets the engine's parameter engineIndex to a plain value (in the parameter's own
            unit) and returns the value applied. */
        virtual float setParameter(const ParameterAddress& address, int engineIndex,
                                   float value) = 0;
        /** Lets level detectors decay as after that much silence. */
        virtual void decayForSilence(int milliseconds) = 0;
    };

    /** No source, tempo 120, no side-chain, an empty bus layout and an unknown sample rate. */
    PluginSetup();
    virtual ~PluginSetup();

    /** Asked while the setup sits in a spill-over slot; true ends its tail. */
    virtual bool isSpilloverFinished(float secondsSpilled);
    /** Called once when the setup moves to a spill-over slot, after its spilling flag is set. */
    virtual void spilloverStarted();
    /** Pushes the parameter to the engine and returns changeFlags as given. */
    virtual int parameterChanged(const ParameterAddress& address, int changeFlags);
    /** The parameter at that address, or null. */
    virtual Parameter* findParameter(const ParameterAddress& address) = 0;
    /** Sends an engine parameter's plain value to the engine (0 or 1 for a switch); the plain
        parameter classes live only in the state and are not sent. */
    virtual void syncParameterToEngine(const ParameterAddress& address);
    /** The setup's state element; the caller owns it. */
    virtual juce::XmlElement* createXml() = 0;
    /** Reads a state element in place; mode 1 is a preset load. */
    virtual juce::Result loadFromXml(const juce::XmlElement& xml, int mode) = 0;
    /** The setup's engine, owned by the setup. */
    virtual Engine* getEngine() = 0;

    /** Prepares the engine for the first input and output buses of the layout at the sample
        rate (44100 Hz while unknown, else within 8000..768000 Hz), and sends the side-chain
        channel count: that of the second input bus, at most the maximum. */
    void prepareEngine();

    /** Values of the parameter at an address; false, 0 or empty when there is none. */
    bool getParameterBoolValue(const ParameterAddress& address);
    int getParameterIndex(const ParameterAddress& address);
    float getParameterNormalisedValue(const ParameterAddress& address);
    float getParameterDefaultNormalisedValue(const ParameterAddress& address);
    const juce::String& getParameterName(const ParameterAddress& address);

    /** The bank, preset name and preset id the state came from. */
    const juce::String& getSourceBankName() const noexcept { return sourceBankName; }
    const juce::String& getSourcePresetName() const noexcept { return sourcePresetName; }
    const juce::String& getSourcePresetId() const noexcept { return sourcePresetId; }
    /** Each returns whether the text changed. */
    bool setSourceBankName(const juce::String& name);
    bool setSourcePresetName(const juce::String& name);
    bool setSourcePresetId(const juce::String& id);

    /** The setup's own tempo in beats per minute. */
    float getSetupBpm() const noexcept { return setupBpm; }
    /** Returns whether the tempo changed; a tempo that is not finite is ignored. */
    bool setSetupBpm(float bpm);

    int getMaximumSidechainChannels() const noexcept { return maximumSidechainChannels; }
    void setMaximumSidechainChannels(int numChannels) noexcept;
    /** Asks the engine host to send the side-chain channel count again. Any thread. */
    void requestSidechainUpdate() noexcept;
    /** True once per request, clearing it. Audio thread. */
    bool takeSidechainUpdateRequest() noexcept;

    const juce::AudioProcessor::BusesLayout& getBusesLayout() const noexcept { return layout; }
    void setBusesLayout(const juce::AudioProcessor::BusesLayout& newLayout);
    /** The sample rate in Hz, 0 while unknown. */
    float getSampleRate() const noexcept { return sampleRate; }
    void setSampleRate(float newSampleRate) noexcept { sampleRate = newSampleRate; }

    /** Set when the setup has left the current slot for a spill-over slot. */
    bool isSpilling() const noexcept { return spilling.load(std::memory_order_relaxed); }
    void setSpilling(bool isNowSpilling) noexcept;
    /** Samples processed since construction. */
    juce::int64 getProcessedSamples() const noexcept;
    void addProcessedSamples(int numSamples) noexcept;

private:
    juce::String sourceBankName;
    juce::String sourcePresetName;
    juce::String sourcePresetId;
    float setupBpm = 120.0f;
    int maximumSidechainChannels = 0;
    std::atomic<bool> sidechainUpdateRequested{false};
    juce::AudioProcessor::BusesLayout layout;
    float sampleRate = 0.0f;
    std::atomic<bool> spilling{false};
    std::atomic<juce::int64> processedSamples{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginSetup)
};
} // namespace kp
