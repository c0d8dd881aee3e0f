#pragma once

#include "dsp/models/common/LevelGlide.h"
#include "dsp/modulation/Lfo.h"

/** What every ensemble voice section shares: the tempo settings (note length, tempo, sync) and
    the three envelope glides that scale the model's input envelope into the section's speed,
    depth and amount. A plain record of the audio thread.

    The section's rows follow one order after its kind's own leading rows; SectionControls
    applies the rows that every kind treats alike.
*/
struct SectionControls
{
    /** A section's rows after its kind's leading ones, in table order. */
    enum Row
    {
        speed,
        noteLength,
        sync,
        speedEnv,
        depth,
        depthEnv,
        shape,
        amount,
        amountEnv,
        numRows
    };

    /** The sync note lengths in whole notes, by "sync_speed" index. */
    static constexpr int numNoteLengths = 16;
    static const float noteLengths[numNoteLengths];

    /** The tempo in beats per minute until the host gives one, and in place of one that is not
        finite and positive. */
    static constexpr float defaultTempo = 120.0f;

    LevelGlide speedEnvelope{0.0f, 0.0f}, depthEnvelope{0.0f, 0.0f}, amountEnvelope{0.0f, 0.0f};
    float noteLengthWholeNotes = 1.0f;
    float tempo = defaultTempo;
    bool syncOn = false;

    /** Applies row (noteLength, sync or one of the envelope rows) from its clamped value and
        normalised position; returns false for the rows a kind applies itself. */
    bool apply(int row, float value, float normalised) noexcept;

    /** Stores the tempo, keeping the default for one that is not finite and positive. */
    void setTempo(float bpm) noexcept;

    /** The frequency in Hz of one synced cycle per note length. */
    float syncedFrequency() const noexcept { return tempo / (noteLengthWholeNotes * 240.0f); }

    /** Steps the three envelope glides for a block. */
    void stepGlides() noexcept;

    /** envelope glide current x E, limited to -1..1: the speed modulation exponent. */
    float speedModulation(float envelope) const noexcept;

    /** The phase at which the Dimension and Symphonic LFOs restart (as signed 32 bits). */
    static constexpr int restartPhase = -2147450880;

    /** Sets lfo to tick once per 32-sample block at sampleRate (Hz), keeping its frequency. */
    static void clockLfoPerBlock(Lfo& lfo, float sampleRate) noexcept;

    /** Sets lfo's frequency (Hz), keeping its shape and symmetry. */
    static void setLfoFrequency(Lfo& lfo, float frequencyHz) noexcept;

    /** Restarts lfo at phase and ticks it once. */
    static void restartLfo(Lfo& lfo, int phase) noexcept;
};
