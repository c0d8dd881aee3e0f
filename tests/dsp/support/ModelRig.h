#pragma once

#include "dsp/core/EffectInfo.h"
#include "dsp/core/EffectRegistry.h"
#include "dsp/core/TPublicEffect.h"
#include "dsp/modulation/RandomGenerator.h"
#include "tests/dsp/support/SignalMeasures.h"
#include "tests/dsp/support/TestSignals.h"

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace dsptest
{
using Channels = std::vector<std::vector<float>>;

/** Restarts the library's shared noise generator, so that a model's anti-denormal noise and
    random LFO shapes do not depend on the tests that ran before. */
inline void reseedSharedGenerator()
{
    RandomGenerator::shared() = RandomGenerator();
}

/** A model driven the way a setup drives it: built by type through the registry, owned by the
    facade, prepared and reset; audio rendered in host blocks (512 samples by default, a multiple
    of 32, so the facade adds no delay).

    Building a rig reseeds the shared generator, so a test that starts with a rig starts from the
    same noise every time.
*/
class ModelRig
{
public:
    static constexpr int defaultHostBlockSize = 512;

    explicit ModelRig(int type, int numInputsIn = 2, int numOutputsIn = 2,
                      float sampleRateIn = 44100.0f, int hostBlockSizeIn = defaultHostBlockSize)
        : ModelRig(EffectRegistry::create(type), numInputsIn, numOutputsIn, sampleRateIn,
                   hostBlockSizeIn)
    {
    }

    /** A rig around a model built by the caller (a sub-model without a type); takes ownership. */
    explicit ModelRig(TEffect* model, int numInputsIn = 2, int numOutputsIn = 2,
                      float sampleRateIn = 44100.0f, int hostBlockSizeIn = defaultHostBlockSize)
        : hostBlockSize(hostBlockSizeIn), modelPointer(model)
    {
        if (modelPointer == nullptr)
            throw std::invalid_argument("no model: the registry knows no model of this type");

        reseedSharedGenerator();
        facadePointer = std::make_unique<TPublicEffect>(modelPointer);
        prepare(numInputsIn, numOutputsIn, sampleRateIn);
        reset();
    }

    /** The model itself, for the calls the facade does not forward (getInfo, getDisplayData,
        query). Owned by the facade. */
    TEffect& model() noexcept { return *modelPointer; }
    TPublicEffect& facade() noexcept { return *facadePointer; }

    void prepare(int numInputsIn, int numOutputsIn, float sampleRateIn)
    {
        numInputs = numInputsIn;
        numOutputs = numOutputsIn;
        sampleRate = sampleRateIn;
        facadePointer->prepare(numInputs, numOutputs, sampleRate);
    }

    /** Resets the model at the start of the next rendered block. */
    void reset() noexcept { facadePointer->reset(); }

    /** Sets one control through the facade; returns its normalised position. */
    float set(int index, float value) noexcept
    {
        return facadePointer->setParameter(index, false, value);
    }

    /** Sets each (index, value) row in order. */
    void set(std::initializer_list<std::pair<int, float>> rows) noexcept
    {
        for (const auto& [index, value] : rows)
            set(index, value);
    }

    EffectInfo info() noexcept
    {
        EffectInfo result;
        modelPointer->getInfo(result);
        return result;
    }

    int numInputChannels() const noexcept { return numInputs; }
    int numOutputChannels() const noexcept { return numOutputs; }
    float getSampleRate() const noexcept { return sampleRate; }
    int samplesForBlocks(int numHostBlocks) const noexcept { return numHostBlocks * hostBlockSize; }
    int samplesForSeconds(double seconds) const noexcept
    {
        return static_cast<int>(seconds * sampleRate + 0.5);
    }

    /** Processes numInputs channels of input in host blocks; returns numOutputs channels. */
    Channels render(const Channels& input)
    {
        const size_t length = input.empty() ? 0 : input[0].size();
        Channels output(static_cast<size_t>(numOutputs), std::vector<float>(length));
        std::vector<const float*> in(static_cast<size_t>(numInputs));
        std::vector<float*> out(static_cast<size_t>(numOutputs));

        for (size_t offset = 0; offset < length; offset += static_cast<size_t>(hostBlockSize))
        {
            const int n = static_cast<int>(std::min<size_t>(hostBlockSize, length - offset));
            for (size_t c = 0; c < in.size(); ++c)
                in[c] = input[c].data() + offset;
            for (size_t c = 0; c < out.size(); ++c)
                out[c] = output[c].data() + offset;
            facadePointer->process(out.data(), in.data(), n);
        }

        return output;
    }

    /** Processes one generated signal fed to every input channel. */
    Channels render(const signals::Signal& everyInput)
    {
        return render(Channels(static_cast<size_t>(numInputs), everyInput));
    }

    /** The steady-state gain in dB from every input to output channel at frequencyHz: a sine of
        amplitude rendered from reset for settleSeconds plus measureSeconds, measured by
        Goertzel over the second part. */
    double sineGainDb(double frequencyHz, float amplitude = 0.1f, int channel = 0,
                      double settleSeconds = 0.25, double measureSeconds = 0.25)
    {
        reset();
        const int settle = samplesForSeconds(settleSeconds);
        const int total = settle + samplesForSeconds(measureSeconds);
        const auto out = render(signals::sine(total, frequencyHz, sampleRate, amplitude));
        const double measured =
            measures::goertzelAmplitude(out[static_cast<size_t>(channel)], frequencyHz, sampleRate,
                                        static_cast<size_t>(settle));
        return measures::toDb(measured / amplitude);
    }

private:
    int hostBlockSize;
    int numInputs = 2, numOutputs = 2;
    float sampleRate = 44100.0f;
    TEffect* modelPointer; // owned by the facade
    std::unique_ptr<TPublicEffect> facadePointer;
};
} // namespace dsptest
