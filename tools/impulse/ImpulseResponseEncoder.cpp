/*
 * Turns integer samples into a compact bit stream by predicting each sample from the three before
 * it and storing only the prediction errors. Whole responses get a header and are cut into padded
 * frames; each frame gets a predictor, its first three samples raw, and its residuals in groups
 * with their own bit width. Stereo is first turned into sum and half difference, and from there
 * both signals take the same path as mono. Float input has to pass through quantiseStereo before
 * encodeStereo, which rejects pairs of unequal parity.
 */
#include "impulse/ImpulseResponseEncoder.h"

#include "impulse/BitWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace
{
constexpr int frameLength = 512;
constexpr int groupLength = 32;
constexpr int maxFrameWords = 512;
constexpr int maxK = 24; // a prefix of up to 8 bits and k bits fit the decoder's 32-bit window
constexpr int32_t max24 = (1 << 23) - 1;
constexpr int32_t min24 = -(1 << 23);
constexpr double sampleScale = 2097152.0; // 2^21

struct Taps
{
    int64_t c1, c2, c3;
};

// The taps always add up to -16, which is -1 after the division by 16, so a constant signal is
// predicted exactly. The default f = 63, g = -16 gives (-16, 0, 0): the previous sample, negated.
Taps tapsOf(ImpulseResponseEncoder::Predictor p)
{
    return {p.g, p.f - 63, 47 - p.f - p.g};
}

// Must agree with the bits writePrefix emits: 0 and -1 take 2 bits, 6 and -7 take 8, and so do 7
// and -8, which need no closing bit. Values beyond that range also report 8, but writeGroup
// discards any k that produces them.
int prefixBits(int64_t high)
{
    if (high >= 0)
        return high >= 7 ? 8 : static_cast<int>(high) + 2;

    return high <= -8 ? 8 : static_cast<int>(-high) + 1;
}

// Ones count upwards from 0 and zeros count downwards from -1: 2 becomes 1110 and -3 becomes 0001.
// A run of eight is the longest there is, so it ends without a closing bit.
void writePrefix(BitWriter& out, int64_t high)
{
    const bool positive = high >= 0;
    const auto run = positive ? high + 1 : -high; // equal bits before the closing one

    for (int64_t i = 0; i < std::min<int64_t>(run, 8); ++i)
        out.writeBit(positive);

    if (run < 8)
        out.writeBit(!positive);
}

int64_t floorDivide(int64_t value, int k)
{
    return value >> k; // arithmetic: rounds towards minus infinity
}

// Tries every k and keeps the cheapest, the smaller one on a tie. If all 32 residuals are 20, k =
// 2 costs 9 bits each (high part 5), while k = 3, 4 and 5 cost 7 each, so 3 is chosen.
void writeGroup(BitWriter& out, const int64_t* residuals)
{
    int bestK = -1;
    int64_t bestBits = std::numeric_limits<int64_t>::max();

    for (int k = 0; k <= maxK; ++k)
    {
        int64_t bits = 0;
        bool fits = true;

        for (int i = 0; i < groupLength && fits; ++i)
        {
            const auto high = floorDivide(residuals[i], k);
            fits = high >= -8 && high <= 7;
            bits += prefixBits(high) + k;
        }

        if (fits && bits < bestBits)
        {
            bestBits = bits;
            bestK = k;
        }
    }

    // Even k = 24 covers only -2^27 to 2^27 - 1.
    if (bestK < 0)
        throw std::runtime_error("a residual is too large for the prefix code");

    out.write(static_cast<uint32_t>(bestK), 5);

    for (int i = 0; i < groupLength; ++i)
    {
        const auto high = floorDivide(residuals[i], bestK);
        writePrefix(out, high);
        // Because the high part is rounded down, the remainder is never negative and fits k bits:
        // -5 with k = 2 splits into -2 and 3.
        out.write(static_cast<uint32_t>(residuals[i] - high * (int64_t{1} << bestK)), bestK);
    }
}

void checkSample24(int64_t value)
{
    if (value < min24 || value > max24)
        throw std::runtime_error("a frame's first samples must fit 24 bits");
}

std::vector<uint32_t> header(uint32_t channels, size_t numSamples)
{
    return {channels, static_cast<uint32_t>(numSamples), 0u};
}

// Appends one frame per 512 values of each channel, channels interleaved frame by frame.
void appendFrames(std::vector<uint32_t>& out,
                  const std::vector<const std::vector<int32_t>*>& channels, size_t numSamples)
{
    // An empty response yields the header alone. With 600 samples the second frame holds 88 real
    // values and 424 copies of the last one.
    for (size_t start = 0; start < numSamples; start += frameLength)
    {
        for (const auto* channel : channels)
        {
            int32_t frame[frameLength] = {};
            const auto count = std::min<size_t>(frameLength, numSamples - start);
            std::copy(channel->begin() + static_cast<std::ptrdiff_t>(start),
                      channel->begin() + static_cast<std::ptrdiff_t>(start + count), frame);

            // Padding repeats the last sample, which the predictors follow at no cost.
            std::fill(frame + count, frame + frameLength, count > 0 ? frame[count - 1] : 0);

            const auto words = ImpulseResponseEncoder::encodeFrame(frame);
            out.insert(out.end(), words.begin(), words.end());
        }
    }
}
} // namespace

ImpulseResponseEncoder::Predictor ImpulseResponseEncoder::choosePredictor(const int32_t* values)
{
    // Residual energy of e = x + (c . v) / 16 with v = (x1, x2, x3): a quadratic form in the
    // taps, so every (f, g) costs a few multiplications.
    double r0 = 0.0, r[3] = {}, m[3][3] = {};

    // Starts at 3 because the first three values have no full history and are stored raw. These
    // sums are gathered once and serve all 8192 candidate pairs.
    for (int i = 3; i < frameLength; ++i)
    {
        const double x = values[i];
        const double v[3] = {double(values[i - 1]), double(values[i - 2]), double(values[i - 3])};
        r0 += x * x;

        for (int a = 0; a < 3; ++a)
        {
            r[a] += x * v[a];

            for (int b = 0; b < 3; ++b)
                m[a][b] += v[a] * v[b];
        }
    }

    Predictor best;
    double bestEnergy = std::numeric_limits<double>::max();

    for (int f = 0; f <= 127; ++f)
    {
        for (int g = -64; g <= -1; ++g)
        {
            const auto t = tapsOf({f, g});
            const double c[3] = {t.c1 / 16.0, t.c2 / 16.0, t.c3 / 16.0};
            double energy = r0;

            for (int a = 0; a < 3; ++a)
            {
                energy += 2.0 * c[a] * r[a];

                for (int b = 0; b < 3; ++b)
                    energy += c[a] * c[b] * m[a][b];
            }

            // The strict comparison keeps the first pair on a tie, so a silent frame ends with f =
            // 0, g = -64.
            if (energy < bestEnergy)
            {
                bestEnergy = energy;
                best = {f, g};
            }
        }
    }

    return best;
}

std::vector<uint32_t> ImpulseResponseEncoder::encodeFrame(const int32_t* values)
{
    return encodeFrame(values, choosePredictor(values));
}

std::vector<uint32_t> ImpulseResponseEncoder::encodeFrame(const int32_t* values,
                                                          Predictor predictor)
{
    // The limits are those of the bit fields below: f takes 7 bits, and g + 64 runs from 0 to 63
    // and takes 6.
    if (predictor.f < 0 || predictor.f > 127 || predictor.g < -64 || predictor.g > -1)
        throw std::runtime_error("predictor out of range");

    for (int i = 0; i < 3; ++i)
        checkSample24(values[i]);

    const auto taps = tapsOf(predictor);
    int64_t residuals[frameLength] = {};

    for (int i = 3; i < frameLength; ++i)
    {
        const auto prediction =
            taps.c3 * values[i - 3] + taps.c2 * values[i - 2] + taps.c1 * values[i - 1];
        // The taps carry a negative sign, so adding the prediction subtracts the expected value:
        // with the default predictor, 100 followed by 103 gives -1600 >> 4 = -100 and a residual
        // of 3. The shift rounds down, and a decoder has to round alike to recover the exact
        // samples.
        residuals[i] = values[i] + (prediction >> 4);
    }

    BitWriter out;
    out.write(0, 9); // the length, filled in below
    out.write(static_cast<uint32_t>(predictor.g + 64), 6);
    out.write(static_cast<uint32_t>(predictor.f), 7);

    for (int i = 0; i < 3; ++i)
        out.write(static_cast<uint32_t>(values[i]) & 0xffffffu, 24);

    // The first group includes the three zero residuals of the raw samples, which keeps all 16
    // groups at 32 entries.
    for (int group = 0; group < frameLength / groupLength; ++group)
        writeGroup(out, residuals + group * groupLength);

    auto words = out.getWords();

    if (words.size() > static_cast<size_t>(maxFrameWords))
        throw std::runtime_error("a frame does not fit 512 words");

    // The count is stored less one so that 512 fits in 9 bits. The OR works because those bits
    // were written as zeros and the writer fills each word from its lowest bit.
    words[0] |= static_cast<uint32_t>(words.size() - 1);
    return words;
}

std::vector<uint32_t> ImpulseResponseEncoder::encodeMono(const std::vector<int32_t>& samples)
{
    auto out = header(1, samples.size());
    appendFrames(out, {&samples}, samples.size());
    return out;
}

std::vector<uint32_t> ImpulseResponseEncoder::encodeStereo(const std::vector<int32_t>& left,
                                                           const std::vector<int32_t>& right)
{
    if (left.size() != right.size())
        throw std::runtime_error("the channels differ in length");

    std::vector<int32_t> sum(left.size()), halfDifference(left.size());

    for (size_t i = 0; i < left.size(); ++i)
    {
        const int64_t l = left[i], r = right[i];

        // Equal parity makes the halving exact: 5 and 3 are stored as 8 and 1, and 8 / 2 plus or
        // minus 1 restores them. An odd difference would lose its last bit.
        if (((l - r) & 1) != 0)
            throw std::runtime_error("the channels differ in parity");

        checkSample24(l + r);
        sum[i] = static_cast<int32_t>(l + r);
        halfDifference[i] = static_cast<int32_t>((l - r) / 2);
    }

    auto out = header(2, left.size());
    appendFrames(out, {&sum, &halfDifference}, left.size());
    return out;
}

void ImpulseResponseEncoder::quantiseStereo(const std::vector<float>& left,
                                            const std::vector<float>& right,
                                            std::vector<int32_t>& leftOut,
                                            std::vector<int32_t>& rightOut)
{
    constexpr double limit = (1 << 22) - 2; // each channel, so that the sum fits 24 bits
    const auto quantise = [](float v)
    {
        return static_cast<int32_t>(
            std::clamp(std::lround(v * sampleScale), -long(limit), long(limit)));
    };

    leftOut.resize(left.size());
    rightOut.resize(right.size());

    // Runs over left's length, so right must be at least as long.
    for (size_t i = 0; i < left.size(); ++i)
    {
        leftOut[i] = quantise(left[i]);
        rightOut[i] = quantise(right[i]);

        if (((leftOut[i] - rightOut[i]) & 1) != 0)
            rightOut[i] += rightOut[i] < 0 ? 1 : -1;
    }
}
