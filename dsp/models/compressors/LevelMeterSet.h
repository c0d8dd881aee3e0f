#pragma once

#include "dsp/core/SampleBlock.h"
#include "dsp/dynamics/MeterBallistics.h"

#include <atomic>

/** The four VU level meters of a compressor: 0 input left (or mid), 1 input right (or side),
    2 output left (or mid), 3 output right (or side).

    Threads: the ballistics belong to the audio thread, which also applies every setting (the
    owner latches them once per block); after each block the readings are published as atomics,
    which levelDb and pairDb read from any thread.
*/
class LevelMeterSet
{
public:
    static constexpr int numMeters = 4;
    static constexpr int inputLeft = 0, inputRight = 1, outputLeft = 2, outputRight = 3;

    /** The dB of a reading below 1e-4, and the floor of a one-channel level. */
    static constexpr float silentDb = -10000.0f;
    static constexpr float monoFloorDb = -1000.0f;

    LevelMeterSet() noexcept;

    void setSampleRate(float rate) noexcept;
    void setCalibrationDb(float dB) noexcept;
    void setFullScaleDb(float dB) noexcept;
    /** The full scale of one meter only. */
    void setFullScaleDb(int meter, float dB) noexcept;
    void setInputGain(int meter, float gain) noexcept;

    /** Off, take and idle do nothing (for an owner that never reads the meters): the readings
        stay where they were. Set before processing starts. */
    void setRunning(bool on) noexcept { running = on; }

    /** Follows one block with meter and publishes its reading. */
    void take(int meter, const SampleBlock& block) noexcept;

    /** One block of silence for meter. */
    void idle(int meter) noexcept;

    /** Asks for every meter to fall as after that many milliseconds of silence, at the next
        applyDecayRequest. Any thread. */
    void requestDecayForSilence(int milliseconds) noexcept;

    /** Carries out a pending decay request (at the start of a block). */
    void applyDecayRequest() noexcept;

    /** The published reading of meter in dB; silentDb below 1e-4. Any thread. */
    float levelDb(int meter) const noexcept;

    /** With two channels the larger of meters first and first + 1 in dB; with one, meter first
        raised to at least monoFloorDb. Any thread. */
    float pairDb(int first, bool twoChannels) const noexcept;

    /** A compressor's level reading for the input (first = inputLeft) or output (outputLeft)
        section: in mid/side mode the mid meter, or the side meter when side; otherwise
        pairDb, and 0 for the side. Any thread. */
    float sectionDb(int first, bool side, bool midSide, bool twoChannels) const noexcept;

private:
    void publish(int meter) noexcept;

    MeterBallistics meters[numMeters];
    std::atomic<float> readings[numMeters];
    std::atomic<int> pendingDecayMs{-1};
    bool running = true;
};
