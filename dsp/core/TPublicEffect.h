#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/core/TEffect.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

/** The facade that a setup holds: owns one model, forwards the control operations to it and turns
    host buffers of any length into 32-sample model calls.

    While every host block is a multiple of 32 samples the model runs directly on the host's data
    without delay (direct mode). The first block that is not, or that finds samples pending,
   switches to per-channel FIFOs that delay the signal by exactly 32 samples, until the next reset.

    Threads: process runs on the audio thread. prepare is called while no audio is processed.
    reset and setActive may be called from any thread: they are requests that the next process
    call carries out before it runs the model, so the model is never reset while it processes.
    setParameter, setBpm, getMeter and decayForSilence go straight to the model (see TEffect).
*/
class TPublicEffect
{
public:
    /** Takes ownership of model, which must not be null. Allocates the FIFOs and blocks. */
    explicit TPublicEffect(TEffect* model);

    virtual ~TPublicEffect();

    /** Resets the model and returns to direct mode, at the start of the next process call. FIFO
        contents and pending samples stay as they are. */
    void reset() noexcept;

    /** Stores the channel counts (main inputs 1 or 2, outputs up to 8) and prepares the model with
        the same arguments; resets nothing. */
    void prepare(int numInputs, int numOutputs, float sampleRate);

    /** The model's setParameter: the normalised position of the clamped value. */
    float setParameter(int index, bool queryOnly, float value) noexcept;

    /** The model's tempo in beats per minute. */
    void setBpm(float bpm) noexcept;

    /** The model's meter index, in dB. */
    float getMeter(int index) noexcept;

    /** Switches the model on (1) or off (0) at the start of the next process call; off then on
        before that call still switches it off and on (which resets it). */
    void setActive(int active) noexcept;

    /** The model's decayForSilence. */
    void decayForSilence(int milliseconds) noexcept;

    /** The delay in samples for host blocks of hostBlockSize: the model's own latency, plus 32 in
        FIFO mode or when hostBlockSize is a non-negative number that is not a multiple of 32. */
    int getLatencySamples(int hostBlockSize) noexcept;

    /** Processes numSamples samples. outputs holds one pointer per output channel, inputs one per
        main input channel followed by one per side-chain channel. Audio thread; no allocation. */
    void process(float* const* outputs, const float* const* inputs, int numSamples) noexcept;

    /** Side-chain input channels (0, 1 or 2), written directly by the owner. */
    int numSideChain = 0;

private:
    static constexpr int maxInputChannels = 4;  // two main plus two side-chain channels
    static constexpr int maxOutputChannels = 8; // blocks 0-7
    static constexpr int firstInputBlock = 8;
    static constexpr int numBlocks = 12;
    static constexpr int fifoCapacitySamples = 24576;
    static constexpr int fifoDelaySamples = SampleBlock::numSamples;
    // The FIFO holds up to 32 samples between calls, so this is the most one pass may append.
    static constexpr int maxFifoPassSamples = fifoCapacitySamples - fifoDelaySamples;
    static constexpr int noActiveRequest = -1;

    struct FifoFree
    {
        void operator()(float* p) const noexcept;
    };

    struct Channels
    {
        const float* inputs[maxInputChannels];
        int numInputs;     // main and side-chain channels
        int numMainInputs; // the first numMainInputs get the anti-denormal noise
        int numOutputs;

        int numSideChains() const noexcept { return numInputs - numMainInputs; }
    };

    void applyRequests() noexcept;
    Channels collectChannels(const float* const* inputs) const noexcept;
    void loadInputBlocks(const Channels& channels, const float* const* sources,
                         int offset) noexcept;
    void processDirect(float* const* outputs, const Channels& channels, int numSamples) noexcept;
    void processFifoPass(float* const* outputs, const Channels& channels, int offset,
                         int numSamples) noexcept;

    std::unique_ptr<TEffect> model;
    int numInputs = 2;
    int numOutputs = 2;
    int fifoFill = fifoDelaySamples;
    int outputPending = 0;
    std::unique_ptr<float, FifoFree> fifo[maxInputChannels];
    std::unique_ptr<SampleBlock[]> blocks;
    std::atomic<bool> directMode{true};
    std::atomic<bool> resetRequested{false};
    std::atomic<int> activeRequest{noActiveRequest};
    /** A switch-off was asked for since the last block, even when a switch-on followed it. */
    std::atomic<bool> switchOffRequested{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TPublicEffect)
};
