/*
 * Runs a block through the embedded echo and then applies a gliding stage gain. A model is a row
 * of constants copied onto a contiguous range of echo parameters, while the amount sets both the
 * echo's mix and the gain. Rows outside that range keep their values when the model changes.
 */
#include "dsp/models/strip/StripDelay.h"

#include "dsp/core/BlockOps.h"

#include <algorithm>
#include <cmath>

namespace
{
using Echo = MultiHeadDelay::Param;
constexpr int firstModelRow = Echo::feedbackTop;
// Counts both end rows, hence the 1. The table's columns must follow the echo's parameter order.
constexpr int numModelRows = Echo::noise - Echo::feedbackTop + 1;

// Echo rows "Feedback Top" .. "Noise" of each delay model (an EQ Q of 50 acts as the echo's 20).
constexpr float modelRows[StripDelay::numModels][numModelRows] = {
    {3, 1, 0, 0, 0, 1, 0, 0, 0, 1,   1, 3, 1,    0, 0, 0, 1,
     0, 0, 0, 1, 0, 0, 0, 0, 0, 190, 1, 0, 2000, 1, 0, 0},
    {4.5f, 1, 0, 0, 0, 1, 0, 0, 0, 1,   1.15f, 4.5f, 1,    0, 0, 0, 1,
     0,    0, 0, 1, 0, 1, 1, 1, 0, 210, 50,    0,    2000, 1, 1, 0},
    {5, 0, 0, 1, 0, 0, 0, 1, 0, 0,   1,  5, 0,    0,  1, 0, 0,
     0, 1, 0, 0, 0, 2, 4, 1, 0, 190, 50, 0, 7000, 50, 0, 0},
    {0, 0, 1, 0, 0, 0, 1, 0, 0, 0,   1.12f, 0, 0,    1, 0, 0, 0,
     1, 0, 0, 0, 0, 0, 7, 0, 0, 200, 50,    0, 2000, 1, 1, 0},
    {4, 1, 1, 0, 1,  1, 0,  0, 1, 0,   1,  3.8f,  1,   0,    0, 0, 1,
     0, 0, 0, 1, 10, 1, 10, 1, 2, 524, 50, -1.7f, 750, 5.2f, 0, 0},
    {1, 1, 0, 1, 0, 0, 0, 0, 0, 1,   1, 1, 1,    0, 0, 0, 1,
     0, 0, 0, 1, 0, 1, 1, 0, 0, 190, 1, 0, 2000, 1, 1, 0},
    {2.5f, 2, 0, 0, 0,  1, 0, 0, 0, 1,   1.06f, 2.5f, 2,    0, 0, 0, 1,
     0,    0, 0, 1, -2, 1, 1, 0, 0, 190, 1,     0,    2000, 1, 1, 0},
};

// Every echo row as a freshly built strip holds it, until "Delay Model" is set.
constexpr float initialRows[MultiHeadDelay::numParameters] = {
    0, 4, 0, 0.33f, 5, 0, 0, 0, 0, 0, 0, 1, 0,   0, 0, 1,    1, 0, 0, 0,
    0, 0, 1, 0,     0, 0, 1, 0, 0, 0, 0, 0, 300, 1, 0, 2000, 1, 0, 0};
} // namespace

StripDelay::StripDelay()
{
    echo.setMetering(false); // the strip shows no echo meter
    setModel(0);
    // Must follow setModel(0), since it overwrites the rows that call set; in the other order the
    // model's values would remain.
    for (int row = 0; row < MultiHeadDelay::numParameters; ++row)
        echo.setParameter(row, false, initialRows[row]);
}

void StripDelay::prepare(int numChannels, float sampleRate)
{
    echo.prepare(numChannels, numChannels, sampleRate);
}

void StripDelay::setModel(int model) noexcept
{
    const auto& rows = modelRows[std::clamp(model, 0, numModels - 1)];
    for (int j = 0; j < numModelRows; ++j)
        echo.setParameter(firstModelRow + j, false, rows[j]);
}

void StripDelay::setAmount(float normalised) noexcept
{
    echo.setParameterNormalised(Echo::mix, false, normalised);
    // The gain rises from 0 to 4 dB with the amount: 0.5 gives 2 dB, a factor of about 1.26.
    level.setValue(std::pow(10.0f, 4.0f * normalised / 20.0f));
}

void StripDelay::process(SampleBlock* out, const SampleBlock* in, int numChannels) noexcept
{
    echo.process(out, in);
    // Stepped once per block, outside the loop, so the channels share one gain and the glide's
    // speed doesn't depend on their number.
    const float g = level.step();
    for (int c = 0; c < numChannels; ++c)
        blockScaleInPlace(out[c].data, g);
}
