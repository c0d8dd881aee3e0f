#pragma once

#include <cstdint>
#include <vector>

/** Writes impulse responses in the library's lossless format (the decoder's counterpart).

    Per frame it picks the predictor (f, g) with the least residual energy and, per group of 32
    residuals, the k with the fewest bits among those whose high parts fit the prefix code's
    range -8..7. Two channels are stored as their sum and half their difference, so the two
    integer channels must have equal parity sample by sample and a sum within 24 bits;
    quantiseStereo makes them so. Failures (a sample out of range, a frame over 512 words) throw
    std::runtime_error: this runs at build time only.
*/
class ImpulseResponseEncoder
{
public:
    struct Predictor
    {
        int f = 63;  ///< 0 .. 127
        int g = -16; ///< -64 .. -1
    };

    /** A whole stored response of one channel: header, then one frame per 512 samples. */
    static std::vector<uint32_t> encodeMono(const std::vector<int32_t>& samples);

    /** A whole stored response of two channels of equal length. */
    static std::vector<uint32_t> encodeStereo(const std::vector<int32_t>& left,
                                              const std::vector<int32_t>& right);

    /** One frame of 512 values (24-bit range for the first three), with the best predictor. */
    static std::vector<uint32_t> encodeFrame(const int32_t* values);

    /** One frame with the given predictor. */
    static std::vector<uint32_t> encodeFrame(const int32_t* values, Predictor predictor);

    /** The predictor with the least residual energy for the frame. */
    static Predictor choosePredictor(const int32_t* values);

    /** Float samples (1.0 = 2^21) to the format's integers, rounded and limited so that each
        sum of the two channels fits 24 bits; right is moved by one step where its parity
        differs from left's. */
    static void quantiseStereo(const std::vector<float>& left, const std::vector<float>& right,
                               std::vector<int32_t>& leftOut, std::vector<int32_t>& rightOut);
};
