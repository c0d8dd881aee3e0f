#pragma once

#include "dsp/codec/ImpulseBitReader.h"

#include <cstddef>
#include <cstdint>

/** The library's lossless impulse-response format: 24-bit integer samples in frames of 512,
    each predicted by a three-tap integer predictor whose residuals are stored with a signed
    prefix code plus k raw low bits.

    A stored response is little-endian 32-bit words: the channel count (1 = mono, anything else
    two channels), the sample count n per channel, one word the decoder does not read, then the
    frames (mono: one per 512 samples; two channels: a frame A carrying the sum of the channels,
    then a frame B carrying half their difference). Samples decode to x 2^-21.

    Everything is checked against the response's word count: a header, a frame chain or a code
    that does not fit it is refused, and nothing is read past it. Allocation-free (frames are
    decoded on the stack); any thread.
*/
namespace impulseFormat
{
constexpr int headerWords = 3;
constexpr int frameLength = 512;
constexpr int groupLength = 32;
constexpr int groupsPerFrame = frameLength / groupLength;
constexpr int maxCodeBits = 32; ///< a prefix and its k raw bits together
constexpr int maxPrefixBits = 8;
constexpr double sampleScale = 1.0 / 2097152.0; ///< 2^-21
} // namespace impulseFormat

/** The sample count per channel of the response in stored[0 .. numWords), or -1 when its header
    is missing, its frame chain does not end exactly at numWords or the count is absurd. Checks
    only the structure, so callers can size their arrays before decoding. */
int getImpulseResponseLength(const uint32_t* stored, size_t numWords) noexcept;

/** Decodes the response in stored[0 .. numWords) into first and second, n floats each (n from
    getImpulseResponseLength); a mono response is copied into second. Returns false, with the
    arrays partly written, when the data is damaged; n = 0 writes nothing. */
bool decodeImpulseResponse(float* first, float* second, const uint32_t* stored,
                           size_t numWords) noexcept;

/** Decodes the frame that starts at frame, reading nothing at or after end, into 512 integers.
    Returns its length in words, or 0 when it is damaged (its codes run past its stated length
    or past end, or a value leaves the 32-bit range). */
int decodeImpulseFrame(ImpulseBitReader& reader, int32_t out[impulseFormat::frameLength],
                       const uint32_t* frame, const uint32_t* end) noexcept;

/** Reads a group's 5-bit k and its 32 residuals. Returns false for a code longer than 32 bits or
    a residual outside the 32-bit range. */
bool decodeResidualGroup(ImpulseBitReader& reader,
                         int32_t out[impulseFormat::groupLength]) noexcept;
