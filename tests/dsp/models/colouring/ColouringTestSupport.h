#pragma once

#include "dsp/core/BlockOps.h"
#include "dsp/core/TEffect.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

namespace dsptest
{
/** Runs model directly, without the facade's anti-denormal noise, over the whole 32-sample
    blocks of input (one vector per input channel); returns numOutputs channels. */
inline std::vector<std::vector<float>>
runDirect(TEffect& model, const std::vector<std::vector<float>>& input, int numOutputs)
{
    std::vector<std::vector<float>> output((size_t)numOutputs, std::vector<float>(input[0].size()));
    SampleBlock in[2], out[2];
    for (size_t offset = 0; offset + 32 <= input[0].size(); offset += 32)
    {
        for (size_t c = 0; c < input.size(); ++c)
            blockCopyFromArray(in[c], input[c].data() + offset);
        model.process(out, in);
        for (size_t c = 0; c < output.size(); ++c)
            std::copy(out[c].data, out[c].data + 32, output[c].data() + offset);
    }
    return output;
}

/** Prepares and resets model for the given channels at 44.1 kHz and sets the rows in order. */
inline void prepareDirect(TEffect& model, int numInputs, int numOutputs,
                          std::initializer_list<std::pair<int, float>> rows,
                          float sampleRate = 44100.0f)
{
    model.prepare(numInputs, numOutputs, sampleRate);
    model.reset();
    for (const auto& [index, value] : rows)
        model.setParameter(index, false, value);
}
} // namespace dsptest
