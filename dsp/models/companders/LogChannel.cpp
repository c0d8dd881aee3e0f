#include "dsp/models/companders/LogChannel.h"

#include "dsp/core/BlockOps.h"
#include "dsp/core/CpuFeatures.h"
#include "dsp/math/LogExpLanes.h"
#include "dsp/models/companders/CompanderMix.h"

namespace
{
constexpr int blockSize = 32;

/** Asked once, when the library is loaded, so that the audio thread only reads it. */
const bool hasFma = cpufeatures::hasAvx2AndFma();

using companders::smoothingCoefficient;
} // namespace

void LogChannel::prepare(float sampleRate) noexcept
{
    inputHighpass1.sampleRate = sampleRate;
    for (auto* section : {&inputHighpass2, &preEmphasis, &detectorHighpass, &detectorWeighting})
        section->sampleRate = sampleRate;

    inputHighpass2.setHighpass(16.0f, 1.2f);
    inputHighpass1.setHighpass(16.0f);
    detectorHighpass.setHighpass(16.0f, 1.2f);
    // +12 dB shelf between about 380 Hz and 1.5 kHz, with a pole at 20 kHz
    preEmphasis.setFirstOrderProduct(0.42, 1000.0, 0.42, 4000.0, 0.0, 125660.0, 1.0, 125660.0);
    // +18.6 dB shelf between about 1.6 kHz and 13.7 kHz, with a 50 Hz high-pass
    detectorWeighting.setFirstOrderProduct(0.0396, 400.0, 0.0396, 3400.0, 1.0, 0.0, 1.0, 314.15);

    attack = smoothingCoefficient(0.015f, sampleRate);
    release = smoothingCoefficient(0.15f, sampleRate);
}

void LogChannel::reset() noexcept
{
    inputHighpass1.clearHistory();
    for (auto* section : {&inputHighpass2, &preEmphasis, &detectorHighpass, &detectorWeighting})
        section->clearHistory();

    gain = restingGain;
    envelope = envelopeFloor;
}

/** The gain loops of two channels in the first two lanes of SSE vectors, sample by sample.
    The loop's chain runs from the gain through the detector, its logarithm and the envelope
    back to the gain, so it is kept short: the envelope is held as h = -0.5 envelope (the
    exponent of the gain), the gain as the two factors of its exponential, and the detector's
    two sections are folded so that its output is one multiply-add away from the gain,
    d = (b0 w0 x) gain + (w0 highpassRest + weightingRest), where the rests are the parts of
    each section's sum known before the sample. */
class LogChannel::GainLoops
{
public:
    GainLoops(LogChannel& firstChannel, LogChannel& secondChannel) noexcept
        : first(firstChannel), second(secondChannel),
          highpass(first.detectorHighpass, second.detectorHighpass),
          weighting(first.detectorWeighting, second.detectorWeighting),
          folded(_mm_mul_ps(highpass.b0, weighting.b0)),
          attackWeight(_mm_mul_ps(_mm_set1_ps(-2.0f), pair(first.attack, second.attack))),
          release(pair(first.release, second.release)),
          h(_mm_mul_ps(_mm_set1_ps(-0.5f), pair(first.envelope, second.envelope))),
          power(_mm_set1_ps(1.0f)), fraction(pair(first.gain, second.gain)),
          input(pair(first.detectorHighpass.x1, second.detectorHighpass.x1)),
          inputBefore(pair(first.detectorHighpass.x2, second.detectorHighpass.x2)),
          middle(pair(first.detectorHighpass.y1, second.detectorHighpass.y1)),
          middleBefore(pair(first.detectorHighpass.y2, second.detectorHighpass.y2)),
          output(pair(first.detectorWeighting.y1, second.detectorWeighting.y1)),
          outputBefore(pair(first.detectorWeighting.y2, second.detectorWeighting.y2))
    {
        updateRests();
    }

    /** The loops over a block each, in place; inlined, so that it takes the instructions of
        the function that calls it. */
    [[gnu::always_inline]] static void run(LogChannel& first, float* firstData, LogChannel& second,
                                           float* secondData) noexcept
    {
        GainLoops loops(first, second);
        for (int i = 0; i < blockSize; ++i)
        {
            const __m128 y = loops.step(_mm_setr_ps(firstData[i], secondData[i], 0.0f, 0.0f));
            _mm_store_ss(firstData + i, y);
            _mm_store_ss(secondData + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
        }
        loops.finish();
    }

    /** run built with AVX2 and FMA, whose fused multiply-adds shorten the chain. */
    [[gnu::target("avx2,fma")]] static void runFused(LogChannel& first, float* firstData,
                                                     LogChannel& second, float* secondData) noexcept
    {
        run(first, firstData, second, secondData);
    }

private:
    /** The samples (lanes 0 and 1) times the gains; the gains follow them. */
    [[gnu::always_inline]] __m128 step(__m128 x) noexcept
    {
        const __m128 y = _mm_mul_ps(x, _mm_mul_ps(power, fraction));
        const __m128 d = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(x, folded), power), fraction),
                                    detectorRest);

        const __m128 level = _mm_min_ps(
            logExpLanes::scaledLog(_mm_add_ps(_mm_mul_ps(d, d), _mm_set1_ps(1.0e-7f)), -0.5f),
            _mm_set1_ps(-0.5f * envelopeFloor));
        const __m128 rise = _mm_sub_ps(level, h);
        // A select rather than a branch: on noise the detector's level lies above and below
        // the envelope at random. The attack e += attack (its rise)^2 is h -= 2 attack rise^2.
        const __m128 attacking = _mm_cmplt_ps(level, h);
        const __m128 weight = _mm_or_ps(_mm_and_ps(attacking, _mm_mul_ps(rise, attackWeight)),
                                        _mm_andnot_ps(attacking, release));
        h = _mm_add_ps(h, _mm_mul_ps(rise, weight));
        const auto factors = logExpLanes::expFactors(h);
        power = factors.power;
        fraction = factors.fraction;

        inputBefore = input;
        input = y;
        middleBefore = middle;
        middle = _mm_add_ps(_mm_mul_ps(highpass.b0, y), highpassRest);
        outputBefore = output;
        output = d;
        updateRests();
        return y;
    }

    /** Stores the gains, the envelopes and the detectors' histories in the channels. */
    [[gnu::always_inline]] void finish() noexcept
    {
        const __m128 gain = _mm_mul_ps(power, fraction);
        const __m128 envelope = _mm_mul_ps(_mm_set1_ps(-2.0f), h);
        store(gain, &LogChannel::gain);
        store(envelope, &LogChannel::envelope);
        storeSection(input, &BiquadSection::x1, &LogChannel::detectorHighpass);
        storeSection(inputBefore, &BiquadSection::x2, &LogChannel::detectorHighpass);
        storeSection(middle, &BiquadSection::y1, &LogChannel::detectorHighpass);
        storeSection(middleBefore, &BiquadSection::y2, &LogChannel::detectorHighpass);
        storeSection(middle, &BiquadSection::x1, &LogChannel::detectorWeighting);
        storeSection(middleBefore, &BiquadSection::x2, &LogChannel::detectorWeighting);
        storeSection(output, &BiquadSection::y1, &LogChannel::detectorWeighting);
        storeSection(outputBefore, &BiquadSection::y2, &LogChannel::detectorWeighting);
    }

    static __m128 pair(float a, float b) noexcept { return _mm_setr_ps(a, b, 0.0f, 0.0f); }

    /** A section pair's coefficients in lanes. */
    struct Coefficients
    {
        Coefficients(const BiquadSection& a, const BiquadSection& b) noexcept
            : b0(pair(a.b0, b.b0)), b1(pair(a.b1, b.b1)), b2(pair(a.b2, b.b2)),
              a1(pair(a.a1, b.a1)), a2(pair(a.a2, b.a2))
        {
        }

        /** The section's sum without its b0 term. */
        __m128 rest(__m128 x1, __m128 x2, __m128 y1, __m128 y2) const noexcept
        {
            return _mm_add_ps(
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(b1, x1), _mm_mul_ps(b2, x2)), _mm_mul_ps(a1, y1)),
                _mm_mul_ps(a2, y2));
        }

        __m128 b0, b1, b2, a1, a2;
    };

    [[gnu::always_inline]] void updateRests() noexcept
    {
        highpassRest = highpass.rest(input, inputBefore, middle, middleBefore);
        detectorRest = _mm_add_ps(_mm_mul_ps(weighting.b0, highpassRest),
                                  weighting.rest(middle, middleBefore, output, outputBefore));
    }

    void store(__m128 lanes, float LogChannel::*field) noexcept
    {
        alignas(16) float values[4];
        _mm_store_ps(values, lanes);
        first.*field = values[0];
        second.*field = values[1];
    }

    void storeSection(__m128 lanes, float BiquadSection::*field,
                      BiquadSection LogChannel::*section) noexcept
    {
        alignas(16) float values[4];
        _mm_store_ps(values, lanes);
        (first.*section).*field = values[0];
        (second.*section).*field = values[1];
    }

    LogChannel& first;
    LogChannel& second;
    const Coefficients highpass, weighting;
    const __m128 folded, attackWeight, release;
    __m128 h, power, fraction;
    __m128 input, inputBefore, middle, middleBefore, output, outputBefore;
    __m128 highpassRest, detectorRest;
};

void LogChannel::runGainLoops(LogChannel& first, float* firstData, LogChannel& second,
                              float* secondData) noexcept
{
    if (hasFma)
        GainLoops::runFused(first, firstData, second, secondData);
    else
        GainLoops::run(first, firstData, second, secondData);
}

void LogChannel::process(float* out, const float* in, float inputGain, float outputGain) noexcept
{
    inputHighpass2.processBlockTo(out, in);
    inputHighpass1.processBlock(out);
    preEmphasis.processBlock(out);
    blockScaleInPlace(out, 4.0f * inputGain);

    runGainLoops(*this, out, *this, out);

    blockScaleInPlace(out, 0.08f * outputGain);
}

void LogChannel::processTwo(LogChannel& first, float* firstOut, const float* firstIn,
                            LogChannel& second, float* secondOut, const float* secondIn,
                            float inputGain, float outputGain) noexcept
{
    BiquadSection::processTwoBlocksTo(first.inputHighpass2, firstOut, firstIn,
                                      second.inputHighpass2, secondOut, secondIn);
    FirstOrderSection::processTwoBlocksTo(first.inputHighpass1, firstOut, firstOut,
                                          second.inputHighpass1, secondOut, secondOut);
    BiquadSection::processTwoBlocksTo(first.preEmphasis, firstOut, firstOut, second.preEmphasis,
                                      secondOut, secondOut);
    blockScaleInPlace(firstOut, 4.0f * inputGain);
    blockScaleInPlace(secondOut, 4.0f * inputGain);

    runGainLoops(first, firstOut, second, secondOut);

    blockScaleInPlace(firstOut, 0.08f * outputGain);
    blockScaleInPlace(secondOut, 0.08f * outputGain);
}
