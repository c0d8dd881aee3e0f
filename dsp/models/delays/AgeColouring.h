#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/dynamics/Clipper.h"
#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/filters/HalfbandDecimator.h"
#include "dsp/filters/Upsampling.h"

/** The six-tap delay's input colouring ("Age"), for two channels: a low-pass, a waveshaper at
    twice the rate (a soft clipper and a polynomial that adds more second and third harmonic as
    the age rises), a 28 Hz high-pass and a last low-pass. Age -1 is clean and bright, +1 dark
    and driven.

    A plain member of its model: setAge and setSampleRate run where the model applies its
    controls (its audio thread, or prepare); process is real-time safe.
*/
class AgeColouring
{
public:
    AgeColouring();

    /** Stores the rate (Hz) and redesigns the filters. */
    void setSampleRate(float sampleRate) noexcept;

    /** Sets the age, -1..1, and redesigns the filters. */
    void setAge(float age) noexcept;

    /** Clears the filter, upsampler and decimator states. */
    void reset() noexcept;

    /** Colours channel c's block in place. */
    void process(int c, SampleBlock& block) noexcept;

private:
    void design() noexcept;

    float sampleRate = 44100.0f;
    float age = 0.0f;
    FirstOrderSection highpass[2];
    BiquadSection lowpassA[2], lowpassB[2];
    Clipper saturation;
    float upsamplerHistory[2][upsamplerHistorySize] = {};
    HalfbandDecimator decimators[2];
    alignas(16) float oversampled[2 * SampleBlock::numSamples] = {};
};
