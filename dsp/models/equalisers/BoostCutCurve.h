#pragma once

#include "dsp/models/equalisers/BoostCutSettings.h"

/** The boost-and-cut equaliser's drawn response: its magnitude in dB over a logarithmic axis
    from 22 Hz to 20 kHz, computed from the controls' targets (where the glides are going) with
    filter designs of its own, so that drawing never touches the sections the sound runs through.

    Threads: the message thread only (the editor's calls and the model's setParameter, which
    marks the curve out of date).
*/
class BoostCutCurve
{
public:
    static constexpr int maxColumns = 1024;

    /** The curve is drawn again on the next call of copyTo. */
    void markOutOfDate() noexcept { outOfDate = true; }

    /** Redraws the curve over count columns (1..maxColumns) when the controls or the column
        count changed since the last drawing, then copies it into buffer; returns the number of
        columns copied, 0 for a count below 1. */
    int copyTo(float* buffer, int count, const BoostCutSettings& settings,
               float sampleRate) noexcept;

    /** The column of frequency (Hz) on an axis of count columns; 0 for a frequency that is not
        positive or a count below 1. */
    static int columnOf(float frequency, int count) noexcept;

    /** The frequency (Hz, truncated) at column on an axis of count columns; 0 for a count below
        1. */
    static int frequencyOf(float column, int count) noexcept;

    /** The frequency (Hz) at column on an axis of count columns. */
    static float axisFrequency(float column, int count) noexcept;

private:
    void draw(int count, const BoostCutSettings& settings, float sampleRate) noexcept;

    float curve[maxColumns] = {};
    int drawnColumns = 0;
    bool outOfDate = true;
};
