#pragma once

#include "dsp/filters/BiquadSection.h"
#include "dsp/filters/FirstOrderSection.h"
#include "dsp/models/equalisers/BoostCutSettings.h"

/** The boost-and-cut equaliser's filter designs from its circuit values. Each writes the
    coefficients of the sections it is given, at the sample rate stored in each section, and
    touches nothing else, so the sound and the drawn curve design into sections of their own.
    Allocation-free; any thread. */
namespace boostcutdesign
{
/** The two peaks and the dip of the mid unit; a boost below 0.02 gives a pass-through. */
void designMid(const BoostCutSettings& settings, BiquadSection& peak1, BiquadSection& dip,
               BiquadSection& peak2) noexcept;

/** The program section at the given glide values: the low band, the high bell, the high
    attenuation shelf, and the low-frequency roll-off that only the drawn curve shows. */
void designProgram(const BoostCutSettings& settings, const BoostCutProgram& values,
                   BiquadSection& low, BiquadSection& bell, FirstOrderSection& shelf,
                   FirstOrderSection& lowCpsHighpass) noexcept;

/** The third-order low cut and high cut; a low cut below 1 and a high cut at 10 are
    pass-throughs. */
void designCuts(const BoostCutSettings& settings, BiquadSection& lowCut,
                FirstOrderSection& lowCutFirstOrder, BiquadSection& highCut,
                FirstOrderSection& highCutFirstOrder) noexcept;

/** The output's fixed shaping: a 0.8 dB bump at 42 Hz, a 32 kHz low-pass and a 9 Hz high-pass. */
void designFixed(BiquadSection& bump, FirstOrderSection& top32k, FirstOrderSection& sub9) noexcept;

/** A switch position: the value rounded down after a small lift, or -1 (the table's default
    entry) outside 0..numPositions - 1. */
int switchPosition(float value, int numPositions) noexcept;
} // namespace boostcutdesign
