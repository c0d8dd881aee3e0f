#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/models/common/GainGlide.h"

/** The strip's equaliser: seven models, each with a fixed character section and its own laws
    for a low, a mid and a high band and a low cut. Audio thread only, except while the owner
    prepares; the designs are plain functions of the settings, so a display can draw the curve
    from its own copy of them. */
class StripEqualiser
{
public:
    /** What the designs depend on; gains are -1..1 (2n - 1 of their rows). */
    struct Settings
    {
        int model = 0;
        float lowGain = 0.0f, midGain = 0.0f, highGain = 0.0f;
        float lowHz = 100.0f, midHz = 700.0f, highHz = 4000.0f;
        float lowCutHz = 90.0f;
        bool lowCutOn = false;
    };

    /** One channel's sections, in processing order. */
    struct Sections
    {
        FirstOrderSection characterFirstOrder;
        BiquadSection character, low, mid, high, lowCut;
    };

    static void designCharacter(const Settings& s, float rate, Sections& out) noexcept;
    static void designLow(const Settings& s, float rate, Sections& out) noexcept;
    static void designMid(const Settings& s, float rate, Sections& out) noexcept;
    static void designHigh(const Settings& s, float rate, Sections& out) noexcept;
    static void designLowCut(const Settings& s, float rate, Sections& out) noexcept;
    static void designAll(const Settings& s, float rate, Sections& out) noexcept;

    /** The gain in dB of the low, mid, high and low-cut sections at f (Hz): the display curve. */
    static float curveDb(const Sections& sections, float f) noexcept;

    void prepare(float sampleRate) noexcept;
    void reset() noexcept;

    Settings& settings() noexcept { return current; }

    /** Redesigns after a settings change: all, or one band. */
    void updateAll() noexcept;
    void updateLow() noexcept;
    void updateMid() noexcept;
    void updateHigh() noexcept;
    void updateLowCut() noexcept;

    void setLevelDb(float dB) noexcept { level.setValueDb(dB); }

    /** numChannels blocks of in into out (out may be in). */
    void process(SampleBlock* out, const SampleBlock* in, int numChannels) noexcept;

private:
    void copyToRight() noexcept;

    float sampleRate = 44100.0f;
    Settings current;
    Sections sections[2];
    GainGlide level;
};
