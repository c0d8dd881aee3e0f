#pragma once

/** The six-tap delay's timing: where the six taps sit along the line, the delay-time
    multiplier of each mode (continuous, fixed, tempo-synced), and the fade out and back in
    that carries every change of a fixed or synced time, so that no tap jumps audibly.

    A plain member of its model, owned by its audio thread (and prepare).
*/
class TapTiming
{
public:
    static constexpr int numTaps = 6;

    enum Mode
    {
        continuous, ///< taps glide with the control value
        fixed,      ///< 30 x the fixed factor, changed through a fade
        synced      ///< the reference tap's delay is a note length at the tempo
    };

    /** Tempo in beats per minute until the host gives one, and in place of one that is not
        finite and positive. */
    static constexpr float defaultTempo = 120.0f;

    /** The longest tap delay in samples the lines hold; longer ones are halved until they fit. */
    static constexpr float longestDelaySamples = 262080.0f;

    /** The shortest tap delay in samples in the fixed and synced modes. */
    static constexpr float shortestDelaySamples = 32.0f;

    TapTiming();

    void setSampleRate(float sampleRate) noexcept;
    void setTempo(float bpm) noexcept;
    void setQuantize(float normalised) noexcept;
    void setRequestedMode(int mode) noexcept;
    void setSyncDivision(int index) noexcept;
    void setFixedFactor(float factor) noexcept;
    /** The regeneration tap (0..5); the synced time refers to tap 4 when it is tap 4. */
    void setRegenerationTap(int tap) noexcept;

    /** The first step of every block: moves the fade; returns true on the block at which the
        new time and mode take over (a jump block). */
    bool stepFade() noexcept;

    /** Tap i's delay in samples for the smoothed control value v. */
    float tapDelaySamples(int i, float controlValue) const noexcept;

    /** Tap i's delay in seconds as reported to a meter. */
    float meterDelaySeconds(int i) const noexcept;

    int getActiveMode() const noexcept { return activeMode; }
    float getFixedFactor() const noexcept { return fixedFactor; }
    float getFadeGain() const noexcept { return fadeGain; }
    float getActiveTime() const noexcept { return activeTime; }

private:
    void updateTapPositions() noexcept;
    void updateTargetTime() noexcept;

    float sampleRate = 44100.0f;
    float tempo = defaultTempo;
    float quantize = 0.0f;
    float fixedFactor = 2.0f;
    float tapPositions[numTaps] = {};
    int requestedMode = continuous, activeMode = continuous;
    float targetTime = 10.0f, activeTime = 10.0f;
    float syncDivision = 0.25f;
    int regenerationTap = 5;
    int fadeState = 1; // 0 idle, 1 fading out, 2 fading in
    float fadeGain = 0.0f;
};
