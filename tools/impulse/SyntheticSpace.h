#pragma once

#include <cstdint>
#include <vector>

/** Renders the stereo impulse response of an imagined space at 44100 Hz: early reflections (for
    rooms), then decorrelated noise whose decay shortens towards high frequencies, faded out at
    the end and normalised to a peak of 0.7. Deterministic for a given seed.
*/
class SyntheticSpace
{
public:
    enum class Kind
    {
        room,  ///< sparse early reflections after a short pre-delay, darker tail
        plate, ///< dense at once, brighter and smoother
    };

    struct Design
    {
        Kind kind = Kind::room;
        int numSamples = 0;
        uint64_t seed = 1;
    };

    static void render(const Design& design, std::vector<float>& left, std::vector<float>& right);
};
