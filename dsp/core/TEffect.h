#pragma once

#include "dsp/core/EffectInfo.h"
#include "dsp/core/SampleBlock.h"

#include <juce_core/juce_core.h>

/** Base of every DSP effect model: audio is processed in blocks of 32 samples per channel.

    Threads: process, reset and setActive run on the audio thread (TPublicEffect applies the
    message thread's reset and active requests at the start of its next block). Control values
    (setParameter, setBpm) and meter reads come from the message thread without a lock: models
    keep each control value in a plain 32-bit field that process reads once per block. prepare
    is called while no audio is processed and may allocate.
*/
class TEffect
{
public:
    TEffect() noexcept = default;
    virtual ~TEffect() = default;

    /** Clears all audio state (delay lines, filter histories, envelopes), keeping settings. */
    virtual void reset() noexcept = 0;

    /** Sets the channel counts and sample rate (Hz). The default does nothing. */
    virtual void prepare(int numInputs, int numOutputs, float sampleRate);

    /** Fills in what the model reports about itself. The default writes nothing and returns 0. */
    virtual int getInfo(EffectInfo& info) noexcept;

    /** Maps normalised (0..1) through row index of the model's table and, unless queryOnly,
        applies the value with setParameter; returns the value either way. */
    virtual float setParameterNormalised(int index, bool queryOnly, float normalised) noexcept = 0;

    /** Clamps value to row index of the model's table and, unless queryOnly, applies it; returns
        its normalised position either way. The default returns -1. Indexes at or beyond the
        table's row count are not applied. */
    virtual float setParameter(int index, bool queryOnly, float value) noexcept;

    /** Copies up to count values of a display curve of the given kind into buffer. The default
        returns 0. */
    virtual int getDisplayData(int kind, float* buffer, int count) noexcept;

    /** Sets the host tempo in beats per minute. The default does nothing. */
    virtual void setBpm(float bpm) noexcept;

    /** Reads one block per input channel and writes one block per output channel. */
    virtual void process(SampleBlock* outputs, const SampleBlock* inputs) noexcept = 0;

    /** As process(outputs, inputs), with sideChainCount (0 to 2) side-chain blocks after the
        main input blocks. The default leaves them unread. */
    virtual void process(SampleBlock* outputs, const SampleBlock* inputs,
                         int sideChainCount) noexcept;

    /** The level of meter index in dB. The default returns 0. */
    virtual float getMeter(int index) noexcept;

    /** A model-specific query. The default returns 0. */
    virtual float query(int kind, int a, int b) noexcept;

    /** Switches the model on (1) or bypasses it (0). A change to exactly 1 resets the model, so
        that it starts from silence; switching off resets nothing. */
    virtual void setActive(int newActive) noexcept;

    /** Stores value in spareSetting1. */
    virtual void setSpareSetting1(int value) noexcept;

    /** Returns 0. */
    virtual float getSpareValue() noexcept;

    /** Lets the meters fall as if that many milliseconds of silence had passed. The default does
        nothing. */
    virtual void decayForSilence(int milliseconds) noexcept;

    /** Stores value in spareSetting2. */
    virtual void setSpareSetting2(int value) noexcept;

protected:
    int active = 1; ///< 0 = bypassed; read by process
    int spareSetting1 = 0;
    int spareSetting2 = 2;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TEffect)
};
