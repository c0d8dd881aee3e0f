/*
 * Turns packed words into float samples in two passes. The first walks the length fields of the
 * frames to prove that the chain ends exactly where the data does; the second unpacks each frame
 * into residuals, rebuilds the integers by prediction and scales them. One bit reader is restarted
 * for each frame, so no bit position carries over. A failed group fails its frame, and a failed
 * frame ends the decoding.
 */
#include "dsp/codec/ImpulseResponseDecoder.h"

#include <algorithm>
#include <limits>

using namespace impulseFormat;

namespace
{
constexpr uint32_t frameLengthMask = 0x1ffu;
// Leaves room to round n up to whole frames and to step past the last one without int overflow.
constexpr int maxSamplesPerChannel = std::numeric_limits<int>::max() - frameLength;

bool fitsInt32(int64_t value) noexcept
{
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

int32_t signExtend24(uint32_t value) noexcept
{
    return static_cast<int32_t>(value << 8) >> 8;
}

// The signed high part of a residual: 1...10 counts up from 0, 0...01 down from -1; eight equal
// bits give 7 or -8. Returns the prefix's bit count through numBits.
int readPrefix(ImpulseBitReader& reader, int& numBits) noexcept
{
    const bool positive = reader.readBit();
    numBits = 1;

    while (numBits < maxPrefixBits)
    {
        ++numBits;

        // 110 gives 1 and 001 gives -2, each from three bits.
        if (reader.readBit() != positive)
            return positive ? numBits - 2 : -(numBits - 1);
    }

    return positive ? 7 : -8;
}

int channelsPerBlock(const uint32_t* stored) noexcept
{
    return stored[0] == 1 ? 1 : 2;
}

float toSample(int64_t value) noexcept
{
    return static_cast<float>(static_cast<double>(value) * sampleScale);
}
} // namespace

bool decodeResidualGroup(ImpulseBitReader& reader, int32_t out[groupLength]) noexcept
{
    const auto k = static_cast<int>(reader.read(5));

    for (int i = 0; i < groupLength; ++i)
    {
        int prefixBits = 0;
        const int64_t high = readPrefix(reader, prefixBits);

        if (prefixBits + k > maxCodeBits)
            return false;

        // read() needs at least one bit, so k = 0 is handled apart. The low bits always add
        // upwards: k = 3, high = -1 and low = 5 give -8 + 5 = -3.
        const int64_t low = k > 0 ? reader.read(k) : 0;
        const auto residual = high * (int64_t{1} << k) + low;

        if (!fitsInt32(residual))
            return false;

        out[i] = static_cast<int32_t>(residual);
    }

    return true;
}

int decodeImpulseFrame(ImpulseBitReader& reader, int32_t out[frameLength], const uint32_t* frame,
                       const uint32_t* end) noexcept
{
    if (frame >= end)
        return 0;

    const auto numWords = static_cast<int>((*frame & frameLengthMask) + 1);

    if (numWords > end - frame)
        return 0;

    // Bounded by this frame's own length, so codes that run on get zeros and set overrun instead
    // of taking bits from the next frame.
    reader.start(frame, frame + numWords);
    reader.read(9);
    const auto g = static_cast<int>(reader.read(6)) - 64;
    const auto f = static_cast<int>(reader.read(7));
    // Read in its own statement because the operands of | have no fixed evaluation order, and
    // these low bits come first.
    const auto low = reader.read(10);
    out[0] = signExtend24(low | (reader.read(14) << 10));
    out[1] = signExtend24(reader.read(24));
    out[2] = signExtend24(reader.read(24));

    // The first three residuals are decoded only to keep the bit position; those samples are
    // stored whole.
    int32_t residuals[frameLength];

    for (int group = 0; group < groupsPerFrame; ++group)
        if (!decodeResidualGroup(reader, residuals + group * groupLength))
            return 0;

    if (reader.overrun)
        return 0;

    // c1 + c2 + c3 = -16, so a constant signal predicts itself.
    const int64_t c3 = 47 - f - g, c2 = f - 63, c1 = g;

    for (int i = 3; i < frameLength; ++i)
    {
        // The coefficients are 64-bit so the products cannot overflow. After three samples of 100
        // the prediction is -1600, shifted to -100, so a residual of 5 gives 105.
        const auto prediction = c3 * out[i - 3] + c2 * out[i - 2] + c1 * out[i - 1];
        const auto x = residuals[i] - (prediction >> 4);

        if (!fitsInt32(x))
            return 0;

        out[i] = static_cast<int32_t>(x);
    }

    return numWords;
}

int getImpulseResponseLength(const uint32_t* stored, size_t numWords) noexcept
{
    if (stored == nullptr || numWords < static_cast<size_t>(headerWords) ||
        stored[1] > static_cast<uint32_t>(maxSamplesPerChannel))
        return -1;

    const auto n = static_cast<int>(stored[1]);
    // Rounded up: n = 513 takes two frames per channel, while n = 0 takes none and passes only
    // with a bare header.
    const auto numFrames =
        static_cast<size_t>((n + frameLength - 1) / frameLength) * channelsPerBlock(stored);
    size_t position = headerWords;

    // Every frame takes at least one word, so a count the data cannot hold ends this early.
    for (size_t frame = 0; frame < numFrames; ++frame)
    {
        if (position >= numWords)
            return -1;

        position += (stored[position] & frameLengthMask) + 1;
    }

    return position == numWords ? n : -1;
}

bool decodeImpulseResponse(float* first, float* second, const uint32_t* stored,
                           size_t numWords) noexcept
{
    const auto n = getImpulseResponseLength(stored, numWords);

    if (n < 0)
        return false;

    const bool mono = channelsPerBlock(stored) == 1;
    const auto* end = stored + numWords;
    const auto* frame = stored + headerWords;
    ImpulseBitReader reader;
    int32_t a[frameLength], b[frameLength];

    for (int done = 0; done < n; done += frameLength)
    {
        const auto count = std::min(frameLength, n - done);
        const auto lengthA = decodeImpulseFrame(reader, a, frame, end);

        if (lengthA == 0)
            return false;

        frame += lengthA;

        if (mono)
        {
            for (int i = 0; i < count; ++i)
                first[done + i] = toSample(a[i]);

            continue;
        }

        const auto lengthB = decodeImpulseFrame(reader, b, frame, end);

        if (lengthB == 0)
            return false;

        frame += lengthB;

        for (int i = 0; i < count; ++i)
        {
            // Channels of 8 and 2 are stored as 10 and 3, giving (10 + 6) >> 1 = 8 and (10 - 6) >>
            // 1 = 2. Widened first, since doubling could leave 32 bits.
            const int64_t sum = a[i], halfDifference = b[i];
            first[done + i] = toSample((sum + 2 * halfDifference) >> 1);
            second[done + i] = toSample((sum - 2 * halfDifference) >> 1);
        }
    }

    if (mono)
        std::copy(first, first + n, second);

    return true;
}
