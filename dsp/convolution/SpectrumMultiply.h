#pragma once

/** acc += x h over bins firstBin .. firstBin + numBins - 1 of three packed spectra (the layout
    of RealFft): bin 0 holds the real DC and Nyquist values, multiplied separately; every
    other bin k is the complex value (a[2k], a[2k+1]). Any alignment; real-time safe. */
void multiplyAccumulateBins(float* acc, const float* x, const float* h, int firstBin,
                            int numBins) noexcept;
